#include "vision/modules/hand/src/HandSDK.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <limits>
#include <map>
#include <new>

#include "inference/core/Thrustor.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/RegionUtils.h"

namespace vorpa {
namespace hand {

namespace {

constexpr int kMaxSlots = 5;
constexpr int kGestureClasses = 48;
constexpr size_t kHistoryLength = 10;
constexpr float kLowestFloat = std::numeric_limits<float>::lowest();

bool InUnit(float v) { return v >= 0.0f && v <= 1.0f; }

}  // namespace

int HandDetector::Init() {
    const int rc = DetectorTorch::Init({16, 32, 64}, {8, 16, 32}, {8, 16, 32}, {{1.0f, 1.4142f}, {1.0f, 1.4142f},
                                       {1.0f, 1.4142f, 1.732f, 2.236f}},
                                       {{1.0f}, {0.5f, 1.0f, 2.0f}, {0.333f, 0.5f, 1.0f, 2.0f, 3.0f}}, 1000, 300,
                                       0.2f, 0.75f, 8, private_utils::ssd::kMaxSide, 0.5f);
    if (rc == 0) m_initialised = true;
    return rc;
}

HandSDK::HandSDK() { set_naruto_gesture(false); }

HandSDK::~HandSDK() = default;

std::unique_ptr<Alignment> HandSDK::NewTracker() const {
    auto t = std::make_unique<Alignment>(m_boxNet.get(), m_gestureNet.get(), m_kpNet.get(), m_segNet.get(),
                                         m_kp3dNet.get(), m_lrNet.get(), m_ringBackbone.get(), m_ringRegressor.get());
    t->SetAllowedGestures(m_allowed);
    t->init();
    return t;
}

void HandSDK::ResetSlot(HandSlot& slot, bool withTracker) {
    slot.tracked = false;
    if (withTracker) slot.tracker = NewTracker();
    slot.punchHistory.assign(kGestureClasses, -1.0f);
    slot.punchFlags.assign(kGestureClasses, false);
    slot.clap = false;
    slot.fistLatch = false;
    slot.leftProbability = -1.0f;
    slot.ring.assign(96, kLowestFloat);
}

int HandSDK::init(unsigned) {
    m_loaded = 0;
    m_maxHands = std::min(m_maxHands, 2);
    actionSmooth = 1;
    keepOtherHand = true;
    m_boxNet.reset();
    m_boxLightNet.reset();
    m_gestureNet.reset();
    m_kpNet.reset();
    m_segNet.reset();
    m_lrNet.reset();
    m_slots.clear();
    m_slots.resize(static_cast<size_t>(m_maxHands));
    m_rects.assign(static_cast<size_t>(m_maxHands), cv::Rect());
    for (HandSlot& s : m_slots) ResetSlot(s, true);
    cropScale = 1.6f;
    set_naruto_gesture(false);
    return 0;
}

void HandSDK::SetMaxDetectNum(int n) {
    if (n < 1) return;
    n = std::min(n, kMaxSlots);
    const int old = m_maxHands;
    for (int i = n; i < old && i < static_cast<int>(m_slots.size()); ++i) {
        HandSlot& s = m_slots[static_cast<size_t>(i)];
        if (!s.tracker) continue;
        s.tracker->release();
        s.tracker.reset();
        s.tracked = false;
        s.punchHistory.assign(kGestureClasses, -1.0f);
        s.punchFlags.assign(kGestureClasses, false);
        s.clap = false;
        // No other tracker may paint a hand that is gone.
        m_rects[static_cast<size_t>(i)] = cv::Rect();
    }
    if (static_cast<int>(m_slots.size()) < n) {
        m_slots.resize(static_cast<size_t>(n));
        m_rects.resize(static_cast<size_t>(n));
    }
    for (int i = old; i < n; ++i) {
        HandSlot& s = m_slots[static_cast<size_t>(i)];
        ResetSlot(s, true);
        m_rects[static_cast<size_t>(i)] = cv::Rect();
    }
    m_maxHands = n;
}

void HandSDK::set_naruto_gesture(bool on) {
    m_allowed.clear();
    for (int c = 0; c <= 46; ++c)
        if (on || c < 34 || c > 44) m_allowed.insert(c);
    m_allowed.insert(47);
}

void HandSDK::ShareNetworks() {
    for (HandSlot& s : m_slots) {
        if (!s.tracker) continue;
        brevalto::Thrustor* box = (s.light && m_boxLightNet) ? m_boxLightNet.get() : m_boxNet.get();
        s.tracker->SetNetworks(box, m_gestureNet.get(), m_kpNet.get(), m_segNet.get(), m_kp3dNet.get(), m_lrNet.get(),
                               m_ringBackbone.get(), m_ringRegressor.get());
        s.tracker->SetAllowedGestures(m_allowed);
    }
}

int HandSDK::BuildNet(const char* buf, int len, const std::string& keyRow, const std::string& entry,
                      const std::vector<std::string>& outputs, std::unique_ptr<brevalto::Thrustor>& net,
                      const char* openFails, const char* missing) {
    if (!buf || len <= 0) return -3;
    package::ModelPackage pkg(package::packageKey(keyRow));
    if (pkg.InitFromBuf(buf, len) != 0) {
        VorpaLog("%s", openFails);
        return -5;
    }
    std::map<std::string, std::string> files;
    if (pkg.Extract(entry, files) != 0) return -5;
    const auto config = files.find("config"), weight = files.find("weight");
    if (config == files.end() || weight == files.end()) {
        VorpaLog("%s", missing);
        return -5;
    }
    // Built aside: a failed build leaves the network that was there.
    std::unique_ptr<brevalto::Thrustor> fresh(new (std::nothrow) brevalto::Thrustor());
    if (!fresh) return -14;
    if (fresh->CreateNet(config->second.c_str(), reinterpret_cast<const signed char*>(weight->second.data()),
                         static_cast<int64_t>(weight->second.size()), outputs) != 0)
        return -5;
    net = std::move(fresh);
    return 0;
}

int HandSDK::InitDetectModelFromBuf(const char* buf, int len) {
    if (m_loaded & kHandDetect) return 0;
    if (!buf || len <= 0) return -104;
    if (!m_detector) {
        m_detector.reset(new (std::nothrow) HandDetector());
        if (!m_detector) return -14;
    }
    if (!m_detector->initialised() && m_detector->Init() != 0) {
        VorpaLog("load hand detection model failed!");
        return -5;
    }
    m_detector->SetMaxSideLen(352);
    package::ModelPackage pkg(package::packageKey("hand.detect"));
    if (pkg.InitFromBuf(buf, len) != 0) {
        VorpaLog("InitModel fails\n");
        return -5;
    }
    std::map<std::string, std::string> files;
    if (pkg.Extract("hand_det", files) != 0) return -5;
    if (!files.count("config") || !files.count("weight")) {
        VorpaLog("Model your provide don't contain config or weight\n");
        return -5;
    }
    std::vector<std::string> boxes{"regression_headers.0.3", "regression_headers.1.3", "regression_headers.2.3"};
    std::vector<std::string> classes{"classification_headers.0.3", "classification_headers.1.3",
                                     "classification_headers.2.3"};
    const std::string& w = files["weight"];
    if (m_detector->InitModel(files["config"], w.data(), static_cast<int>(w.size()), boxes, classes) != 0) return -5;
    m_loaded |= kHandDetect;
    return 0;
}

int HandSDK::InitBoxRegModelFromBuf(const char* buf, int len) {
    if (m_boxNet && m_boxLightNet) {
        m_loaded |= kHandBoxReg;
        return 0;
    }
    const std::vector<std::string> outputs{"fc_reg", "fc_classify"};
    const char* open = "InitModel fails\n";
    const char* missing = "Model your provide don't contain config or weight\n";
    std::unique_ptr<brevalto::Thrustor> normal, light;
    int rc = BuildNet(buf, len, "hand.box_reg", "hand_box_reg", outputs, normal, open, missing);
    if (rc == -3) return -104;
    if (rc != 0) return rc;
    rc = BuildNet(buf, len, "hand.box_reg", "hand_box_reg_128", outputs, light, open, missing);
    if (rc != 0) return rc;
    m_boxNet = std::move(normal);
    m_boxLightNet = std::move(light);
    ShareNetworks();
    m_loaded |= kHandBoxReg;
    return 0;
}

int HandSDK::InitGestureModelFromBuf(const char* buf, int len) {
    if (!m_gestureNet) {
        const int rc = BuildNet(buf, len, "hand.gesture", "hand_gesture", {"prob"}, m_gestureNet, "InitModel fails\n",
                                "Model your provide don't contain config or weight\n");
        if (rc != 0) return rc == -3 ? -104 : rc;
    }
    ShareNetworks();
    m_loaded |= kHandGesture;
    return 0;
}

int HandSDK::InitKeyPointModelFromBuf(const char* buf, int len) {
    if (!m_kpNet) {
        const int rc = BuildNet(buf, len, "hand.keypoint", "hand_kp", {"encode"}, m_kpNet, "InitModel fails\n",
                                "Model your provide don't contain config or weight\n");
        if (rc != 0) return rc == -3 ? -104 : rc;
    }
    ShareNetworks();
    if (InUnit(smoothKeyPoints))
        for (HandSlot& s : m_slots)
            if (s.tracker) s.tracker->SetKeyPointSmoothing(smoothKeyPoints);
    m_loaded |= kHandKeyPoint;
    return 0;
}

int HandSDK::InitSegmentModelFromBuf(const char* buf, int len) {
    if (!m_segNet) {
        const int rc = BuildNet(buf, len, "hand.segment", "hand_seg", {"up2"}, m_segNet, "InitModel fails\n",
                                "Model your provide don't contain config or weight\n");
        if (rc != 0) return rc == -3 ? -104 : rc;
    }
    ShareNetworks();
    m_loaded |= kHandSegment;
    return 0;
}

int HandSDK::InitKeyPoint3dModelFromBuf(const char* buf, int len) {
    if (!buf) return -3;
    if (!m_kp3dNet) {
        const int rc = BuildNet(buf, len, "hand.kp3d", "net0", {}, m_kp3dNet, "InitKeyPoint3dModelFromBuf fails\n",
                                "Model your provide not contain config or weight\n");
        if (rc != 0) return rc;
    }
    ShareNetworks();
    if (InUnit(smooth3d))
        for (HandSlot& s : m_slots)
            if (s.tracker) s.tracker->Set3dSmoothing(smooth3d);
    m_loaded |= kHandKeyPoint3d;
    return 0;
}

int HandSDK::InitLeftRightModelFromBuf(const char* buf, int len) {
    if (!buf) return -3;
    const int rc = BuildNet(buf, len, "hand.lr_ring", "net0", {"1478"}, m_lrNet, "InitLeftRightModelFromBuf fails\n",
                            "Model your provide not contain config or weight");
    if (rc != 0) return rc;
    ShareNetworks();
    m_loaded |= kHandLeftRight;
    return 0;
}

namespace {

// Reads a whole model file and hands it to one buffer loader.
int LoadFile(HandSDK& sdk, const char* path, int (HandSDK::*fromBuf)(const char*, int), bool* readFailed = nullptr) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!path || ReadFileToBuf(path, &buf, len) != 0) {
        VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
        if (readFailed) *readFailed = true;
        return -5;
    }
    const int rc = (sdk.*fromBuf)(reinterpret_cast<const char*>(buf), len);
    std::free(buf);
    return rc;
}

}  // namespace

