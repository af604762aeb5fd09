#include "plane_slam/testing/ScriptedTarnSlam.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <sstream>

namespace plane_slam {
namespace testing {

namespace {
ScriptedTarnSlam* s_current = nullptr;
}  // namespace

// The table's bodies; each locks the double.
struct ScriptedTarnSlamCalls {
    using Lock = std::lock_guard<std::mutex>;

    static ScriptedTarnSlam& self() { return *s_current; }

    static void log(ScriptedTarnSlam& s, const std::string& text) {
        if (s.m_logging) s.m_calls.push_back(text);
    }
    // True when the tracker is live; otherwise counted as a bad use.
    static bool use(ScriptedTarnSlam& s, const void* tracker) {
        if (s.m_live.count(tracker)) return true;
        ++s.m_badUses;
        return false;
    }
    static std::string nameLocked(const ScriptedTarnSlam& s, const void* tracker) {
        auto it = std::find(s.m_made.begin(), s.m_made.end(), tracker);
        if (!tracker || it == s.m_made.end()) return "null";
        return "t" + std::to_string(it - s.m_made.begin() + 1);
    }
    static std::string f(double v) {
        std::ostringstream out;
        out << v;
        return out.str();
    }

    static int32_t init(const char* device, const char* model, int32_t size, const TarnSLAM_CameraInfo* camera,
                        int32_t version, void** tracker, const char* which) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        std::string head(model && size > 0 ? std::string(model, size_t(size)) : std::string());
        while (!head.empty() && (head.back() == '\n' || head.back() == '\r')) head.pop_back();
        log(s, std::string(which) + "(device=" + (device ? device : "") + ", model=" + head +
                   ", version=" + std::to_string(version) +
                   ", orientation=" + std::to_string(camera ? camera->orientation : -1) + ")");
        s.m_seen.device = device ? device : "";
        s.m_seen.modelSize = size;
        s.m_seen.version = version;
        if (camera) s.m_seen.camera = *camera;
        if (s.initCode != 0) return s.initCode;
        char* token = new char(0);
        s.m_live.insert(token);
        s.m_made.push_back(token);
        *tracker = token;
        return 0;
    }
    static int32_t initFromBuffer(const char* device, const char* model, int32_t size,
                                  const TarnSLAM_CameraInfo* camera, int32_t version, void** tracker) {
        return init(device, model, size, camera, version, tracker, "initTarnSLAMFromBuffer");
    }
    static int32_t initFull(const char* device, const char* model, int32_t size, const TarnSLAM_CameraInfo* camera,
                            TarnSLAM_SensorInfo sensors, int32_t version, void** tracker) {
        const int32_t code = init(device, model, size, camera, version, tracker, "initTarnSLAMFullFromBuffer");
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        log(s, "sensors(" + std::to_string(sensors.words[0]) + ", " + std::to_string(sensors.words[1]) + ")");
        return code;
    }
    static void setVersion(void* tracker, int32_t version) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        s.m_seen.version = version;
        log(s, "setTarnSLAMVersion(" + nameLocked(s, tracker) + ", " + std::to_string(version) + ")");
    }
    static void setInputCheck(void* tracker, int32_t enabled) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "setTarnSLAMInputCheck(" + nameLocked(s, tracker) + ", " + std::to_string(enabled) + ")");
    }
    static int32_t ingest3(const char* which, void* tracker, double x, double y, double z, double time) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        if (!use(s, tracker)) return 0;
        log(s, std::string(which) + "(" + f(x) + ", " + f(y) + ", " + f(z) + ", t=" + f(time) + ")");
        return 1;
    }
    static int32_t acc(void* t, double x, double y, double z, double time) { return ingest3("ingestAcc", t, x, y, z, time); }
    static int32_t gyr(void* t, double x, double y, double z, double time) { return ingest3("ingestGyr", t, x, y, z, time); }
    static int32_t gra(void* t, double x, double y, double z, double time) { return ingest3("ingestGra", t, x, y, z, time); }
    static int32_t ori(void* tracker, const double* rotation, double time) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        if (!use(s, tracker)) return 0;
        log(s, "ingestOri(" + f(rotation[0]) + ", ..., " + f(rotation[8]) + ", t=" + f(time) + ")");
        return 1;
    }
    static int32_t imu(void* tracker, TarnSLAM_ImuData data) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        if (!use(s, tracker)) return 0;
        s.m_seen.imu = data;
        log(s, "ingestImu(acc=" + f(data.acc[0]) + ", gyr=" + f(data.gyr[0]) + ", gra=" + f(data.gra[0]) + "," +
                   f(data.gra[1]) + "," + f(data.gra[2]) + ", rot=" + f(data.rot[0]) + ", t=" + f(data.timestamp) +
                   ")");
        return 1;
    }
    static void normal(void* tracker, float x, float y, float z) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "setPlaneNormal(" + f(x) + ", " + f(y) + ", " + f(z) + ")");
    }
    static void mask(void* tracker, const uint8_t* bytes, int32_t width, int32_t height, TarnSLAM_MaskType type) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        s.m_seen.mask.assign(bytes, bytes ? bytes + size_t(width) * size_t(height) : bytes);
        s.m_seen.maskWidth = width;
        s.m_seen.maskHeight = height;
        log(s, "setTarnSLAMMask(" + std::string(bytes ? "mask" : "null") + ", " + std::to_string(width) + "x" +
                   std::to_string(height) + ", type=" + std::to_string(type) + ")");
    }
    static TarnSLAM_Pose run(void* tracker, const uint8_t* image, int32_t width, int32_t height, int32_t channels,
                             int32_t stride, TarnSLAM_ClickFlag click, double time) {
        ScriptedTarnSlam& s = self();
        if (const int delay = s.runDelayMicros.load()) std::this_thread::sleep_for(std::chrono::microseconds(delay));
        while (s.stuck.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "runTarnSLAM(" + nameLocked(s, tracker) + ", " + std::to_string(width) + "x" + std::to_string(height) +
                   ", channels=" + std::to_string(channels) + ", stride=" + std::to_string(stride) +
                   ", click=" + std::to_string(click.flag) + "@" + f(click.x) + "," + f(click.y) + ", t=" + f(time) +
                   ")");
        if (s.m_logging && image && width > 0 && height > 0 && stride > 0) {
            s.m_seen.image.assign(image, image + size_t(stride) * size_t(height));
        }
        s.m_seen.width = width;
        s.m_seen.height = height;
        s.m_seen.channels = channels;
        s.m_seen.stride = stride;
        s.m_seen.click = click;
        if (s.poses.empty()) {
            TarnSLAM_Pose pose{};
            pose.R[0] = pose.R[4] = pose.R[8] = 1.0f;
            pose.status = 1;
            return pose;
        }
        const TarnSLAM_Pose pose = s.poses[std::min(s.m_nextPose, s.poses.size() - 1)];
        ++s.m_nextPose;
        return pose;
    }
    static TarnSLAM_Plane getPlane(void* tracker, TarnSLAM_Pose, int32_t flag) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "getPlane(flag=" + std::to_string(flag) + ")");
        TarnSLAM_Plane plane = s.plane;
        plane.boundary = nullptr;
        plane.boundary_count = 0;
        if (!s.boundary.empty()) {
            plane.boundary = new float[s.boundary.size()];
            std::copy(s.boundary.begin(), s.boundary.end(), plane.boundary);
            plane.boundary_count = int32_t(s.boundary.size() / 3);
            ++s.m_outstanding;
        }
        return plane;
    }
    static void releasePlane(TarnSLAM_Plane* plane) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        if (plane->boundary) --s.m_outstanding;
        delete[] plane->boundary;
        plane->boundary = nullptr;
        plane->boundary_count = 0;
    }
    static TarnSLAM_Pose planePoseOf(void* tracker, TarnSLAM_Pose, int32_t flag, TarnSLAM_ClickFlag click) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "getPlanePose(flag=" + std::to_string(flag) + ", click=" + std::to_string(click.flag) + "@" +
                   f(click.x) + "," + f(click.y) + ")");
        return s.planePose;
    }
    static TarnSLAM_Pose originPoseOf(void* tracker, TarnSLAM_Pose, int32_t flag, TarnSLAM_Plane) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "getPlanePoseOnOrigin(flag=" + std::to_string(flag) + ")");
        return s.originPose;
    }
    static TarnSLAM_Points featurePoints(void* tracker, bool withDepth) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, std::string("getFeaturePoints(depth=") + (withDepth ? "1" : "0") + ")");
        TarnSLAM_Points out{};
        out.count = int32_t(s.points.size() / 2);
        if (out.count > 0) {
            out.points = new float[s.points.size()];
            std::copy(s.points.begin(), s.points.end(), out.points);
            ++s.m_outstanding;
            if (withDepth) {
                out.depths = new float[size_t(out.count)]();
                std::copy(s.depths.begin(), s.depths.begin() + std::min(s.depths.size(), size_t(out.count)),
                          out.depths);
                ++s.m_outstanding;
            }
        }
        return out;
    }
    static void releasePoints(TarnSLAM_Points* points) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        if (points->points) --s.m_outstanding;
        if (points->depths) --s.m_outstanding;
        delete[] points->points;
        delete[] points->depths;
        points->points = nullptr;
        points->depths = nullptr;
        points->count = 0;
    }
    static int32_t reasonOf(void* tracker) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        return s.reason;
    }
    static TarnSLAM_Circle circleOf(void* tracker) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        return s.circle;
    }
    static TarnSLAM_LightEstimation lightOf(void* tracker, const uint8_t*, int32_t width, int32_t height,
                                           int32_t channels, int32_t stride) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "getLightEstimation(" + std::to_string(width) + "x" + std::to_string(height) + ", channels=" +
                   std::to_string(channels) + ", stride=" + std::to_string(stride) + ")");
        return s.light;
    }
    static int32_t intrinsicOf(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        log(s, "getIntrinsic(" + std::to_string(width) + "x" + std::to_string(height) + ")");
        if (s.intrinsicAnswer) *out = s.intrinsic;
        return s.intrinsicAnswer;
    }
    static TarnSLAM_Homography homographyOf(void* tracker, int32_t) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        return s.homography;
    }
    static void computeIntrinsicOf(void* tracker, int32_t, int32_t, TarnSLAM_CameraIntrinsic* out) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        use(s, tracker);
        *out = s.intrinsic;
    }
    static void destroy(void* tracker) {
        ScriptedTarnSlam& s = self();
        Lock lock(s.m_mutex);
        log(s, "destroyTarnSLAM(" + nameLocked(s, tracker) + ")");
        if (!s.m_live.erase(tracker)) {
            ++s.m_badUses;
        }
        // Tokens stay allocated until the double ends, so no later tracker
        // reuses the address of a destroyed one.
    }
};

