#include "vision/modules/hand/HandModule.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <limits>
#include <new>
#include <vector>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/hand/src/GestureExtension.h"
#include "vision/modules/hand/src/HandSDK.h"
#include "vision/modules/hand/src/LandmarkTrack.h"
#include "vision/modules/hand/src/RingPose.h"

namespace vorpa {
namespace hand {
namespace {

// What the handle keeps besides the pipeline: the last request, the ring
// read-out's inputs and its delayed masks.
struct HandHandle {
    HandSDK sdk;
    uint64_t lastRequest = 0;
    int delay = 0;
    int frameWidth = 0, frameHeight = 0;
    int seqAction[5] = {0, 0, 0, 0, 0};
    std::vector<cv::Point2f> ringKeyPoints[vision::HS_MAX_HAND_NUM];
    cv::Mat combined;
    std::deque<cv::Mat> queues[5];
    // Two-hand stage: points 0..21, then the boxes' top-left and
    // bottom-right corners.
    LANDMARKTRACK smoothers[24];
    GestureExtension extension;
    int framesWithoutHands = 0;
};

HandHandle* Of(void* handle) { return static_cast<HandHandle*>(handle); }

bool OneModelBit(int64_t kind) {
    switch (kind) {
        case 1: case 2: case 4: case 8: case 16: case 32: case 64: case 128:
            return true;
        default:
            return false;
    }
}

int LoadFromBuf(HandSDK& sdk, int64_t kind, const char* data, int len) {
    switch (kind) {
        case 1: return sdk.InitDetectModelFromBuf(data, len);
        case 2: return sdk.InitBoxRegModelFromBuf(data, len);
        case 4: return sdk.InitGestureModelFromBuf(data, len);
        case 8: return sdk.InitKeyPointModelFromBuf(data, len);
        case 16: return sdk.InitSegmentModelFromBuf(data, len);
        case 32: return sdk.InitKeyPoint3dModelFromBuf(data, len);
        case 64: return sdk.InitLeftRightModelFromBuf(data, len);
        default: return sdk.InitRingModelFromBuf(data, len);
    }
}

bool Positive(float x, float y) { return x > 0 && y > 0; }

// Rewrites the records with two stable hand identities smoothed over a short
// history, and adds the two-hand geometry.
void TwoHandStage(HandHandle& h, vision::HSHandResult& r, uint64_t req, int W, int H, int orientation) {
    HandSDK& s = h.sdk;
    const int D = h.delay;
    const int k = r.hand_count;
    iPoint outs[24];
    for (int t = 0; t < 24; ++t) {
        iPoint in;
        const auto point = [&](int m, float& x, float& y) {
            if (m >= k) return;
            const vision::HSHandInfo& e = r.p_hands[m];
            if (t < 22) {
                x = e.key_points[t].x, y = e.key_points[t].y;
            } else if (t == 22) {
                x = static_cast<float>(e.rect.left), y = static_cast<float>(e.rect.top);
            } else {
                x = static_cast<float>(e.rect.right), y = static_cast<float>(e.rect.bottom);
            }
        };
        point(0, in.x0, in.y0);
        point(1, in.x1, in.y1);
        // A pair left unassigned counts as missing.
        outs[t] = iPoint();
        h.smoothers[t].GegenderNewPoint(in, outs[t], D);
    }
    bool present[2] = {false, false};
    int only0 = 0, only1 = 0;
    for (const iPoint& o : outs) {
        present[0] = present[0] || Positive(o.x0, o.y0);
        present[1] = present[1] || Positive(o.x1, o.y1);
        if (Positive(o.x0, o.y0) && o.x1 == 0 && o.y1 == 0) ++only0;
        if (Positive(o.x1, o.y1) && o.x0 == 0 && o.y0 == 0) ++only1;
    }
    // While the delayed histories fill, neither track has a point yet; the
    // reported hand is then written from track 0's empty points (the image
    // centre, not detected) rather than shown undelayed.
    if (!present[0] && !present[1]) present[0] = true;
    std::vector<std::vector<cv::Point2f>> lists;
    std::vector<int> trackOf;
    if (only0 < 1 || only1 < 1 || only0 + only1 == 22) {
        for (int tr = 0; tr < 2; ++tr) {
            if (!present[tr]) continue;
            lists.emplace_back();
            for (int t = 0; t < 22; ++t)
                lists.back().emplace_back(tr == 0 ? outs[t].x0 : outs[t].x1, tr == 0 ? outs[t].y0 : outs[t].y1);
            trackOf.push_back(tr);
        }
    } else {
        // The two tracks share one hand between them.
        lists.emplace_back();
        for (int t = 0; t < 22; ++t)
            lists.back().emplace_back(outs[t].x0 > 0 ? outs[t].x0 : outs[t].x1, outs[t].x0 > 0 ? outs[t].y0 : outs[t].y1);
        trackOf.push_back(0);
    }
    const bool gesture = req & kHandGesture;
    const bool points = req & (kHandKeyPoint | kHandRing);
    const auto corners = [&](int tr) {
        return cv::Vec4f(tr == 0 ? outs[22].x0 : outs[22].x1, tr == 0 ? outs[22].y0 : outs[22].y1,
                         tr == 0 ? outs[23].x0 : outs[23].x1, tr == 0 ? outs[23].y0 : outs[23].y1);
    };
    for (size_t m = 0; m < lists.size() && m < 2; ++m) {
        vision::HSHandInfo& e = r.p_hands[m];
        if (s.doubleGesture) {
            e.id = static_cast<int32_t>(m);
            e.score = 0.99f;
            if (!gesture) {
                e.action = 99;
            } else if (s.actionSmooth) {
                const bool tracked = m < s.slots().size() && s.slots()[m].tracked;
                const unsigned held = h.smoothers[m].ActionSmooth(e.action, 3 * D, h.framesWithoutHands, tracked);
                if (e.action == 19) e.action = held;
            }
        }
        if (points && s.doubleGesture) {
            const auto usable = [&](const cv::Point2f& q) { return q.x > 0 && q.x < W && q.y > 0 && q.y < H; };
            const std::vector<cv::Point2f>& list = lists[m];
            for (int v = 0; v < 22; ++v) {
                const cv::Point2f* q = nullptr;
                if (usable(list[v]))
                    q = &list[v];
                else if (v > 0 && usable(list[v - 1]))
                    q = &list[v - 1];
                else if (v <= 20 && usable(list[v + 1]))
                    q = &list[v + 1];
                if (q)
                    e.key_points[v] = {q->x, q->y, 1};
                else
                    e.key_points[v] = {static_cast<float>(W / 2), static_cast<float>(H / 2), 0};
            }
            const float dx = e.key_points[9].x - e.key_points[12].x, dy = e.key_points[9].y - e.key_points[12].y;
            const float len = std::sqrt(dx * dx + dy * dy);
            e.rot_angle = (dx == 0 || len == 0)
                              ? 0.0f
                              : static_cast<float>(-(dx > 0 ? 1 : -1) *
                                                   std::acos(std::max(-1.0f, std::min(1.0f, dy / len))) * 57.29577951308232);
        }
        if (s.doubleGesture) {
            if (lists.size() == 1) {
                const cv::Vec4f c = corners(trackOf[0]);
                if (c[0] > 0 && c[1] > 0 && c[2] > 0 && c[3] > 0)
                    e.rect = {static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2]),
                              static_cast<int32_t>(c[3])};
            } else {
                const cv::Vec4f c0 = corners(0), c1 = corners(1);
                const float d0 = std::hypot(c0[0] - e.rect.left, c0[1] - e.rect.top);
                const float d1 = std::hypot(c1[0] - e.rect.left, c1[1] - e.rect.top);
                const cv::Vec4f c = d0 < d1 ? c0 : c1;
                e.rect = {static_cast<int32_t>(c[0]), static_cast<int32_t>(c[1]), static_cast<int32_t>(c[2]),
                          static_cast<int32_t>(c[3])};
            }
        }
    }
    if (lists.size() == 2) {
        const cv::Vec4f a = corners(0), b = corners(1);
        const float wa = a[2] - a[0], wb = b[2] - b[0], ha = a[3] - a[1], hb = b[3] - b[1];
        const float cx = std::fabs((a[0] + a[2]) / 2 - (b[0] + b[2]) / 2);
        const float cy = std::fabs((a[1] + a[3]) / 2 - (b[1] + b[3]) / 2);
        // Two boxes on top of each other: the identities are not to be trusted.
        if (wa + wb >= 2 * cx && ha + hb >= 2 * cy)
            for (LANDMARKTRACK& t : h.smoothers) t.init();
    }
    if (s.doubleGesture) {
        int smoothed = 0;
        if (lists.size() == 2)
            smoothed = (corners(0)[2] != 0 && corners(1)[2] != 0) ? 2 : 0;
        else if (lists.size() == 1)
            smoothed = corners(trackOf[0])[2] != 0 ? 1 : 0;
        r.hand_count = std::max(smoothed, k);
    }
    h.framesWithoutHands = r.hand_count >= 1 ? 0 : h.framesWithoutHands + 1;