int HandSDK::InitDetectModel(const char* path) { return LoadFile(*this, path, &HandSDK::InitDetectModelFromBuf); }
int HandSDK::InitBoxRegModel(const char* path) { return LoadFile(*this, path, &HandSDK::InitBoxRegModelFromBuf); }
int HandSDK::InitGestureModel(const char* path) { return LoadFile(*this, path, &HandSDK::InitGestureModelFromBuf); }
int HandSDK::InitKeyPointModel(const char* path) { return LoadFile(*this, path, &HandSDK::InitKeyPointModelFromBuf); }
int HandSDK::InitSegmentModel(const char* path) { return LoadFile(*this, path, &HandSDK::InitSegmentModelFromBuf); }
int HandSDK::InitKeyPoint3dModel(const char* path) {
    return LoadFile(*this, path, &HandSDK::InitKeyPoint3dModelFromBuf);
}
int HandSDK::InitLeftRightModel(const char* path) {
    return LoadFile(*this, path, &HandSDK::InitLeftRightModelFromBuf);
}

int HandSDK::InitRingModel(const char* path) {
    // The ring bit is set only once both ring networks are built.
    if (m_loaded & kHandRing) return 0;
    bool readFailed = false;
    const int rc = LoadFile(*this, path, &HandSDK::InitRingModelFromBuf, &readFailed);
    if (rc == 0 || readFailed) return rc;
    VorpaLog("Fails load model from buf");
    return -5;
}

