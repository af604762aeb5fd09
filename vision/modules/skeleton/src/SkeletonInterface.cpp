// The skeleton module's C functions.  A handle owns one tracker and the
// arrays of its last result, which the caller reads until the next run.
#include <climits>
#include <cmath>
#include <exception>
#include <new>
#include <vector>

#include "vision/api/ModuleRegistry.h"
#include "vision/api/SkeletonApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/skeleton/src/KeypointTracker.h"

namespace {

using vorpa::skeleton::KeypointTracker;
using vorpa::skeleton::KT_KeypointObject;

struct SkeletonHandle {
    KeypointTracker tracker;
    std::vector<vision::SkeletonKeyPoint> points;
    std::vector<vision::SkeletonBox> boxes;
    std::vector<int32_t> ids;
    std::vector<ZVKeyPoint> shortPoints;
    std::vector<AIRect> rects;
};

SkeletonHandle* handleOf(void* h) { return static_cast<SkeletonHandle*>(h); }

void publish(SkeletonHandle& h, const std::vector<KT_KeypointObject>& results, vision::SkeletonOutput* out) {
    h.points.clear();
    h.boxes.clear();
    h.ids.clear();
    const size_t perPerson = results.empty() ? 0 : results[0].keypoints.size();
    for (const KT_KeypointObject& r : results) {
        for (size_t k = 0; k < perPerson; ++k) {
            const auto& p = k < r.keypoints.size() ? r.keypoints[k] : vorpa::skeleton::KD_Keypoint();
            h.points.push_back({float(p.x), float(p.y), p.score, p.is_detect});
        }
        h.boxes.push_back({r.box.x, r.box.y, r.box.x + r.box.width, r.box.y + r.box.height});
        h.ids.push_back(r.id);
    }
    if (!out) return;
    out->count = int32_t(results.size());
    out->points = h.points.data();
    out->boxes = h.boxes.data();
    out->ids = h.ids.data();
    out->points_per_person = int32_t(perPerson);
}

int32_t track(SkeletonHandle& h, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
              int32_t rotation, vision::SkeletonOutput* out) {
    if (!h.tracker.modelLoaded()) return -10;
    if (!pixels || !out || width <= 0 || height <= 0 || format < 0 || format > 3 ||
        stride < vorpa::minRowBytes(PixelFormatType(format), width)) {
        vorpa::VorpaLog("invalid frame: format(%d), width(%d), height(%d), stride(%d)\n", format, width, height,
                        stride);
        return -1;
    }
    std::vector<KT_KeypointObject> results;
    const int r = h.tracker.trackKeypointsIteratively(static_cast<const unsigned char*>(pixels),
                                                      PixelFormatType(format), width, height, stride,
                                                      ScreenOrient(rotation), results, {});
    if (r != 0) return r;
    publish(h, results, out);
    return 0;
}

}  // namespace

VORPA_EXPORT int32_t SK_CreateHandle(void** handle) {
    if (!handle) return -3;
    try {
        auto* h = new (std::nothrow) SkeletonHandle();
        *handle = h;
        return h ? 0 : -103;
    } catch (const std::exception&) {
        *handle = nullptr;
        return -103;
    }
}

VORPA_EXPORT int32_t SK_InitModelFromBuf(void* handle, const char* data, int64_t size) {
    if (!handle || !data) return -3;
    if (size < 0 || size > INT_MAX) {
        vorpa::VorpaLog("InitModel failed\n");
        return -5;
    }
    try {
        return handleOf(handle)->tracker.loadModelFromBuf("tracker", reinterpret_cast<const unsigned char*>(data),
                                                          int(size));
    } catch (const std::exception&) {
        return -5;
    }
}

VORPA_EXPORT int32_t SK_InitModel(void* handle, const char* path) {
    if (!handle || !path) return -3;
    try {
        return handleOf(handle)->tracker.loadModel("tracker", path);
    } catch (const std::exception&) {
        return -5;
    }
}

VORPA_EXPORT int32_t SK_SetParam(void* handle, int32_t width, int32_t height) {
    if (!handle) return -3;
    KeypointTracker& t = handleOf(handle)->tracker;
    // The detectors exist only once a model is loaded.
    if (!t.modelLoaded()) return -1;
    t.setDetectionInputSize(width, height);
    t.setTrackingInputSize(width, height);
    return 0;
}

VORPA_EXPORT int32_t SK_SetDetectionInputSize(void* handle, int32_t width, int32_t height) {
    if (!handle) return -3;
    KeypointTracker& t = handleOf(handle)->tracker;
    return t.modelLoaded() ? t.setDetectionInputSize(width, height) : -1;
}

VORPA_EXPORT int32_t SK_SetTrackingInputSize(void* handle, int32_t width, int32_t height) {
    if (!handle) return -3;
    KeypointTracker& t = handleOf(handle)->tracker;
    return t.modelLoaded() ? t.setTrackingInputSize(width, height) : -1;
}

VORPA_EXPORT int32_t SK_SetSmoothSigma(void* handle, float sigma) {
    if (!handle) return -3;
    return handleOf(handle)->tracker.setSmoothSigma(sigma);
}

VORPA_EXPORT int32_t SK_SetTargetNum(void* handle, int32_t count) {
    if (!handle) return -1;
    return handleOf(handle)->tracker.setTargetNum(count);
}