    if (r.hand_count == 2) {
        vision::HSHandInfo& r0 = r.p_hands[0];
        vision::HSHandInfo& r1 = r.p_hands[1];
        const auto inside = [&](const ZVKeyPoint& q) {
            return !(q.x < r0.rect.left || q.x > r0.rect.right || q.y < r0.rect.top || q.y > r0.rect.bottom);
        };
        if (s.doubleGesture)
            for (int v = 0; v < 22; ++v)
                if (!inside(r0.key_points[v]) && inside(r1.key_points[v])) {
                    std::swap(r0.key_points[v].x, r1.key_points[v].x);
                    std::swap(r0.key_points[v].y, r1.key_points[v].y);
                }
        const auto rectOf = [](const AIRect& b) {
            AIRect q;
            q.left = b.left, q.top = b.top, q.right = b.right, q.bottom = b.bottom;
            return q;
        };
        AIPoint p0, p1, e[4];
        p0.x = r0.key_points[21].x, p0.y = r0.key_points[21].y;
        p1.x = r1.key_points[21].x, p1.y = r1.key_points[21].y;
        h.extension.HandGestureExtension(rectOf(r0.rect), rectOf(r1.rect), p0, p1, e[0], e[1], e[2], e[3],
                                         static_cast<ScreenOrient>(orientation), 0, 0);
        if (s.doubleGesture) r0.rot_angle_bothhand = r1.rot_angle_bothhand = h.extension.CalculationAngle(p0, p1);
        h.extension.AdjustPoint(p0, p1, e[0], e[1], e[2], e[3]);
        if (s.doubleGesture) {
            r0.key_points_extension[0] = {e[0].x, e[0].y, 0};
            r0.key_points_extension[1] = {e[1].x, e[1].y, 0};
            r1.key_points_extension[0] = {e[2].x, e[2].y, 0};
            r1.key_points_extension[1] = {e[3].x, e[3].y, 0};
        }
    } else if (s.doubleGesture) {
        for (auto& e : r.p_hands) {
            e.rot_angle_bothhand = 0;
            for (ZVKeyPoint& k : e.key_points_extension) k = ZVKeyPoint{};
        }
    }
}

void ClearRecord(vision::HSHandInfo& e) {
    e = vision::HSHandInfo{};
    e.action = 99;
}

}  // namespace