int HandSDK::InitRingModelFromBuf(const char* buf, int len) {
    std::unique_ptr<brevalto::Thrustor> backbone, regressor;
    int rc = BuildNet(buf, len, "hand.lr_ring", "hand_backbone", {"hm", "seg", "feat"}, backbone, "InitModel fails\n",
                      "Model your provide don't contain config or weight\n");
    if (rc != 0) return rc == -3 ? -104 : rc;
    rc = BuildNet(buf, len, "hand.lr_ring", "hand_regressor", {"regressor.trunk.fc_blocks.regressor_fc_2"}, regressor,
                  "InitModel fails\n", "Model your provide don't contain config or weight\n");
    if (rc != 0) return rc;
    m_ringBackbone = std::move(backbone);
    m_ringRegressor = std::move(regressor);
    ShareNetworks();
    m_loaded |= kHandRing;
    return 0;
}

bool HandSDK::is_detect(int trackedCount, int interval) const {
    const int c = m_frame;
    const bool rule = interval == 0 ? c == 0 : interval == -1 ? true : (interval > 0 && c % interval == 0);
    if (m_maxHands == 1) return trackedCount == 0 && rule;
    if (trackedCount == 0) return rule;
    if (trackedCount == 1) {
        // A hand filling most of the picture leaves no room for a second.
        for (int i = 0; i < m_maxHands && i < static_cast<int>(m_slots.size()); ++i) {
            const HandSlot& s = m_slots[static_cast<size_t>(i)];
            if (!s.tracked || !s.tracker) continue;
            if (s.box.width > 0.7f * s.tracker->FrameWidth() || s.box.height > 0.7f * s.tracker->FrameHeight())
                return false;
        }
        return rule;
    }
    return false;
}