VORPA_EXPORT int32_t SK_SetParamF(void* handle, int32_t kind, float value) {
    if (!handle) return -108;
    KeypointTracker& t = handleOf(handle)->tracker;
    // Values are truncated to integers; one that has no integer is refused.
    if (kind >= 2 && kind <= 5 && !(std::fabs(value) < 2147483520.f)) return -104;
    switch (kind) {
        case 1: t.reset(); return 0;
        case 2: return t.setTargetNum(int(value));
        case 3: return t.setIterNumAfterDet(int(value));
        case 4:
            if (value != std::trunc(value)) return -104;
            if (!t.modelLoaded()) return -1;
            return t.setExtractBackboneFeature(value >= 1.f ? 1 : 0);
        case 5: return t.setResultKptsSet(int(value));
        default: return -104;
    }
}

VORPA_EXPORT int32_t SK_DoSkeletonTracking(void* handle, const void* pixels, int32_t format, int32_t width,
                                           int32_t height, int32_t stride, int32_t rotation,
                                           vision::SkeletonOutput* output) {
    if (!handle) return -1;
    try {
        return track(*handleOf(handle), pixels, format, width, height, stride, rotation, output);
    } catch (const std::exception&) {
        return -1;
    }
}

// The short form of a tracking step: found flags instead of scores, and the
// boxes as AIRect; the arrays are the handle's until its next run.
static int32_t estimate(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                        int32_t stride, int32_t rotation, const ZVKeyPoint** points, const AIRect** boxes,
                        int32_t* count, int32_t* pointsPerPerson) {
    if (!handle) return -1;
    if (!points || !boxes || !count || !pointsPerPerson) return -3;
    SkeletonHandle& h = *handleOf(handle);
    vision::SkeletonOutput out{};
    int32_t r = -1;
    try {
        r = track(h, pixels, format, width, height, stride, rotation, &out);
    } catch (const std::exception&) {
        r = -1;
    }
    if (r != 0) return r;
    h.shortPoints.clear();
    h.rects.clear();
    for (int p = 0; p < out.count; ++p) {
        for (int k = 0; k < out.points_per_person; ++k) {
            const vision::SkeletonKeyPoint& q = out.points[size_t(p) * size_t(out.points_per_person) + size_t(k)];
            ZVKeyPoint z;
            z.x = q.x;
            z.y = q.y;
            z.is_detect = q.detected != 0;
            h.shortPoints.push_back(z);
        }
        AIRect b;
        b.left = out.boxes[p].left;
        b.top = out.boxes[p].top;
        b.right = out.boxes[p].right;
        b.bottom = out.boxes[p].bottom;
        h.rects.push_back(b);
    }
    *points = h.shortPoints.data();
    *boxes = h.rects.data();
    *count = out.count;
    *pointsPerPerson = out.points_per_person;
    return 0;
}

VORPA_EXPORT int32_t SK_DoSkeletonEstimationSinglePerson(void* handle, const void* pixels, int32_t format,
                                                         int32_t width, int32_t height, int32_t stride,
                                                         int32_t rotation, const ZVKeyPoint** points,
                                                         const AIRect** boxes, int32_t* count,
                                                         int32_t* pointsPerPerson) {
    return estimate(handle, pixels, format, width, height, stride, rotation, points, boxes, count, pointsPerPerson);
}

VORPA_EXPORT int32_t SK_DoSkeletonEstimationMultiPerson(void* handle, const void* pixels, int32_t format,
                                                        int32_t width, int32_t height, int32_t stride,
                                                        int32_t rotation, const ZVKeyPoint** points,
                                                        const AIRect** boxes, int32_t* count,
                                                        int32_t* pointsPerPerson) {
    return estimate(handle, pixels, format, width, height, stride, rotation, points, boxes, count, pointsPerPerson);
}

VORPA_EXPORT int32_t SK_DoSkeletonEstimationInImage(void* handle, const void* pixels, int32_t format, int32_t width,
                                                    int32_t height, int32_t stride, int32_t rotation,
                                                    vision::SkeletonOutput* output, int32_t passes) {
    if (!handle) return -108;
    if (passes <= 0) return -104;
    KeypointTracker& t = handleOf(handle)->tracker;
    int r = t.reset();
    if (r != 0) return r;
    int remembered = 0;
    r = t.getIterNumAfterDet(remembered);
    if (r != 0) return r;
    t.setIterNumAfterDet(passes - 1);
    try {
        r = track(*handleOf(handle), pixels, format, width, height, stride, rotation, output);
    } catch (const std::exception&) {
        r = -1;
    }
    t.setIterNumAfterDet(remembered);
    return r;
}

VORPA_EXPORT int32_t SK_GetBackboneFeatandHeatmap(void* handle, float* feature, float* heatmap, int32_t* count,
                                                  int32_t* featureLength, int32_t* heatmapLength) {
    if (!handle || !count || !featureLength || !heatmapLength) return -3;
    std::vector<float> features, heatmaps;
    int n = 0, fl = 0, hl = 0;
    const int r = handleOf(handle)->tracker.getBackboneFeatandHeatmap(features, heatmaps, n, fl, hl);
    if (r != 0) return r;
    *count = n;
    *featureLength = fl;
    *heatmapLength = hl;
    // Null buffers ask for the sizes only.
    if (!feature && !heatmap) return 0;
    if (!feature || !heatmap) return -3;
    std::copy(features.begin(), features.end(), feature);
    std::copy(heatmaps.begin(), heatmaps.end(), heatmap);
    return 0;
}

VORPA_EXPORT int32_t SK_ReleaseHandle(void* handle) {
    delete handleOf(handle);
    return 0;
}

namespace vision {

void registerSkeletonModule() {
    static const SkeletonApi table = {
        &SK_CreateHandle, &SK_InitModelFromBuf, &SK_SetParamF, &SK_SetTargetNum, &SK_DoSkeletonTracking,
        &SK_DoSkeletonEstimationInImage, &SK_GetBackboneFeatandHeatmap, &SK_ReleaseHandle,
    };
    ModuleRegistry<SkeletonApi>::set(&table);
}

}  // namespace vision