void RegisterHandModule() {
    static const vision::HandApi table = {
        HS_CreateHandler,      HS_ReleaseHandle,   HS_SetModelFromBuf,           HS_SetParam,
        HS_DoPredict,          HS_GetHandResultExtra, HS_MallocResultForRingMemory, HS_GetHandResultForRing,
        HS_FreeResultForRingMemory, HS_SetModel,
    };
    vision::ModuleRegistry<vision::HandApi>::set(&table);
}

}  // namespace hand
}  // namespace vorpa

using vorpa::hand::HandHandle;
using vorpa::hand::HandSDK;
using vorpa::hand::Of;

extern "C" {

int32_t HS_CreateHandler(void** handle) {
    return vorpa::guardedCall("HS_CreateHandler", [&]() -> int32_t {
        if (!handle) return -102;
        HandHandle* h = new (std::nothrow) HandHandle();
        if (!h) return -102;
        if (h->sdk.init() != 0) {
            // A handle that could not start is not handed out.
            delete h;
            *handle = nullptr;
            return -102;
        }
        h->sdk.doubleGesture = true;
        *handle = h;
        return 0;
    });
}

int32_t HS_ReleaseHandle(void* handle) {
    delete Of(handle);
    return 0;
}

int32_t HS_SetParam(void* handle, int32_t kind, float value) {
    return vorpa::guardedCall("HS_SetParam", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h) return -108;
        HandSDK& s = h->sdk;
        switch (kind) {
            case 2: s.SetMaxDetectNum(static_cast<int>(value)); return 0;
            case 3: s.minDetectSide = static_cast<int>(value); return 0;
            case 4: s.clsSmoothFactor = value; return 0;
            case 5: s.actionSmooth = static_cast<int>(value) > 0 ? 1 : 0; return 0;
            case 6: s.lowPower = value > 0; return 0;
            case 7: s.autoMode = value > 0; return 0;
            case 8: s.autoTimeThresholdMs = static_cast<int64_t>(value); return 0;
            case 9: s.autoTestFrames = static_cast<int>(value); return 0;
            case 10: s.keepOtherHand = value > 0; return 0;
            case 11:
                if (value > 0) s.cropScale = value <= 1.6f ? 1.6f : value >= 2.0f ? 2.0f : value;
                return 0;
            case 12: s.set_naruto_gesture(value > 0); return 0;
            case 13: s.doubleGesture = value > 0; return 0;
            case 14:
                if (value > 0) s.detectInterval = value <= 1 ? 1 : value >= 10 ? 10 : static_cast<int>(value);
                return 0;
            case 15:
                if (!(value >= 0.0f && value <= 1.0f)) return -104;
                s.smooth3d = value;
                return 0;
            case 16:
                if (!(value >= 0.0f && value <= 1.0f)) return -104;
                s.smoothKeyPoints = value;
                return 0;
            case 17: s.ringPosition = static_cast<int>(value); return 0;
            default: return -107;
        }
    });
}