void HandSDK::SetROI(float x, float y, float w, float h) {
    m_roi[0] = x, m_roi[1] = y, m_roi[2] = w, m_roi[3] = h;
    m_hasRoi = true;
}

void HandSDK::GetRingMaskSize(int width, int height, int, int& outWidth, int& outHeight) {
    const int64_t limit = 640;
    if (width <= 0 || height <= 0) {
        outWidth = outHeight = 0;
        return;
    }
    if (width < height) {
        outHeight = static_cast<int>(std::min<int64_t>(height, limit));
        outWidth = static_cast<int>(int64_t{outHeight} * width / height);
    } else {
        outWidth = static_cast<int>(std::min<int64_t>(width, limit));
        outHeight = static_cast<int>(int64_t{outWidth} * height / width);
    }
}

void HandSDK::ClearRingResult() {
    for (HandSlot& s : m_slots) s.mask.release();
}

void HandSDK::Lose(HandSlot& slot, size_t index) {
    if (slot.tracker) {
        std::fill(slot.tracker->ClassListA().begin(), slot.tracker->ClassListA().end(), 0.0f);
        std::fill(slot.tracker->ClassListB().begin(), slot.tracker->ClassListB().end(), 0.0f);
    }
    m_rects[index] = cv::Rect();
    slot.tracked = false;
    slot.leftProbability = -1.0f;
    slot.handScale = -1.0f;
    slot.ringScale = -1.0f;
    slot.history.clear();
}

