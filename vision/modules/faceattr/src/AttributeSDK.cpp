#include "vision/modules/faceattr/src/AttributeSDK.h"

#include <algorithm>
#include <cstring>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/core/AlignTransform.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/ModelPredictor.h"

namespace vorpa {
namespace attr {

namespace Config {
constexpr int AgeInputSize = 224;
constexpr float AgeAlignAnchor[4] = {112.0f, 75.7f, 112.0f, 147.87f};
constexpr int ExpInputSize = 256;
constexpr float ExpAlignAnchor[4] = {126.74f, 76.148f, 126.74f, 179.25f};
constexpr int TypeInputSize = 256;
constexpr float TypeAlignAnchor[4] = {126.74f, 91.7f, 126.74f, 163.87f};
}  // namespace Config

namespace {

const std::vector<std::string> kInputs = {"data"};
const std::vector<std::string> kAgeOutputs = {"predict_age", "prob_gender"};
const std::vector<std::string> kExpOutputs = {"predict_attractive", "prob_exp", "predict_happy", "predict_valence",
                                              "predict_arousal"};
const std::vector<std::string> kConfusedOutputs = {"prob_exp_confused"};
const std::vector<std::string> kTypeOutputs = {"prob_type", "predict_quality"};

float Clamp(float v, float lo, float hi) { return std::min(std::max(v, lo), hi); }

// The network's model, built; null (with the message) when the model lacks
// a part or its network cannot be built.
std::unique_ptr<ModelPredictor> Build(package::ModelPackage& pack, const std::string& name,
                                      const std::vector<std::string>& outputs) {
    std::map<std::string, std::string> entry;
    if (pack.Extract(name, entry) != 0 || !entry.count("config") || !entry.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return nullptr;
    }
    const std::string& weight = entry["weight"];
    auto net = std::make_unique<ModelPredictor>(entry["config"], weight.data(), static_cast<int>(weight.size()),
                                                kInputs, outputs, 16, 128);
    if (!net->ready()) {
        VorpaLog("network %s cannot be built\n", name.c_str());
        return nullptr;
    }
    return net;
}

int Load(package::ModelPackage& pack, const std::string& name, const std::vector<std::string>& outputs,
         std::unique_ptr<ModelPredictor>& slot) {
    auto net = Build(pack, name, outputs);
    if (!net) return VORPA_ERR_MODEL_LOAD;
    slot = std::move(net);
    return VORPA_OK;
}

float Value(ModelPredictor* net, const std::string& output, int64_t i) {
    return OutputValue(net->GetBrevaltoOutput(output), i);
}

void ConvertToBGR(const cv::Mat& crop, int format, cv::Mat& bgr) {
    if (crop.channels() == 1) {
        cv::cvtColor(crop, bgr, cv::COLOR_GRAY2BGR);
    } else if (crop.channels() == 3) {
        if (format == 2)
            bgr = crop;
        else
            cv::cvtColor(crop, bgr, cv::COLOR_RGB2BGR);
    } else {
        cv::cvtColor(crop, bgr, format == 1 ? cv::COLOR_BGRA2BGR : cv::COLOR_RGBA2BGR);
    }
}

float ExpScore(float arousal, float prob) { return Clamp((100.f * arousal + 100.f) * prob, 0.f, 100.f); }

template <typename T>
T& Entry(std::map<int, T>& map, int id) {
    auto it = map.find(id);
    if (it == map.end()) it = map.emplace(id, T()).first;
    return it->second;
}

}  // namespace

AttributePredictor::AttributePredictor() = default;
AttributePredictor::~AttributePredictor() = default;

int AttributePredictor::LoadAge(package::ModelPackage& pack) { return Load(pack, "agenet", kAgeOutputs, m_age); }
int AttributePredictor::LoadExp(package::ModelPackage& pack) { return Load(pack, "expnet", kExpOutputs, m_exp); }
int AttributePredictor::LoadConfused(package::ModelPackage& pack) {
    return Load(pack, "cfdnet", kConfusedOutputs, m_confused);
}
int AttributePredictor::LoadType(package::ModelPackage& pack) { return Load(pack, "type", kTypeOutputs, m_type); }

AttributeSDK::AttributeSDK() = default;
AttributeSDK::~AttributeSDK() = default;

int AttributeSDK::InitFromBuf(const char* buf, int len) {
    m_interval = 12;
    package::ModelPackage pack(package::packageKey("faceattr"));
    if (!buf || len <= 0 || pack.InitFromBuf(buf, len) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    int rc = m_predictor.LoadAge(pack);
    if (rc == 0) rc = m_predictor.LoadExp(pack);
    if (rc == 0) rc = m_predictor.LoadConfused(pack);
    if (rc != 0) return rc;
    m_mainReady = true;
    return VORPA_OK;
}

int AttributeSDK::LoadTypeFromBuf(int type, const char* buf, int len) {
    package::ModelPackage pack(package::packageKey("faceattr_type"));
    if (!buf || len <= 0 || pack.InitFromBuf(buf, len) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> entry;
    if (pack.Extract("type", entry) != 0 || !entry.count("config") || !entry.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    if (type == 1) {
        const int rc = m_predictor.LoadType(pack);
        if (rc != 0) return rc;
    }
    m_typeReady = true;
    return VORPA_OK;
}

void AttributeSDK::SetParam(int kind, float value) {
    const int v = static_cast<int>(value);
    switch (kind) {
        case 1: m_interval = (v >= 1 && v <= 25) ? v : 12; break;
        case 2: m_param2 = (v >= 1 && v <= 25) ? v : 1; break;
        case 3: m_stopWhenStable = v == 1; break;
        default: break;
    }
}

void CropFaceBGR(const cv::Mat& frame, int format, const AIFaceInfoBase& face, int size, const float anchors[4],
                 cv::Mat& bgr) {
    const AIPoint* p = face.points_array;
    const cv::Vec4f faceAnchors((p[55].x + p[58].x) / 2.f, (p[55].y + p[58].y) / 2.f, (p[84].x + p[90].x) / 2.f,
                                (p[84].y + p[90].y) / 2.f);
    ImageTransform transform;
    transform.setCanonicalAnchors(cv::Vec4f(anchors[0], anchors[1], anchors[2], anchors[3]));
    transform.computeTransformForRotation(faceAnchors);
    cv::Mat crop;
    transform.warpImage(frame, crop, cv::Size(size, size));
    ConvertToBGR(crop, format, bgr);
}

int AttributeSDK::RunNet(ModelPredictor* net, const cv::Mat& frame, int format, const AIFaceInfoBase& face,
                         int size, const float anchors[4]) {
    cv::Mat bgr;
    CropFaceBGR(frame, format, face, size, anchors, bgr);
    return net->Predict(bgr);
}

int AttributeSDK::ExpressionGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count,
                                  AttrInfo* out) {
    ModelPredictor* net = m_predictor.exp();
    for (int i = 0; i < count; ++i) {
        const AIFaceInfoBase& face = faces[i];
        int rc = RunNet(net, frame, format, face, Config::ExpInputSize, Config::ExpAlignAnchor);
        if (rc != 0) return rc;
        const float attractive = Clamp(Value(net, "predict_attractive", 0) + 15.f, 0.f, 100.f);
        const float happy = Clamp(Value(net, "predict_happy", 0), 0.f, 100.f);
        const float valence = Clamp(Value(net, "predict_valence", 0), -1.f, 1.f);
        const float arousal = Clamp(Value(net, "predict_arousal", 0), -1.f, 1.f);
        float probs[7];
        int cls = 0;
        float best = -1.f;
        for (int k = 0; k < 7; ++k) {
            probs[k] = Value(net, "prob_exp", k);
            if (probs[k] > best) {
                best = probs[k];
                cls = k;
            }
        }
        Smooth& h = Entry(m_happy, face.id);
        h.update(happy, 0.f, 0.f, 0.f, 10);
        Smooth& a = Entry(m_attractive, face.id);
        a.update(attractive, 0.f, 0.f, 0.f, 10);
        Smooth& c = Entry(m_expClass, face.id);
        c.update(static_cast<float>(cls), 0.f, 0.f, 0.f, 10);

        AttrInfo& r = out[i];
        r.happy_score = h.GetAvg().first;
        r.attractive = a.GetAvg().first;
        r.exp_type = c.GetMostCommon();
        std::memcpy(r.exp_probs, probs, sizeof(probs));
        r.valence = valence;
        r.arousal = arousal;
        r.sad_score = ExpScore(arousal, probs[4]);
        r.angry_score = ExpScore(arousal, probs[0]);
        r.surprise_score = ExpScore(arousal, probs[5]);
    }
    return 0;
}

int AttributeSDK::AgeGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count, bool still,
                           AttrInfo* out) {
    ModelPredictor* net = m_predictor.age();
    for (int i = 0; i < count; ++i) {
        const AIFaceInfoBase& face = faces[i];
        const bool isNew = m_ageStacks.find(face.id) == m_ageStacks.end();
        const int tracking = face.tracking_cnt;
        const bool due = tracking == 2 || (m_interval > 0 ? tracking % m_interval == 0 : tracking == 0);
        auto ageIt = m_ageStacks.find(face.id);
        auto genIt = m_genderStacks.find(face.id);
        const bool stable = ageIt != m_ageStacks.end() && genIt != m_genderStacks.end() &&
                            genIt->second.CheckStopCaculateByProb() && ageIt->second.CheckStopCaculateByPose();
        const bool compute = isNew || still || (due && (!stable || !m_stopWhenStable));
        float age = 0.f, boy = 0.f;
        if (compute) {
            const int rc = RunNet(net, frame, format, face, Config::AgeInputSize, Config::AgeAlignAnchor);
            if (rc != 0) return rc;
            const float a = Clamp(100.f * Value(net, "predict_age", 0), 0.f, 1000.f) * 0.1f;
            const float g = Value(net, "prob_gender", 1);
            if (still) {
                m_ageStacks[face.id] = AttrStack(10);
                m_genderStacks[face.id] = AttrStack(10);
                m_ageStacks[face.id].Update(a, face.pitch, face.yaw, face.roll, tracking);
                m_genderStacks[face.id].Update(g, face.pitch, face.yaw, face.roll, tracking);
                age = a;
                boy = g;
            } else {
                AttrStack& as = m_ageStacks.emplace(face.id, AttrStack(10)).first->second;
                AttrStack& gs = m_genderStacks.emplace(face.id, AttrStack(10)).first->second;
                as.Update(a, face.pitch, face.yaw, face.roll, tracking);
                gs.Update(g, face.pitch, face.yaw, face.roll, tracking);
                age = as.GetWeightAvg();
                boy = gs.GetWeightAvg();
            }
        } else {
            age = Entry(m_ageStacks, face.id).GetWeightAvg();
            boy = Entry(m_genderStacks, face.id).GetWeightAvg();
        }
        out[i].age = age;
        out[i].boy_prob = boy;
    }
    return 0;
}

int AttributeSDK::TypeGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count,
                            AttrInfo* out) {
    ModelPredictor* net = m_predictor.type();
    for (int i = 0; i < count; ++i) {
        if (!net) {
            // A type load of another model kind: no network, quality -1.
            out[i].type_prob = 0.f;
            out[i].quality = -1.f;
            continue;
        }
        const int rc = RunNet(net, frame, format, faces[i], Config::TypeInputSize, Config::TypeAlignAnchor);
        if (rc != 0) return rc;
        out[i].type_prob = Value(net, "prob_type", 1);
        out[i].quality = Clamp(Value(net, "predict_quality", 0), 0.f, 100.f);
    }
    return 0;
}

int AttributeSDK::ConfusedGroup(const cv::Mat& frame, int format, const AIFaceInfoBase* faces, int count,
                                AttrInfo* out) {
    ModelPredictor* net = m_predictor.confused();
    for (int i = 0; i < count; ++i) {
        const int rc = RunNet(net, frame, format, faces[i], Config::ExpInputSize, Config::ExpAlignAnchor);
        if (rc != 0) return rc;
        const auto blob = net->GetBrevaltoOutput("prob_exp_confused");
        const int64_t n = OutputCount(blob);
        out[i].confused_prob = n > 0 ? OutputValue(blob, n - 1) : 0.f;
    }
    return 0;
}

int AttributeSDK::Predict(const unsigned char* image, int format, int width, int height, int stride,
                          const AIFaceInfoBase* faces, int count, int64_t request, AttrInfo* results) {
    const cv::Mat frame(height, width, format <= 1 ? CV_8UC4 : CV_8UC3, const_cast<unsigned char*>(image),
                        static_cast<size_t>(stride));
    const bool still = (request & ATTR_STILL_IMAGE) != 0;
    int rc = 0;
    // Fixed order: expression, age and gender, type, confusion.
    if (request & (ATTR_EXPRESSION | ATTR_ATTRACTIVE | ATTR_HAPPY)) {
        if (!m_mainReady) goto not_ready;
        if ((rc = ExpressionGroup(frame, format, faces, count, results)) != 0) return rc;
    }
    if (request & (ATTR_AGE | ATTR_GENDER)) {
        if (!m_mainReady) goto not_ready;
        if ((rc = AgeGroup(frame, format, faces, count, still, results)) != 0) return rc;
    }
    if (request & (ATTR_TYPE | ATTR_QUALITY)) {
        if (!m_typeReady) goto not_ready;
        if ((rc = TypeGroup(frame, format, faces, count, results)) != 0) return rc;
    }
    if (request & ATTR_CONFUSED) {
        if (!m_mainReady) goto not_ready;
        if ((rc = ConfusedGroup(frame, format, faces, count, results)) != 0) return rc;
    }
    ShrinkSmoother(m_ageStacks);
    ShrinkSmoother(m_genderStacks);
    ShrinkSmoother(m_happy);
    ShrinkSmoother(m_attractive);
    ShrinkSmoother(m_expClass);
    return 0;
not_ready:
    VorpaLog("handle has not been init success yet!\n");
    return VORPA_ERR_FAILED;
}

}  // namespace attr
}  // namespace vorpa