int32_t HS_SetModelFromBuf(void* handle, int64_t kind, const char* data, int64_t size) {
    return vorpa::guardedCall("HS_SetModelFromBuf", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h) return -108;
        if (!data || size < 0 || size > std::numeric_limits<int>::max() || !vorpa::hand::OneModelBit(kind)) return -104;
        return vorpa::hand::LoadFromBuf(h->sdk, kind, data, static_cast<int>(size));
    });
}

int32_t HS_SetModel(void* handle, int64_t kind, const char* path) {
    return vorpa::guardedCall("HS_SetModel", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h) return -108;
        if (!path || !vorpa::hand::OneModelBit(kind)) return -104;
        vorpa::hand::HandSDK& sdk = h->sdk;
        int rc = 0;
        switch (kind) {
            case 1: rc = sdk.InitDetectModel(path); break;
            case 2: rc = sdk.InitBoxRegModel(path); break;
            case 4: rc = sdk.InitGestureModel(path); break;
            case 8: rc = sdk.InitKeyPointModel(path); break;
            case 16: rc = sdk.InitSegmentModel(path); break;
            case 32: rc = sdk.InitKeyPoint3dModel(path); break;
            case 64: rc = sdk.InitLeftRightModel(path); break;
            default: rc = sdk.InitRingModel(path); break;
        }
        return rc;
    });
}

int32_t HS_SetROI(void* handle, float x, float y, float w, float h) {
    return vorpa::guardedCall("HS_SetROI", [&]() -> int32_t {
        HandHandle* hh = Of(handle);
        if (!hh) return -108;
        // Only regions a frame can hold: once set, a region stays.
        const bool finite = std::isfinite(x) && std::isfinite(y) && std::isfinite(w) && std::isfinite(h);
        if (!finite || x < 0 || y < 0 || w <= 0 || h <= 0 || x + w > 1 || y + h > 1 || hh->sdk.hasRoi())
            return -104;
        hh->sdk.SetROI(x, y, w, h);
        return 0;
    });
}