int HandSDK::PerHand(HandSlot& slot, const cv::Mat& image, const InputParameter& param, uint64_t request) {
    Alignment& t = *slot.tracker;
    if ((request & kHandGesture) && m_gestureNet) {
        t.SetAllowedGestures(m_allowed);
        t.GetClsResult(image, slot.rect, param, slot.gesture, slot.history, clsSmoothFactor);
        while (slot.history.size() > kHistoryLength) slot.history.erase(slot.history.begin());
    }
    if ((request & kHandKeyPoint) && m_kpNet) {
        if (InUnit(smoothKeyPoints)) t.SetKeyPointSmoothing(smoothKeyPoints);
        t.GetKpResult(image, slot.rect, param, slot.keyPoints, slot.leftProbability, slot.keyPointScores);
        t.GetHandScaleFromKpts(slot.keyPoints, slot.handScale);
        slot.angle = t.GetHandAngle();
    }
    if ((request & kHandKeyPoint3d) && m_kp3dNet) {
        if (InUnit(smooth3d)) t.Set3dSmoothing(smooth3d);
        const int rc = t.GetHand3dResult(slot.keyPoints, slot.rect, image, slot.keyPoints3d, slot.leftProbability);
        if (rc != 0) return rc;
    }
    if ((request & kHandSegment) && m_segNet) t.GetHandSegResult(image, slot.rect, param, slot.mask);
    if ((request & kHandRing) && m_ringBackbone && m_ringRegressor) {
        if (InUnit(smoothKeyPoints)) t.SetKeyPointSmoothing(smoothKeyPoints);
        int mw = 0, mh = 0;
        GetRingMaskSize(param.width, param.height, 0, mw, mh);
        t.GetRingResult(image, slot.rect, param, slot.keyPoints, slot.leftProbability, slot.keyPointScores, slot.ring,
                        {}, slot.mask, mh, mw);
        t.GetHandScaleFromKpts(slot.keyPoints, slot.handScale);
        t.GetRingScaleFromKpts(slot.keyPoints, slot.ringScale, ringPosition);
        slot.angle = t.GetHandAngle();
    }
    return 0;
}

void HandSDK::Track(HandSlot& slot, size_t index, const cv::Mat&, const InputParameter&) {
    slot.box = cv::Rect2f(static_cast<float>(slot.rect.x), static_cast<float>(slot.rect.y),
                          static_cast<float>(slot.rect.width), static_cast<float>(slot.rect.height));
    m_rects[index] = slot.rect;
    slot.score = slot.out.score;
    slot.tracked = true;
    m_trackedBoxes.push_back(slot.box);
}

