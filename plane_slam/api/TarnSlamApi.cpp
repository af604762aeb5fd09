#include "plane_slam/api/TarnSlamApi.h"

#include <atomic>

namespace {

std::atomic<const TarnSlamLibrary*> s_library{nullptr};

// The library's function when both it and the tracker are there.
template <class Fn>
Fn entry(Fn TarnSlamLibrary::*member, const void* tracker) {
    if (!tracker) return nullptr;
    const TarnSlamLibrary* library = s_library.load(std::memory_order_acquire);
    return library ? library->*member : nullptr;
}

TarnSLAM_Pose lostPose() {
    TarnSLAM_Pose pose{};
    pose.status = -1;
    return pose;
}

}  // namespace

const TarnSlamLibrary* setTarnSlamLibrary(const TarnSlamLibrary* library) {
    return s_library.exchange(library, std::memory_order_acq_rel);
}

const TarnSlamLibrary* getTarnSlamLibrary() { return s_library.load(std::memory_order_acquire); }

TarnSLAM_CameraInfo* initCameraInfo(TarnSLAM_CameraInfo* info) {
    if (!info) return info;
    info->color = 2;
    info->is_front = 0;
    info->orientation = 3;
    info->fx = info->fy = info->cx = info->cy = -1.0f;
    info->skew = 0.0f;
    info->fov = -1.0f;
    info->reserved0 = 0;
    info->enabled = true;
    info->reserved1 = 1;
    info->reserved2 = 0;
    return info;
}

int32_t initTarnSLAMFromBuffer(const char* device, const char* model, int32_t size, const TarnSLAM_CameraInfo* camera,
                               int32_t version, void** tracker) {
    if (!tracker) return kTarnSlamNoTracker;
    *tracker = nullptr;
    const TarnSlamLibrary* library = getTarnSlamLibrary();
    if (!library || !library->initTarnSLAMFromBuffer) return kTarnSlamNoTracker;
    const int32_t code = library->initTarnSLAMFromBuffer(device, model, size, camera, version, tracker);
    if (code != 0) *tracker = nullptr;
    return code;
}

int32_t initTarnSLAMFullFromBuffer(const char* device, const char* model, int32_t size,
                                   const TarnSLAM_CameraInfo* camera, TarnSLAM_SensorInfo sensors, int32_t version,
                                   void** tracker) {
    if (!tracker) return kTarnSlamNoTracker;
    *tracker = nullptr;
    const TarnSlamLibrary* library = getTarnSlamLibrary();
    if (!library || !library->initTarnSLAMFullFromBuffer) return kTarnSlamNoTracker;
    const int32_t code = library->initTarnSLAMFullFromBuffer(device, model, size, camera, sensors, version, tracker);
    if (code != 0) *tracker = nullptr;
    return code;
}

void setTarnSLAMVersion(void* tracker, int32_t version) {
    if (auto fn = entry(&TarnSlamLibrary::setTarnSLAMVersion, tracker)) fn(tracker, version);
}

void setTarnSLAMInputCheck(void* tracker, int32_t enabled) {
    if (auto fn = entry(&TarnSlamLibrary::setTarnSLAMInputCheck, tracker)) fn(tracker, enabled);
}

int32_t ingestAcc(void* tracker, double x, double y, double z, double time) {
    auto fn = entry(&TarnSlamLibrary::ingestAcc, tracker);
    return fn ? fn(tracker, x, y, z, time) : 0;
}

int32_t ingestGyr(void* tracker, double x, double y, double z, double time) {
    auto fn = entry(&TarnSlamLibrary::ingestGyr, tracker);
    return fn ? fn(tracker, x, y, z, time) : 0;
}

int32_t ingestGra(void* tracker, double x, double y, double z, double time) {
    auto fn = entry(&TarnSlamLibrary::ingestGra, tracker);
    return fn ? fn(tracker, x, y, z, time) : 0;
}

int32_t ingestOri(void* tracker, const double* rotation, double time) {
    auto fn = entry(&TarnSlamLibrary::ingestOri, tracker);
    return fn && rotation ? fn(tracker, rotation, time) : 0;
}

int32_t ingestImu(void* tracker, TarnSLAM_ImuData data) {
    auto fn = entry(&TarnSlamLibrary::ingestImu, tracker);
    return fn ? fn(tracker, data) : 0;
}