int32_t HS_DoPredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                     int32_t stride, int32_t orientation, int64_t request, vision::HSHandResult* result,
                     int32_t delay) {
    return vorpa::guardedCall("HS_DoPredict", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h) return -108;
        h->lastRequest = 0;
        if (!pixels || !result) return -111;
        if (width < 1 || height < 1 || stride < 1) return -104;
        // The converters take the four packed formats only.
        if (format < 0 || format > 3) return -110;
        const int64_t row = int64_t{width} * (format <= 1 ? 4 : 3);
        if (stride < row) return -104;
        vorpa::InputParameter p;
        p.height = height;
        p.width = width;
        p.row_length = static_cast<int32_t>(static_cast<unsigned>(stride) / 4);
        p.pixel_format = static_cast<PixelFormatType>(format);
        p.orientation = static_cast<ScreenOrient>(orientation);
        p.stride_bytes = stride;
        h->delay = delay;
        const uint64_t req = static_cast<uint64_t>(request);
        const uint64_t loaded = h->sdk.loaded();
        using namespace vorpa::hand;
        if (req & kHandKeyPoint3d) {
            const char* missing = !(loaded & kHandKeyPoint3d) ? "HAND_MODEL_KEY_POINT_3D"
                                  : !(loaded & kHandLeftRight) ? "HAND_MODEL_LEFTRIGHT"
                                  : !(loaded & kHandKeyPoint)  ? "HAND_MODEL_KEYPOINT"
                                                               : nullptr;
            if (missing) {
                vorpa::VorpaLog("request HAND_MODEL_KEY_POINT_3D, but not init %s.\n", missing);
                return -112;
            }
        }
        if (req & kHandRing) {
            const char* clash = (req & kHandKeyPoint)     ? "HAND_MODEL_KEY_POINT"
                                : (req & kHandKeyPoint3d) ? "HAND_MODEL_KEY_POINT_3D"
                                : (req & kHandSegment)    ? "HAND_MODEL_SEGMENT"
                                                          : nullptr;
            if (clash) {
                vorpa::VorpaLog("request HAND_MODEL_RING, do not request %s.\n", clash);
                return -107;
            }
        }
        if (!(req & kHandRing) && !h->combined.empty()) {
            // The ring is off now: its delayed masks and the last ring mask go.
            for (auto& q : h->queues) q.clear();
            h->combined.release();
            h->sdk.ClearRingResult();
        }
        const int rc = h->sdk.Tracking(static_cast<const unsigned char*>(pixels), p, req);
        if (rc != 0) return rc;
        h->frameWidth = width;
        h->frameHeight = height;
        if (((req & kHandGesture) && !(loaded & kHandGesture)) || ((req & kHandKeyPoint) && !(loaded & kHandKeyPoint)))
            return -112;
        h->lastRequest = req;

        HandSDK& s = h->sdk;
        const auto& slots = s.slots();
        const int n = std::min<int>(s.maxHands(), static_cast<int>(slots.size()));
        s.punching_recognizer(1.15f, 11, 0.6f);
        for (int i = 0; i < n; ++i)
            h->seqAction[i] = slots[static_cast<size_t>(i)].tracked && slots[static_cast<size_t>(i)].punchFlags[11];
        s.punching_recognizer(1.15f, 5, 0.2f);
        for (int i = 0; i < n; ++i)
            if (slots[static_cast<size_t>(i)].tracked && slots[static_cast<size_t>(i)].punchFlags[5])
                h->seqAction[i] = 4;
        if (req & kHandGesture) {
            s.clapping_recognizer();
            for (int i = 0; i < n; ++i) {
                const HandSlot& slot = slots[static_cast<size_t>(i)];
                if (!slot.tracked)
                    h->seqAction[i] = 0;
                else if (slot.clap)
                    h->seqAction[i] = 2;
            }
        }

        for (auto& e : result->p_hands) vorpa::hand::ClearRecord(e);
        int filled = 0;
        const bool points = req & (kHandKeyPoint | kHandRing);
        const bool masks = req & (kHandSegment | kHandRing);
        for (int i = 0; i < n && filled < vision::HS_MAX_HAND_NUM; ++i) {
            const HandSlot& slot = slots[static_cast<size_t>(i)];
            if (!slot.tracked) continue;
            vision::HSHandInfo& e = result->p_hands[filled];
            e.id = slot.id;
            e.rect = {static_cast<int32_t>(slot.box.x), static_cast<int32_t>(slot.box.y),
                      static_cast<int32_t>(slot.box.x + slot.box.width),
                      static_cast<int32_t>(slot.box.y + slot.box.height)};
            e.score = slot.score;
            e.action = (req & kHandGesture) ? static_cast<uint32_t>(slot.gesture) : 99u;
            e.seq_action = static_cast<uint32_t>(h->seqAction[i]);
            if (points && slot.keyPoints.size() >= static_cast<size_t>(vision::HS_KEY_POINT_NUM)) {
                for (int k = 0; k < vision::HS_KEY_POINT_NUM; ++k)
                    e.key_points[k] = {slot.keyPoints[static_cast<size_t>(k)].x,
                                       slot.keyPoints[static_cast<size_t>(k)].y, 1};
                e.rot_angle = slot.angle;
            }
            if (masks && !slot.mask.empty() && slot.mask.isContinuous()) {
                e.segment_data = slot.mask.data;
                e.segment_width = slot.mask.cols;
                e.segment_height = slot.mask.rows;
            }
            ++filled;
        }
        result->hand_count = filled;
        if (delay > 0 && filled > 0) {
            vorpa::hand::TwoHandStage(*h, *result, req, width, height, orientation);
        } else if (delay > 0 && (req & kHandGesture) && s.actionSmooth && s.doubleGesture) {
            h->smoothers[0].init();
            h->smoothers[1].init();
        }
        if (req & kHandRing)
            for (int m = 0; m < vision::HS_MAX_HAND_NUM; ++m) {
                auto& list = h->ringKeyPoints[m];
                list.clear();
                if (m < filled)
                    for (const auto& kp : result->p_hands[m].key_points) list.emplace_back(kp.x, kp.y);
            }
        return 0;
    });
}