int HandSDK::Tracking(const unsigned char* pixels, const InputParameter& param, uint64_t request) {
    if (!m_detector) {
        VorpaLog("vorpa HandSDK Tracking error, hand_detector_ is nullptr \n");
        return -1;
    }
    if (!(m_loaded & kHandDetect) || !(m_loaded & kHandBoxReg)) return -1;
    if (param.pixel_format > kPixelFormat_RGB888) return -110;
    ++m_frame;
    if (!GetOriginImage(pixels, param, m_origin)) return -104;

    cv::Mat image = m_origin;
    cv::Rect roi;
    if (m_hasRoi) {
        const int W = m_origin.cols, H = m_origin.rows;
        const int x0 = static_cast<int>(m_roi[0] * W), y0 = static_cast<int>(m_roi[1] * H);
        const int x1 = static_cast<int>((m_roi[0] + m_roi[2]) * W), y1 = static_cast<int>((m_roi[1] + m_roi[3]) * H);
        if (!(x1 > x0 && x0 >= 0 && y1 > y0 && y0 >= 0 && x1 <= W && y1 <= H)) {
            VorpaLog("invalid roi (%.2f,%.2f,%.2f,%.2f) \n", m_roi[0], m_roi[1], m_roi[0] + m_roi[2],
                     m_roi[1] + m_roi[3]);
            return -104;
        }
        // Grey outside the region, on our own copy: the caller's frame is
        // read by others too.
        roi = cv::Rect(x0, y0, x1 - x0, y1 - y0);
        m_work.create(m_origin.size(), m_origin.type());
        m_work.setTo(cv::Scalar::all(128));
        m_origin(roi).copyTo(m_work(roi));
        image = m_work;
    }

    m_trackedBoxes.clear();
    int tracked = 0;
    for (int i = 0; i < m_maxHands && i < static_cast<int>(m_slots.size()); ++i) {
        HandSlot& slot = m_slots[static_cast<size_t>(i)];
        if (!slot.tracked || !slot.tracker) continue;
        const bool measuring = m_frame < autoTestFrames;
        const auto start = std::chrono::steady_clock::now();
        const int rc = slot.tracker->Tracking(image, m_rects, i, param, cropScale, keepOtherHand, slot.out);
        const auto ms =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        slot.light = lowPower || (autoMode && measuring && ms > autoTimeThresholdMs);
        const bool light = slot.light && m_boxLightNet;
        slot.tracker->SetBoxRegression(light ? m_boxLightNet.get() : m_boxNet.get(), light ? 128 : 160,
                                       light ? 128 : 160);
        m_detectorSide = slot.light ? 224 : 352;
        if (rc != 0) {
            Lose(slot, static_cast<size_t>(i));
            continue;
        }
        cv::Rect next;
        Alignment::GetTrackingBBox(cv::Rect(slot.out.x, slot.out.y, slot.out.width, slot.out.height), slot.rect, next);
        if (next.width == 0 || next.height == 0) {
            Lose(slot, static_cast<size_t>(i));
            continue;
        }
        slot.rect = next;
        const int rc3d = PerHand(slot, image, param, request);
        if (rc3d != 0) return rc3d;
        Track(slot, static_cast<size_t>(i), image, param);
        ++tracked;
    }

    if (tracked < m_maxHands && is_detect(tracked, detectInterval)) {
        ++m_detections;
        ConvertRotatedBGRImage(m_hasRoi ? image(roi) : image, param, m_bgr);
        m_detector->SetMaxSideLen(m_detectorSide);
        m_detBoxes.clear();
        m_detScores.clear();
        std::vector<cv::Rect2f> raw;
        if (!m_bgr.empty() && m_detector->Detect(m_bgr, raw, m_detScores) == 0) {
            for (const cv::Rect2f& b : raw) {
                cv::Rect2f m;
                Alignment::TransBbox(b, m_bgr.cols, m_bgr.rows, m, param.orientation);
                if (m_hasRoi) m.x += roi.x, m.y += roi.y;
                m_detBoxes.push_back(m);
            }
        }
        ListMaxLikehoodRegions(m_trackedBoxes, m_detBoxes, m_maxHands, m_matches);
        const int W = image.cols, H = image.rows;
        for (int l = 0; l < static_cast<int>(m_detBoxes.size()) && l < m_maxHands; ++l) {
            if (std::find(m_matches.begin(), m_matches.end(), l) != m_matches.end()) continue;
            int free = -1;
            for (int i = 0; i < m_maxHands && i < static_cast<int>(m_slots.size()); ++i)
                if (!m_slots[static_cast<size_t>(i)].tracked && m_slots[static_cast<size_t>(i)].tracker) {
                    free = i;
                    break;
                }
            if (free < 0) continue;
            HandSlot& slot = m_slots[static_cast<size_t>(free)];
            const cv::Rect2f& d = m_detBoxes[static_cast<size_t>(l)];
            const int x = std::max(static_cast<int>(d.x), 0), y = std::max(static_cast<int>(d.y), 0);
            m_rects[static_cast<size_t>(free)] =
                cv::Rect(x, y, std::min(static_cast<int>(d.width), W - x), std::min(static_cast<int>(d.height), H - y));
            if (slot.tracker->Tracking(image, m_rects, free, param, cropScale, keepOtherHand, slot.out) != 0) {
                // Nothing there after all: the slot stays free and unpainted.
                m_rects[static_cast<size_t>(free)] = cv::Rect();
                continue;
            }
            slot.rect = cv::Rect(slot.out.x, slot.out.y, slot.out.width, slot.out.height);
            slot.id = m_nextId++;
            const int rc3d = PerHand(slot, image, param, request);
            if (rc3d != 0) return rc3d;
            Track(slot, static_cast<size_t>(free), image, param);
            ++tracked;
        }
    }

    DropDuplicateTracks();
    return 0;
}

