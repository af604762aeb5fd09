#include "render_core/util/device/DeviceInfo.h"

#include <cstdlib>
#include <initializer_list>
#include <map>
#include <mutex>
#include <regex>

#include "platform/device/DeviceIdentity.h"

namespace VRC {

namespace {

std::mutex g_lock;
std::string g_documentsPath;

struct CameraState {
    bool fovSet = false;
    float fovHorizontal = 0.0f;
    float fovVertical = 0.0f;
    bool intrinsicSet = false;
    float intrinsic[9] = {};
    CCameraInfo::IntrinsicsGetter getter = nullptr;
};
CameraState g_camera;

bool hasPrefix(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool hasAnyPrefix(const std::string& s, std::initializer_list<const char*> prefixes) {
    for (const char* p : prefixes)
        if (hasPrefix(s, p)) return true;
    return false;
}

// The performance classes, each adding its prefixes to those of the ones before.
const std::initializer_list<const char*> kPoorerThan4s = {
    "iPhone1,", "iPhone2,", "iPhone3,", "iPod1,", "iPod2,", "iPod3,", "iPod4,", "iPad1,"};
const std::initializer_list<const char*> kPoorerThan5 = {"iPhone4,", "iPad2,", "iPad3,", "iPod5,"};
const std::initializer_list<const char*> kPoorerThan5s = {"iPhone5,"};
const std::initializer_list<const char*> kPoorerThan6 = {"iPhone6,", "iPad4,"};
const std::initializer_list<const char*> kPoorerThan6s = {"iPhone7,", "iPad5,", "iPod7,"};
const std::initializer_list<const char*> kPoorerThan7 = {"iPhone8,", "iPad6,"};

bool poorerThan(int level) {
    const std::string model = CDeviceInfo::getDeviceName();
    const std::initializer_list<const char*>* classes[] = {&kPoorerThan4s, &kPoorerThan5,
                                                           &kPoorerThan5s, &kPoorerThan6,
                                                           &kPoorerThan6s, &kPoorerThan7};
    for (int i = 0; i <= level; ++i)
        if (hasAnyPrefix(model, *classes[i])) return true;
    return false;
}

}  // namespace

std::string CDeviceInfo::getDeviceName() { return platform::deviceModelIdentifier(); }

void CDeviceInfo::SetDocumentsPath(const std::string& path) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_documentsPath = path;
}

std::string CDeviceInfo::GetDocumentsPath() {
    std::lock_guard<std::mutex> lock(g_lock);
    return g_documentsPath;
}

bool CDeviceInfo::isPoorThaniPhone4s() { return poorerThan(0); }
bool CDeviceInfo::isPoorThaniPhone5() { return poorerThan(1); }
bool CDeviceInfo::isPoorThaniPhone5s() { return poorerThan(2); }
bool CDeviceInfo::isPoorThaniPhone6() { return poorerThan(3); }
bool CDeviceInfo::isPoorThaniPhone6s() { return poorerThan(4); }
bool CDeviceInfo::isPoorThaniPhone7() { return poorerThan(5); }

bool CDeviceInfo::supportMetalCNN() {
    const std::string model = getDeviceName();
    // No comma: "iPhone1" also covers iPhone10 to iPhone19.
    if (hasAnyPrefix(model, {"iPhone1", "iPhone2", "iPhone3", "iPhone4", "iPhone5", "iPhone6",
                             "iPhone7", "iPod"}))
        return false;
    if (hasPrefix(model, "iPad")) return false;
    return platform::systemVersion() >= 10.0f;
}

bool CDeviceInfo::GetScreenDensity(float&) { return false; }
bool CDeviceInfo::getScreenDensityDpi(int&) { return false; }
bool CDeviceInfo::GetScreenBrightness(int&) { return false; }
bool CDeviceInfo::GetUniqueID(std::string&) { return false; }
bool CDeviceInfo::GetSdcardPath(std::string&) { return false; }
bool CDeviceInfo::GetAppVersion(std::string&) { return false; }

bool CUtilsOS::GetSpaceInfo(long&, long&) { return false; }
bool CUtilsOS::GetMemoryInfo(long&, long&) { return false; }
bool CUtilsOS::GetOsTypeName(std::string&) { return false; }
bool CUtilsOS::GetOsType(VRCOsType&) { return false; }
bool CUtilsOS::GetOsVersion(std::string&) { return false; }
bool CUtilsOS::SetUpSoftWare(std::string&) { return false; }

void CCameraInfo::setFov(float horizontal, float vertical) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_camera.fovSet = true;
    g_camera.fovHorizontal = horizontal;
    g_camera.fovVertical = vertical;
}

void CCameraInfo::setCamIntrinsic(const float matrix[9]) {
    if (!matrix) return;
    std::lock_guard<std::mutex> lock(g_lock);
    g_camera.intrinsicSet = true;
    for (int i = 0; i < 9; ++i) g_camera.intrinsic[i] = matrix[i];
}

void CCameraInfo::setIntrinsicsGetter(IntrinsicsGetter getter) {
    std::lock_guard<std::mutex> lock(g_lock);
    g_camera.getter = getter;
}

void CCameraInfo::reset() {
    std::lock_guard<std::mutex> lock(g_lock);
    g_camera = CameraState();
}

float CCameraInfo::getFov() {
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_camera.fovSet) return g_camera.fovVertical;
    }
    static const std::map<std::string, float> kTable = {
        {"iPhone7,2", 59.7f},   {"iPhone7,1", 61.33f},  {"iPhone8,1", 63.0f},
        {"iPhone8,2", 61.57f},  {"iPhone8,4", 61.03f},  {"iPhone9,1", 64.5f},
        {"iPhone9,2", 63.5f},   {"iPhone10,1", 66.19f}, {"iPhone10,4", 66.19f},
        {"iPhone10,2", 65.46f}, {"iPhone10,5", 65.46f}, {"iPhone11,8", 69.25f},
        {"iPhone11,2", 69.26f}, {"iPhone11,4", 68.66f}, {"iPhone11,6", 68.66f},
    };
    const std::string model = CDeviceInfo::getDeviceName();
    auto it = kTable.find(model);
    if (it != kTable.end()) return it->second;

    static const std::regex kModel("^([a-zA-Z]+)(\\d+),(\\d+)");
    std::smatch m;
    if (std::regex_search(model, m, kModel) && m[1] == "iPad") {
        const long major = std::strtol(m[2].str().c_str(), nullptr, 10);
        return major > 6 ? 59.68f : 54.267f;
    }
    return 64.0f;
}

bool CCameraInfo::getCamIntrinsic(float* out, float width, float height) {
    if (!out || !(width > 0.0f) || !(height > 0.0f)) return false;
    IntrinsicsGetter getter = nullptr;
    {
        std::lock_guard<std::mutex> lock(g_lock);
        if (g_camera.intrinsicSet) {
            for (int i = 0; i < 9; ++i) out[i] = g_camera.intrinsic[i];
            out[0] /= width;
            out[2] /= width;
            out[4] /= height;
            out[5] /= height;
            return true;
        }
        getter = g_camera.getter;
    }
    if (!getter) return false;
    float fx = 0.0f, fy = 0.0f, cx = 0.0f, cy = 0.0f;
    if (getter(nullptr, &fx, &fy, &cx, &cy) != 0) return false;
    const float values[9] = {fx / width, 0.0f, cx / width, 0.0f, fy / height, cy / height,
                             0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 9; ++i) out[i] = values[i];
    return true;
}

}  // namespace VRC
