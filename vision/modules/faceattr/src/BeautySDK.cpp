#include "vision/modules/faceattr/src/BeautySDK.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include <opencv2/core.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/ModelPredictor.h"
#include "vision/modules/faceattr/src/AttributeSDK.h"

namespace vorpa {
namespace beauty {

namespace Config {
constexpr int InputSize = 224;
constexpr float AlignAnchor[4] = {110.736f, 75.702f, 110.736f, 147.87f};
const std::vector<std::string> OutputNamesAttr6 = {"prob_facelong",   "prob_eye",       "prob_facewidth",
                                                   "prob_facesmooth", "prob_nosewidth", "prob_forehead"};
const std::vector<std::string> OutputNamesV3 = {"prob_chin",       "prob_leyebag",  "prob_reyebag",
                                                "prob_lwrinkle",   "prob_rwrinkle", "prob_faceratio",
                                                "prob_eyebrowdist", "prob_eyedist", "prob_eyeshape",
                                                "prob_mouthwidth"};
}  // namespace Config

namespace {

const char* const kNames[BEAUTY_ITEMS] = {"face",     "facelong", "eye",       "jaw",        "facewidth",
                                          "facesmooth", "nosewidth", "forehead", "chin",      "leyebag",
                                          "reyebag",  "lwrinkle", "rwrinkle",  "faceratio",  "eyebrowdist",
                                          "eyedist",  "eyeshape", "mouthwidth"};

float AngleFactor(float angle, float t) {
    const float a = std::fabs(angle);
    return a < t ? 1.f : std::exp(-0.0024f * (a - t) * (a - t));
}

float Value(ModelPredictor& net, const std::string& output, int64_t i) {
    return OutputValue(net.GetBrevaltoOutput(output), i);
}

// The expected level on the scale 0, 0.5, 1.
float ThreeClass(ModelPredictor& net, const std::string& output) {
    return 0.5f * Value(net, output, 1) + Value(net, output, 2);
}

std::unique_ptr<ModelPredictor> BuildNet(package::ModelPackage& pack, const std::string& name,
                                         const std::vector<std::string>& outputs) {
    std::map<std::string, std::string> entry;
    if (pack.Extract(name, entry) != 0) {
        VorpaLog("The Model your provide don't contain a submodel: %s\n", name.c_str());
        return nullptr;
    }
    if (!entry.count("config") || !entry.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return nullptr;
    }
    const std::string& weight = entry["weight"];
    auto net = std::make_unique<ModelPredictor>(entry["config"], weight.data(), static_cast<int>(weight.size()),
                                                std::vector<std::string>{"data"}, outputs, 16, 128);
    if (!net->ready()) {
        VorpaLog("network %s cannot be built\n", name.c_str());
        return nullptr;
    }
    return net;
}

}  // namespace

void VideoStrategy::Update(float value, float weight) {
    if (m_pairs.empty()) {
        m_pairs.emplace_back(value, weight);
        return;
    }
    for (auto& p : m_pairs) p.second *= 0.994f;
    for (size_t i = 0; i < m_pairs.size(); ++i) {
        if (m_pairs[i].second < weight) {
            m_pairs.insert(m_pairs.begin() + static_cast<std::ptrdiff_t>(i), {value, weight});
            if (m_pairs.size() > m_capacity) m_pairs.pop_back();
            return;
        }
    }
    if (m_pairs.size() < m_capacity) m_pairs.emplace_back(value, weight);
}

float VideoStrategy::GetValue() const {
    if (m_pairs.empty()) return 0.f;
    float s = 0.f, sum = 0.f;
    for (const auto& p : m_pairs) {
        s += p.second;
        sum += p.second * p.first;
    }
    return s > 0.01f ? sum / s : 0.f;
}

float VideoStrategy::GetScore() const {
    if (m_pairs.empty()) return 0.f;
    float s = 0.f, sq = 0.f;
    for (const auto& p : m_pairs) {
        s += p.second;
        sq += p.second * p.second;
    }
    return s > 0.01f ? sq * static_cast<float>(m_pairs.size()) / (s * 10.f) : 0.f;
}

float FaceLengthValue(const float probs[7]) {
    static const float L[7] = {0.0f, 0.2f, 0.35f, 0.65f, 0.8f, 0.99f, 1.0f};
    int k = 0;
    float m = probs[0];
    for (int i = 1; i < 7; ++i) {
        if (probs[i] > m) {
            m = probs[i];
            k = i;
        }
    }
    if (k == 0 || k == 6) return L[k];
    const float q = k >= 3 ? m : 1.f - m;
    return L[k - 1] + 0.01f + (L[k] - L[k - 1] - 0.01f) * q;
}

float FaceWeight(float yaw, float pitch, float score) { return AngleFactor(yaw, 5.f) * score * AngleFactor(pitch, 10.f); }

BeautySDK::BeautySDK() = default;
BeautySDK::~BeautySDK() = default;

int BeautySDK::Init(const char* buf, int len, uint32_t config) {
    package::ModelPackage pack(package::packageKey("facebeauty"));
    if (pack.InitFromBuf(buf, len) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    m_extended = static_cast<int32_t>(config) < 0;
    // In extended mode the sign bit marks the mode; the interval is the low
    // 31 bits (the full word would make it at least 2^31 frames).
    const uint32_t interval = m_extended ? (config & 0x7fffffffu) : config;
    m_interval = interval != 0 ? interval : 4;
    m_counter = 0;
    if (m_extended) {
        VorpaLog("Face Beauty ---- setting up for with v3 -----\n");
        m_v3 = BuildNet(pack, "v3", Config::OutputNamesV3);
        if (!m_v3) return VORPA_ERR_MODEL_LOAD;
    }
    VorpaLog("Face Beauty ---- config = %d\n -----", static_cast<int>(config));
    m_attr6 = BuildNet(pack, "attr6", Config::OutputNamesAttr6);
    if (!m_attr6) return VORPA_ERR_MODEL_LOAD;
    return VORPA_OK;
}

void BeautySDK::Predict(const unsigned char* image, int format, int width, int height, int stride,
                        const AIFaceInfoBase* faces, int count, AIFaceBeauty* results) {
    std::vector<float> weights(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) weights[i] = FaceWeight(faces[i].yaw, faces[i].pitch, faces[i].score);

    const bool reuse = m_counter % m_interval != 0 && m_last.size() == static_cast<size_t>(count);
    ++m_counter;
    if (!reuse) {
        const cv::Mat frame(height, width, format <= 1 ? CV_8UC4 : CV_8UC3, const_cast<unsigned char*>(image),
                            static_cast<size_t>(stride));
        m_last.clear();
        for (int i = 0; i < count; ++i) {
            float items[BEAUTY_ITEMS];
            std::fill(items, items + BEAUTY_ITEMS, 0.5f);
            cv::Mat bgr;
            attr::CropFaceBGR(frame, format, faces[i], Config::InputSize, Config::AlignAnchor, bgr);
            if (m_attr6->Predict(bgr) == 0) {
                float probs[7];
                for (int k = 0; k < 7; ++k) probs[k] = Value(*m_attr6, "prob_facelong", k);
                items[1] = FaceLengthValue(probs);
                items[2] = ThreeClass(*m_attr6, "prob_eye");
                items[4] = ThreeClass(*m_attr6, "prob_facewidth");
                items[5] = ThreeClass(*m_attr6, "prob_facesmooth");
                items[6] = ThreeClass(*m_attr6, "prob_nosewidth");
                items[7] = ThreeClass(*m_attr6, "prob_forehead");
            }
            if (m_extended && m_v3->Predict(bgr) == 0) {
                for (int k = 0; k < 10; ++k) items[8 + k] = ThreeClass(*m_v3, Config::OutputNamesV3[k]);
            }
            std::vector<std::pair<float, float>> out;
            out.reserve(BEAUTY_ITEMS);
            for (int j = 0; j < BEAUTY_ITEMS; ++j) {
                VideoStrategy& s = m_strategies[j][faces[i].id];
                s.Update(items[j], weights[i]);
                out.emplace_back(s.GetValue(), s.GetScore());
            }
            m_last.push_back(std::move(out));
        }
    }
    std::memset(results, 0, sizeof(AIFaceBeauty) * static_cast<size_t>(count));
    const int n = m_extended ? 18 : 8;
    for (int i = 0; i < count; ++i) {
        results[i].count = n;
        for (int j = 0; j < n; ++j) {
            std::strncpy(results[i].items[j].name, kNames[j], sizeof(results[i].items[j].name) - 1);
            results[i].items[j].value = m_last[i][j].first;
            results[i].items[j].score = m_last[i][j].second;
        }
    }
}

}  // namespace beauty
}  // namespace vorpa