void HandSDK::DropDuplicateTracks() {
    for (int j = 0; j < m_maxHands && j < static_cast<int>(m_slots.size()); ++j) {
        if (!m_slots[static_cast<size_t>(j)].tracked) continue;
        for (int k = j + 1; k < m_maxHands && k < static_cast<int>(m_slots.size()); ++k) {
            HandSlot& b = m_slots[static_cast<size_t>(k)];
            if (!b.tracked) continue;
            const cv::Rect& ra = m_slots[static_cast<size_t>(j)].rect;
            if (GetRegionIOU(cv::Rect2f(ra), cv::Rect2f(b.rect)) > 0.5f) b.tracked = false;
        }
    }
}

void HandSDK::punching_recognizer(float ratio, int c, float sizeFactor) {
    if (c < 0 || c >= kGestureClasses) return;
    for (int i = 0; i < m_maxHands && i < static_cast<int>(m_slots.size()); ++i) {
        HandSlot& s = m_slots[static_cast<size_t>(i)];
        if (s.punchHistory.size() < kGestureClasses) s.punchHistory.resize(kGestureClasses, -1.0f);
        if (s.punchFlags.size() < kGestureClasses) s.punchFlags.resize(kGestureClasses, false);
        if (!s.tracked || !s.tracker) {
            s.punchFlags[c] = false;
            s.fistLatch = false;
            s.punchHistory[c] = -1.0f;
            continue;
        }
        const int g = s.gesture;
        if (g == c) {
            const float h = s.box.height, old = s.punchHistory[c];
            s.punchFlags[c] = old > 0 ? h / old > ratio : false;
            s.punchHistory[c] = h;
        } else {
            s.punchFlags[c] = false;
            s.punchHistory[c] = -1.0f;
        }
        if (c == 11) {
            // A fist filling much of the picture counts as a punch once.
            const float W = static_cast<float>(s.tracker->FrameWidth()), H = static_cast<float>(s.tracker->FrameHeight());
            const bool big = (s.box.width > sizeFactor * W || s.box.height > sizeFactor * H) && (g == 19 || g == 11);
            if (big) {
                if (!s.fistLatch) {
                    s.punchFlags[11] = true;
                    s.fistLatch = true;
                }
            } else {
                s.fistLatch = false;
                s.punchFlags[11] = false;
            }
        }
    }
}

void HandSDK::clapping_recognizer() {
    const auto clap = [](int g) { return g == 9 || g == 31; };
    for (int i = 0; i < m_maxHands && i < static_cast<int>(m_slots.size()); ++i) {
        HandSlot& s = m_slots[static_cast<size_t>(i)];
        const auto& h = s.history;
        if (!s.tracked || h.empty())
            s.clap = false;
        else if (h.size() == 1)
            s.clap = clap(h[0]);
        else
            s.clap = clap(h.back()) && !clap(h[h.size() - 2]);
    }
}

}  // namespace hand
}  // namespace vorpa
