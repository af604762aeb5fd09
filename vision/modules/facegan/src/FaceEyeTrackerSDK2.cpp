#include "vision/modules/facegan/src/FaceEyeTrackerSDK2.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/facegan/src/EyeCls.h"
#include "vision/modules/facegan/src/GanBlend.h"
#include "vision/modules/facegan/src/GanNet.h"

namespace vorpa {
namespace facegan {

namespace {

constexpr int kCrop = 128;
constexpr float kMargin = 0.3f;
constexpr float kMotionGate = 0.15f;

const int kLeftEye[8] = {52, 53, 72, 54, 55, 56, 73, 57};
const int kRightEye[8] = {61, 60, 75, 59, 58, 63, 76, 62};
const float kTemplate[8][2] = {{0.0909f, 0.4664f}, {0.3131f, 0.3274f}, {0.5771f, 0.3092f}, {0.8290f, 0.3881f},
                               {1.0000f, 0.5869f}, {0.7647f, 0.6480f}, {0.5223f, 0.6649f}, {0.2865f, 0.6091f}};

// Floor division, so negative face ids keep their two keys together.
int64_t FaceIdOf(int64_t key) { return key >> 1; }

// A rounded parameter within [lo, INT_MAX]; NaN gives lo.
int RoundedAtLeast(float value, int lo) {
    if (!(value == value)) return lo;
    const double r = std::round(double(value));
    if (r >= double(INT_MAX)) return INT_MAX;
    return std::max(lo, r <= double(INT_MIN) ? INT_MIN : static_cast<int>(r));
}

float Clamped01(float value) { return value > 0.0f ? std::min(value, 1.0f) : 0.0f; }

// A fresh network from a package entry; null network pointer when the
// entry is missing (the caller logs), else the new network and its result.
int LoadGan(package::ModelPackage& pack, const std::string& entry, const std::string& output,
            std::unique_ptr<GanNet>& net, const char* failure, const std::string& key) {
    std::map<std::string, std::string> model;
    if (pack.Extract(entry, model) != 0) return -5;
    if (!model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return -5;
    }
    net.reset(new GanNet());
    const std::string& w = model["weight"];
    if (net->InitModel(model["config"].c_str(), w.data(), int64_t(w.size()), key.c_str(), output) != 0) {
        VorpaLog("%s\n", failure);
        return -5;
    }
    return 0;
}

}  // namespace

bool IsLeftKind(int type) {
    return type == kLeftDouble || type == kLeftPlump || type == kLeftDoublePlump || type == kLeftClassify ||
           type == kLeftSingle;
}

cv::Rect BandOf(int type) {
    switch (type) {
        case kLeftDouble:
        case kRightDouble:
        case kLeftSingle:
        case kRightSingle: return cv::Rect(0, 16, kCrop, 64);
        case kLeftPlump:
        case kRightPlump: return cv::Rect(0, 64, kCrop, 64);
        case kLeftDoublePlump:
        case kRightDoublePlump: return cv::Rect(0, 16, kCrop, 112);
        default: return cv::Rect(0, 0, kCrop, kCrop);
    }
}

void TrackingObject2::activate(int objectType) {
    inUse = true;
    type = objectType;
    band = BandOf(objectType);
    hasPrev = false;
    score.Clear();
    second.Clear();
    classifyCount = frameCount = 0;
}

void TrackingObject2::deactivate() {
    hasPrev = inUse = false;
    score.Clear();
    second.Clear();
    classifyCount = frameCount = 0;
}

FaceEyeTrackerSDK2::FaceEyeTrackerSDK2() : m_key(package::packageKey("facegan")) {}

FaceEyeTrackerSDK2::~FaceEyeTrackerSDK2() { releaseLut(m_multiplyLut); }

int FaceEyeTrackerSDK2::initFromBuf(const char* buffer, int64_t length, unsigned long flags, int maxFaces) {
    m_maxFaces = std::min(10, std::max(1, maxFaces));
    m_tracking = true;
    m_doubleWeight = m_plumpWeight = 1.0f;
    m_period = 12;
    m_limit = 100000000;
    m_phase = 4;
    m_initialised = false;

    package::ModelPackage pack(m_key);
    if (!buffer || length <= 0 || length > INT32_MAX || pack.InitFromBuf(buffer, static_cast<int>(length)) != 0) {
        VorpaLog("InitModel fails\n");
        return -5;
    }
    std::string version;
    if (pack.GetVersion(version) == 0) VorpaLog("%s\n", version.c_str());

    if (flags & 0xC0) {
        if (const int rc = LoadGan(pack, "double2single", "903", m_single, "InitModel mDouble2SingleSDK failed.", m_key))
            return rc;
        m_ganLoaded = true;
    }
    if (flags & 0x03) {
        if (const int rc = LoadGan(pack, "single2double", "867", m_double, "InitModel mDoubleSDK failed.", m_key))
            return rc;
        m_ganLoaded = true;
    }
    if (flags & 0x30) {
        std::map<std::string, std::string> model;
        if (pack.Extract("eyeclass", model) != 0) return -5;
        if (!model.count("config") || !model.count("weight")) {
            VorpaLog("Model your provide not contain config or weight\n");
            return -5;
        }
        m_classifier.reset(new EyeCls());
        const std::string& w = model["weight"];
        if (m_classifier->InitModel(model["config"].c_str(), w.data(), int64_t(w.size()), m_key.c_str()) != 0) {
            VorpaLog("InitModel mEyeClsSDK failed.\n");
            return -5;
        }
    }
    if (flags & 0x0C) {
        // Packages may carry the plump network under its own name; those
        // made without it keep it in the single-to-double entry.
        std::map<std::string, std::string> probe;
        const std::string entry = pack.Extract("plump", probe) == 0 ? "plump" : "single2double";
        if (const int rc = LoadGan(pack, entry, "output", m_plump, "InitModel mPlumpSDK failed.", m_key)) return rc;
        m_ganLoaded = true;
    }

    m_tracked.clear();
    m_pool.clear();
    for (int i = 0; i < 2 * m_maxFaces; ++i) {
        std::unique_ptr<TrackingObject2> obj(new TrackingObject2());
        obj->result = cv::Mat::zeros(kCrop, kCrop, CV_8UC3);
        obj->prevResult = cv::Mat::zeros(kCrop, kCrop, CV_8UC3);
        obj->transform = cv::Mat::zeros(2, 3, CV_32F);
        m_pool.push_back(std::move(obj));
    }
    m_flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    m_grid.create(kCrop, kCrop, CV_32FC2);
    for (int y = 0; y < kCrop; ++y)
        for (int x = 0; x < kCrop; ++x) m_grid.at<cv::Vec2f>(y, x) = cv::Vec2f(float(x), float(y));
    m_crop = cv::Mat::zeros(kCrop, kCrop, CV_8UC4);
    m_grey.create(kCrop, kCrop, CV_8UC1);
    m_map.create(kCrop, kCrop, CV_32FC2);
    m_squaredFlow.create(kCrop, kCrop, CV_32FC2);
    m_motionTable = makeMotionTable();
    m_initialised = true;
    return 0;
}

int FaceEyeTrackerSDK2::setParam(unsigned kind, float value) {
    switch (kind) {
        case 0: m_tracking = (value == value) && std::round(value) != 0.0f; break;
        case 1: m_doubleWeight = Clamped01(value); break;
        case 2: m_plumpWeight = Clamped01(value); break;
        case 3: m_period = RoundedAtLeast(value, 1); break;
        case 4: m_limit = RoundedAtLeast(value, 1); break;
        case 5: m_phase = RoundedAtLeast(value, 0); break;
        default: break;
    }
    return 0;
}

int FaceEyeTrackerSDK2::convertDetectConfig(int flags, bool left) const {
    const int D = left ? 0x01 : 0x02, P = left ? 0x04 : 0x08, C = left ? 0x10 : 0x20, S = left ? 0x40 : 0x80;
    const int kDouble = left ? kLeftDouble : kRightDouble, kPlump = left ? kLeftPlump : kRightPlump;
    const int kBoth = left ? kLeftDoublePlump : kRightDoublePlump;
    const int kClassify = left ? kLeftClassify : kRightClassify, kSingle = left ? kLeftSingle : kRightSingle;
    const bool d = (flags & D) != 0, p = (flags & P) != 0;
    int type = kObjectNone;
    if (d && p && m_double && m_plump) {
        type = kBoth;
    } else if (p) {
        type = m_plump ? kPlump : (d && m_double ? kDouble : kObjectNone);
    } else {
        type = d && m_double ? kDouble : kObjectNone;
    }
    if ((flags & 0x30) && !m_ganLoaded && m_classifier) type = kClassify;
    if ((flags == C || flags == 0x30) && m_classifier) type = kClassify;
    if ((flags & S) && m_single) type = kSingle;
    return type;
}

void FaceEyeTrackerSDK2::forgetAll() {
    for (auto& kv : m_tracked) kv.second->deactivate();
    m_tracked.clear();
}

void FaceEyeTrackerSDK2::preUpdate(const std::map<int, const AIPoint*>& faces, int flags) {
    for (auto it = m_tracked.begin(); it != m_tracked.end();) {
        if (!faces.count(static_cast<int>(FaceIdOf(it->first)))) {
            it->second->deactivate();
            it = m_tracked.erase(it);
        } else {
            ++it;
        }
    }
    for (const auto& face : faces) {
        for (int side = 0; side < 2; ++side) {
            const int64_t key = int64_t{face.first} * 2 + side;
            if (m_tracked.count(key)) continue;
            TrackingObject2* free = nullptr;
            for (auto& obj : m_pool)
                if (!obj->inUse) {
                    free = obj.get();
                    break;
                }
            const int type = convertDetectConfig(flags, side == 0);
            if (free && type != kObjectNone) {
                free->activate(type);
                m_tracked[key] = free;
            }
        }
    }
}

cv::Mat FaceEyeTrackerSDK2::cropEyeRegion(const AIPoint* landmarks, const cv::Mat& image, int format, bool left,
                                           float sx, float sy) {
    std::vector<cv::Point2f> points, targets;
    const int* idx = left ? kLeftEye : kRightEye;
    for (int i = 0; i < 8; ++i) {
        points.emplace_back(landmarks[idx[i]].x * sx, landmarks[idx[i]].y * sy);
        targets.emplace_back(left ? kTemplate[i][0] : 1.0f - kTemplate[i][0], kTemplate[i][1]);
    }
    cv::Mat fit = cv::Mat::zeros(2, 3, CV_32F);
    private_utils::GetBestAffine(points, targets, fit);
    cv::Mat transform;
    private_utils::AddMarginToAffineMat(fit, transform, kCrop, kCrop, kMargin, kMargin);
    if (transform.empty()) transform = cv::Mat::zeros(2, 3, CV_32F);
    cv::Mat warped;
    cv::warpAffine(image, warped, transform, cv::Size(kCrop, kCrop), cv::INTER_LINEAR, cv::BORDER_CONSTANT,
                   cv::Scalar::all(0));
    if (!left) cv::flip(warped, warped, 1);
    cv::cvtColor(warped, m_crop, format == 1 ? cv::COLOR_BGRA2RGB : cv::COLOR_RGBA2RGB);
    // Reported for landmark coordinates: a landmark (x, y) is the frame
    // point (sx x, sy y), so the crop transform is taken after diag(sx, sy):
    // its x column scales by sx, its y column by sy.
    cv::Mat reported = transform.clone();
    reported.at<float>(0, 0) *= sx;
    reported.at<float>(1, 0) *= sx;
    reported.at<float>(0, 1) *= sy;
    reported.at<float>(1, 1) *= sy;
    return reported;
}

bool FaceEyeTrackerSDK2::classifyDue(const TrackingObject2& obj, int flags) const {
    const bool asked = IsLeftKind(obj.type) ? (flags & 0x10) != 0 : (flags & 0x20) != 0;
    return asked && obj.frameCount % m_period == m_phase && obj.classifyCount < m_limit;
}

void FaceEyeTrackerSDK2::classify(TrackingObject2& obj) {
    if (!m_classifier) return;
    float first = 0.0f, score = 0.0f;
    if (m_classifier->process(m_crop, first, score) != 0) return;
    obj.score.Update(score);
    obj.second.Update(first);
    ++obj.classifyCount;
}

float FaceEyeTrackerSDK2::getTrackingV(const cv::Mat& grey, TrackingObject2& obj) {
    float motion = 0.0f;
    if (obj.hasPrev && obj.prevGrey.size() == grey.size()) {
        cv::Mat flow;
        m_flow->calc(grey, obj.prevGrey, flow);
        cv::add(m_grid.rowRange(0, grey.rows), flow, m_map);
        cv::multiply(flow, flow, m_squaredFlow);
        const cv::Scalar sum = cv::sum(m_squaredFlow);
        motion = static_cast<float>((sum[0] + sum[1]) / (kCrop * kCrop));
    }
    grey.copyTo(obj.prevGrey);
    return motion;
}

void FaceEyeTrackerSDK2::fixAlphaByTracking(cv::Mat& resultBand, const cv::Mat& prevBand, bool hasPrev, bool ran) {
    if (!hasPrev || m_map.size() != resultBand.size()) return;
    cv::remap(prevBand, m_warpedPrev, m_map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
    if (!ran) {
        m_warpedPrev.copyTo(resultBand);
        return;
    }
    cv::Mat alpha(resultBand.size(), CV_8UC1);
    for (int y = 0; y < alpha.rows; ++y) {
        const cv::Vec2f* f = m_squaredFlow.ptr<cv::Vec2f>(y);
        uint8_t* a = alpha.ptr<uint8_t>(y);
        for (int x = 0; x < alpha.cols; ++x) {
            const float v = (f[x][0] + f[x][1]) * 33.333336f;
            const int index = v < 1200.0f ? static_cast<int>(v) : 1200;
            a[x] = m_motionTable.at<uint8_t>(0, index);
        }
    }
    blendLayerWithMask(m_warpedPrev, resultBand, alpha, getMultiplyLUT2D(m_multiplyLut));
}

void FaceEyeTrackerSDK2::doDoublePlump(TrackingObject2& obj, const cv::Mat& cropBand, cv::Mat& resultBand) {
    auto blend = [](const cv::Mat& in, cv::Mat& out, float weight) {
        if (weight < 0.999f) cv::addWeighted(in, 1.0 - weight, out, weight, 0.0, out);
    };
    switch (obj.type) {
        case kObjectNone: VorpaLog("object type not inited\n"); return;
        case kLeftDouble:
        case kRightDouble:
            if (m_double) m_double->Process(cropBand, resultBand);
            break;
        case kLeftPlump:
        case kRightPlump:
            if (m_plump) {
                m_plump->Process(cropBand, resultBand);
                blend(cropBand, resultBand, m_plumpWeight);
            }
            break;
        case kLeftDoublePlump:
        case kRightDoublePlump: {
            cropBand.copyTo(resultBand);
            if (!m_double || !m_plump) break;
            cv::Mat upper = obj.result.rowRange(16, 80);
            const cv::Mat cropUpper = m_crop.rowRange(16, 80);
            m_double->Process(cropUpper, upper);
            blend(cropUpper, upper, m_doubleWeight);
            cv::Mat lower = obj.result.rowRange(64, 128);
            const cv::Mat input = lower.clone();
            m_plump->Process(input, lower);
            blend(input, lower, m_plumpWeight);
            break;
        }
        case kLeftSingle:
        case kRightSingle:
            if (m_single) m_single->Process(cropBand, resultBand);
            break;
        default: return;  // classify-only objects edit nothing
    }
    ++m_networkRuns;
}

void FaceEyeTrackerSDK2::classifyOnly(const std::map<int, const AIPoint*>& faces, const cv::Mat& image, int format,
                                      float sx, float sy, int flags) {
    for (auto& kv : m_tracked) {
        TrackingObject2& obj = *kv.second;
        const auto face = faces.find(static_cast<int>(FaceIdOf(kv.first)));
        if (face != faces.end() && classifyDue(obj, flags)) {
            obj.transform = cropEyeRegion(face->second, image, format, IsLeftKind(obj.type), sx, sy);
            m_crop.copyTo(obj.result);
            classify(obj);
        }
        ++obj.frameCount;
        obj.hasPrev = true;
    }
}

int FaceEyeTrackerSDK2::updateFaceMask(const std::map<int, const AIPoint*>& faces, const uint8_t* image, int width,
                                       int height, int stride, int format, int lmWidth, int lmHeight, int flags) {
    if (!m_initialised) return -109;
    const bool classifyOnlyPass = !m_ganLoaded || flags == 0x10 || flags == 0x20 || flags == 0x30;
    if (flags != m_flags) forgetAll();
    m_flags = flags;
    const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(image), size_t(stride));
    preUpdate(faces, flags);
    const float sx = float(width) / float(lmWidth), sy = float(height) / float(lmHeight);
    if (classifyOnlyPass) {
        classifyOnly(faces, frame, format, sx, sy, flags);
        return 0;
    }
    for (auto& kv : m_tracked) {
        TrackingObject2& obj = *kv.second;
        const auto face = faces.find(static_cast<int>(FaceIdOf(kv.first)));
        if (face == faces.end()) continue;
        obj.transform = cropEyeRegion(face->second, frame, format, IsLeftKind(obj.type), sx, sy);
        const cv::Mat cropBand = m_crop(obj.band);
        cv::Mat resultBand = obj.result(obj.band);
        cv::Mat prevBand = obj.prevResult(obj.band);
        if (classifyDue(obj, flags)) classify(obj);
        bool ran = false;
        if (m_tracking) {
            cv::cvtColor(cropBand, m_grey, cv::COLOR_RGB2GRAY);
            const float motion = getTrackingV(m_grey, obj);
            if (motion >= kMotionGate || !obj.hasPrev) {
                doDoublePlump(obj, cropBand, resultBand);
                ran = true;
            }
            fixAlphaByTracking(resultBand, prevBand, obj.hasPrev, ran);
        } else {
            doDoublePlump(obj, cropBand, resultBand);
        }
        resultBand.copyTo(prevBand);
        ++obj.frameCount;
        obj.hasPrev = true;
    }
    return 0;
}

void FaceEyeTrackerSDK2::report(const GanInputInfo& input, GanOutputInfo& out) {
    const int faces = std::min(input.face_count, int(vision::AI_MAX_FACE_NUM));
    for (int j = 0; j < faces; ++j) {
        for (auto& kv : m_tracked) {
            if (FaceIdOf(kv.first) != input.face_ids[j]) continue;
            TrackingObject2& obj = *kv.second;
            const bool left = IsLeftKind(obj.type);
            GanEyeResult& e = out.results[2 * j + (left ? 0 : 1)];
            // The right eye was worked on mirrored; it is turned back into a
            // copy so the object's own result keeps its orientation.
            const cv::Mat* image = &obj.result;
            if (!left) {
                cv::flip(obj.result, obj.reported, 1);
                image = &obj.reported;
            }
            e.face_id = input.face_ids[j];
            e.pixels = image->ptr<uint8_t>();
            int count = 0;
            obj.score.Value(e.double_rate, count);
            obj.second.Value(e.plump_rate, count);
            e.object_type = obj.type;
            e.width = kCrop;
            e.height = kCrop;
            e.channels = 3;
            for (int k = 0; k < 6; ++k) e.affine[k] = obj.transform.at<float>(k / 3, k % 3);
            e.box[0] = obj.band.x;
            e.box[1] = obj.band.y;
            e.box[2] = obj.band.x + obj.band.width - 1;
            e.box[3] = obj.band.y + obj.band.height - 1;
        }
    }
    out.count = 2 * input.face_count;
}

}  // namespace facegan
}  // namespace vorpa