const TarnSlamLibrary& ScriptedTarnSlam::table() {
    using C = ScriptedTarnSlamCalls;
    static const TarnSlamLibrary library = {
        &C::initFromBuffer, &C::initFull,     &C::setVersion,    &C::setInputCheck, &C::acc,
        &C::gyr,            &C::gra,          &C::ori,           &C::imu,           &C::normal,
        &C::mask,           &C::run,          &C::getPlane,      &C::releasePlane,  &C::planePoseOf,
        &C::originPoseOf,   &C::featurePoints, &C::releasePoints, &C::reasonOf,     &C::circleOf,
        &C::lightOf,        &C::intrinsicOf,  &C::homographyOf,  &C::computeIntrinsicOf, &C::destroy,
    };
    return library;
}

ScriptedTarnSlam::ScriptedTarnSlam() {
    circle.id = -1;
    homography.status = -1;
    s_current = this;
    m_previous = setTarnSlamLibrary(&table());
}

ScriptedTarnSlam::~ScriptedTarnSlam() {
    setTarnSlamLibrary(m_previous);
    s_current = nullptr;
    for (const void* tracker : m_made) delete static_cast<const char*>(tracker);
}

ScriptedTarnSlam::Seen ScriptedTarnSlam::seen() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_seen;
}

std::vector<std::string> ScriptedTarnSlam::calls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_calls;
}

int ScriptedTarnSlam::count(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    int n = 0;
    for (const auto& call : m_calls) n += call.compare(0, prefix.size(), prefix) == 0 ? 1 : 0;
    return n;
}

std::string ScriptedTarnSlam::last(const std::string& prefix) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->compare(0, prefix.size(), prefix) == 0) return *it;
    }
    return std::string();
}

void ScriptedTarnSlam::clearCalls() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_calls.clear();
}

void ScriptedTarnSlam::setLogging(bool on) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logging = on;
}

int ScriptedTarnSlam::liveTrackers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_live.size());
}

int ScriptedTarnSlam::createdTrackers() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_made.size());
}

int ScriptedTarnSlam::badUses() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_badUses;
}

int ScriptedTarnSlam::outstandingArrays() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_outstanding;
}

std::string ScriptedTarnSlam::name(const void* tracker) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return ScriptedTarnSlamCalls::nameLocked(*this, tracker);
}

}  // namespace testing
}  // namespace plane_slam