int32_t HS_GetHandResultExtra(void* handle, vision::HSHandExtraResult* extra) {
    return vorpa::guardedCall("HS_GetHandResultExtra", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h || !extra) return -108;
        std::memset(extra, 0, sizeof *extra);
        using namespace vorpa::hand;
        const auto& slots = h->sdk.slots();
        const int n = std::min<int>(h->sdk.maxHands(), static_cast<int>(slots.size()));
        int filled = 0;
        for (int i = 0; i < n && filled < vision::HS_MAX_HAND_NUM; ++i) {
            const HandSlot& slot = slots[static_cast<size_t>(i)];
            if (!slot.tracked) continue;
            vision::HSHandExtraInfo& e = extra->hands[filled++];
            e.index = i;
            if (h->lastRequest & (kHandKeyPoint | kHandRing)) {
                e.left_prob = (h->lastRequest & kHandRing) ? 1.0f - slot.leftProbability : slot.leftProbability;
                e.hand_scale = slot.handScale;
            } else {
                e.left_prob = 0.0f;
                e.hand_scale = 1.0f;
            }
            if ((h->lastRequest & kHandKeyPoint3d) && slot.keyPoints3d.size() >= 21)
                for (int k = 0; k < vision::HS_KEY_POINT_3D_NUM; ++k) {
                    const auto& t = slot.keyPoints3d[static_cast<size_t>(k)];
                    if (t.size() < 3) continue;
                    e.key_points_3d[k] = {t[0], t[1], t[2], 1};
                }
        }
        extra->hand_count = filled;
        return 0;
    });
}

