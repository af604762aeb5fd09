#pragma once
// Static facts about the device: the hardware model identifier, coarse
// performance classes by model, whether Metal neural-network kernels may be
// used, the documents directory set by the application, and operating-system
// queries this platform does not answer (they return false and leave their
// outputs untouched).  Process-wide state; safe to read and write from any thread.

#include <string>

namespace VRC {

enum VRCOsType : int {
    VRC_OS_UNKNOWN = 0,
    VRC_OS_IOS = 1,
    VRC_OS_ANDROID = 2,
};

class CDeviceInfo {
public:
    // The hardware model identifier, e.g. "iPhone10,3".
    static std::string getDeviceName();

    static void SetDocumentsPath(const std::string& path);
    static std::string GetDocumentsPath();

    // Each class includes every model of the classes before it.
    static bool isPoorThaniPhone4s();
    static bool isPoorThaniPhone5();
    static bool isPoorThaniPhone5s();
    static bool isPoorThaniPhone6();
    static bool isPoorThaniPhone6s();
    static bool isPoorThaniPhone7();

    // True for iPhone8/iPhone9 identifiers and identifiers of no listed
    // family, on system version 10 or later.
    static bool supportMetalCNN();

    static bool GetScreenDensity(float& density);
    static bool getScreenDensityDpi(int& dpi);
    static bool GetScreenBrightness(int& brightness);
    static bool GetUniqueID(std::string& id);
    static bool GetSdcardPath(std::string& path);
    static bool GetAppVersion(std::string& version);
};

class CUtilsOS {
public:
    static bool GetSpaceInfo(long& total, long& available);
    static bool GetMemoryInfo(long& total, long& available);
    static bool GetOsTypeName(std::string& name);
    static bool GetOsType(VRCOsType& type);
    static bool GetOsVersion(std::string& version);
    static bool SetUpSoftWare(std::string& info);
};

// The camera's field of view and intrinsic matrix, set by the application or
// looked up per model.
class CCameraInfo {
public:
    // (context, fx, fy, cx, cy) in pixels; 0 means success.
    using IntrinsicsGetter = int (*)(void* context, float* fx, float* fy, float* cx, float* cy);

    static void setFov(float horizontal, float vertical);
    // Row-major 3x3 in pixels: fx 0 cx / 0 fy cy / 0 0 1.
    static void setCamIntrinsic(const float matrix[9]);
    static void setIntrinsicsGetter(IntrinsicsGetter getter);
    // Forgets everything the application set.
    static void reset();

    // The vertical field of view in degrees.
    static float getFov();
    // The intrinsic matrix normalised by the image size (fx, cx by width; fy,
    // cy by height).  False, `out` untouched, when nothing is known, the
    // getter fails, or the size is not positive.
    static bool getCamIntrinsic(float* out, float width, float height);
};

}  // namespace VRC