void setPlaneNormal(void* tracker, float x, float y, float z) {
    if (auto fn = entry(&TarnSlamLibrary::setPlaneNormal, tracker)) fn(tracker, x, y, z);
}

void setTarnSLAMMask(void* tracker, const uint8_t* mask, int32_t width, int32_t height, TarnSLAM_MaskType type) {
    if (auto fn = entry(&TarnSlamLibrary::setTarnSLAMMask, tracker)) fn(tracker, mask, width, height, type);
}

TarnSLAM_Pose runTarnSLAM(void* tracker, const uint8_t* image, int32_t width, int32_t height, int32_t channels,
                          int32_t stride, TarnSLAM_ClickFlag click, double time) {
    auto fn = entry(&TarnSlamLibrary::runTarnSLAM, tracker);
    return fn ? fn(tracker, image, width, height, channels, stride, click, time) : lostPose();
}

TarnSLAM_Plane getPlane(void* tracker, TarnSLAM_Pose pose, int32_t flag) {
    auto fn = entry(&TarnSlamLibrary::getPlane, tracker);
    return fn ? fn(tracker, pose, flag) : TarnSLAM_Plane{};
}

void releasePlane(TarnSLAM_Plane* plane) {
    if (!plane) return;
    const TarnSlamLibrary* library = getTarnSlamLibrary();
    if (plane->boundary && library && library->releasePlane) library->releasePlane(plane);
    plane->boundary = nullptr;
    plane->boundary_count = 0;
}

TarnSLAM_Pose getPlanePose(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_ClickFlag click) {
    auto fn = entry(&TarnSlamLibrary::getPlanePose, tracker);
    return fn ? fn(tracker, pose, flag, click) : lostPose();
}

TarnSLAM_Pose getPlanePoseOnOrigin(void* tracker, TarnSLAM_Pose pose, int32_t flag, TarnSLAM_Plane plane) {
    auto fn = entry(&TarnSlamLibrary::getPlanePoseOnOrigin, tracker);
    return fn ? fn(tracker, pose, flag, plane) : lostPose();
}

TarnSLAM_Points getFeaturePoints(void* tracker, bool withDepth) {
    auto fn = entry(&TarnSlamLibrary::getFeaturePoints, tracker);
    return fn ? fn(tracker, withDepth) : TarnSLAM_Points{};
}

void releasePoints(TarnSLAM_Points* points) {
    if (!points) return;
    const TarnSlamLibrary* library = getTarnSlamLibrary();
    if ((points->points || points->depths) && library && library->releasePoints) library->releasePoints(points);
    points->points = nullptr;
    points->depths = nullptr;
    points->count = 0;
}

int32_t getTrackingStateReason(void* tracker) {
    auto fn = entry(&TarnSlamLibrary::getTrackingStateReason, tracker);
    return fn ? fn(tracker) : 6;
}

TarnSLAM_Circle getCircle(void* tracker) {
    auto fn = entry(&TarnSlamLibrary::getCircle, tracker);
    if (fn) return fn(tracker);
    TarnSLAM_Circle circle{};
    circle.id = -1;
    return circle;
}

TarnSLAM_LightEstimation getLightEstimation(void* tracker, const uint8_t* image, int32_t width, int32_t height,
                                            int32_t channels, int32_t stride) {
    auto fn = entry(&TarnSlamLibrary::getLightEstimation, tracker);
    return fn ? fn(tracker, image, width, height, channels, stride) : TarnSLAM_LightEstimation{};
}

int32_t getIntrinsic(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out) {
    auto fn = entry(&TarnSlamLibrary::getIntrinsic, tracker);
    return fn && out ? fn(tracker, width, height, out) : 0;
}

TarnSLAM_Homography getHomographyFromLastFrame(void* tracker, int32_t flag) {
    auto fn = entry(&TarnSlamLibrary::getHomographyFromLastFrame, tracker);
    if (fn) return fn(tracker, flag);
    TarnSLAM_Homography homography{};
    homography.status = -1;
    return homography;
}

void computeIntrinsic(void* tracker, int32_t width, int32_t height, TarnSLAM_CameraIntrinsic* out) {
    auto fn = entry(&TarnSlamLibrary::computeIntrinsic, tracker);
    if (fn && out) fn(tracker, width, height, out);
}

void destroyTarnSLAM(void* tracker) {
    if (auto fn = entry(&TarnSlamLibrary::destroyTarnSLAM, tracker)) fn(tracker);
}