vision::HSRingResult* HS_MallocResultForRingMemory(void* handle, int32_t height, int32_t width) {
    if (!handle || height < 1 || width < 1) return nullptr;
    auto* r = static_cast<vision::HSRingResult*>(std::calloc(1, sizeof(vision::HSRingResult)));
    if (!r) return nullptr;
    int mw = 0, mh = 0;
    HandSDK::GetRingMaskSize(width, height, 0, mw, mh);
    void* mask = std::malloc(static_cast<size_t>(mw) * static_cast<size_t>(mh));
    if (!mask) {
        std::free(r);
        return nullptr;
    }
    r->mask = static_cast<uint8_t*>(mask);
    r->mask_width = mw;
    r->mask_height = mh;
    return r;
}

int32_t HS_FreeResultForRingMemory(void*, vision::HSRingResult* memory) {
    if (!memory) return 0;
    std::free(memory->mask);
    std::free(memory);
    return 0;
}

int32_t HS_GetHandResultForRing(void* handle, vision::HSRingResult* memory) {
    return vorpa::guardedCall("HS_GetHandResultForRing", [&]() -> int32_t {
        HandHandle* h = Of(handle);
        if (!h) return -108;
        if (!memory || !memory->mask) return -111;
        if (memory->mask_width <= 0 || memory->mask_height <= 0) return -104;
        using namespace vorpa::hand;
        for (auto& r : memory->rings) r.index = 0;
        HandSDK& s = h->sdk;
        const auto& slots = s.slots();
        const int n = std::min<int>(s.maxHands(), static_cast<int>(slots.size()));
        if (!(h->lastRequest & kHandRing)) {
            for (int i = 0; i < n && i < vision::HS_MAX_HAND_NUM; ++i) {
                memory->rings[i].ring_render_mode = 0;
                std::memset(memory->rings[i].ring_rt_trans, 0, sizeof memory->rings[i].ring_rt_trans);
            }
            memory->ring_count = 0;
            return 0;
        }
        int mw = 0, mh = 0;
        HandSDK::GetRingMaskSize(h->frameWidth, h->frameHeight, 0, mw, mh);
        h->combined = cv::Mat::zeros(mh, mw, CV_8UC1);
        int count = 0;
        for (int i = 0; i < n && count < vision::HS_MAX_HAND_NUM; ++i) {
            const HandSlot& slot = slots[static_cast<size_t>(i)];
            if (!slot.tracked) continue;
            vision::HSRingInfo& ring = memory->rings[count];
            ring.index = i;
            if (!slot.mask.empty() && slot.mask.size() == h->combined.size()) {
                std::deque<cv::Mat>& q = h->queues[i];
                if (h->delay <= 0) {
                    cv::bitwise_or(h->combined, slot.mask, h->combined);
                    q.clear();
                } else {
                    // The mask of `delay` frames back, to match the delayed points.
                    const size_t cap = static_cast<size_t>(h->delay) + 1;
                    if (q.size() > cap || (!q.empty() && q.front().size() != h->combined.size())) q.clear();
                    if (q.size() == cap) q.pop_front();
                    q.push_back(slot.mask.clone());
                    cv::bitwise_or(h->combined, q.front(), h->combined);
                }
            }
            float mean = 0.0f;
            if (slot.keyPointScores.size() >= 22) {
                for (int k : {5, 6, 9, 10, 13, 14, 17, 18}) mean += slot.keyPointScores[static_cast<size_t>(k)];
                mean /= 8.0f;
            }
            int mode = 0;
            RingInfoParsing(slot.ring, s.ringPosition, slot.leftProbability, h->ringKeyPoints[count], mean,
                            slot.ringScale, ring.ring_rt_trans, mode, h->combined, h->frameWidth, h->frameHeight);
            ring.ring_render_mode = mode;
            ++count;
        }
        if (count > 0) {
            cv::Mat inverted;
            cv::bitwise_not(h->combined, inverted);
            cv::Mat out(memory->mask_height, memory->mask_width, CV_8UC1, memory->mask);
            if (inverted.size() == out.size())
                inverted.copyTo(out);
            else
                cv::resize(inverted, out, out.size(), 0, 0, cv::INTER_NEAREST);
        }
        memory->ring_count = count;
        return 0;
    });
}

}  // extern "C"
