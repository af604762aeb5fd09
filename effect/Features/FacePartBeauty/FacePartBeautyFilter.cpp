#include "effect/Features/FacePartBeauty/FacePartBeautyFilter.h"

#include <cstdlib>
#include <string>

#include "effect/Features/FacePartBeauty/parser/FacePartBeautyParser.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFacePartBeauty.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"

namespace VQE {

namespace {

const char* const kResultName = "facepartbeauty";

// One band of the distance-to-percentage table: at most `bound`, the
// percentage is base + r mod spread.
struct SimilarityBand {
    double bound;
    int base;
    int spread;
};

// 1.00 and 1.25 are compared as floats; the other bounds as doubles.
constexpr SimilarityBand kBands[] = {
    {1.04, 86, 5}, {1.08, 81, 5}, {1.12, 76, 5}, {1.16, 71, 5}, {1.20, 66, 5},
};
constexpr SimilarityBand kLowerBands[] = {
    {1.30, 51, 10}, {1.35, 41, 10}, {1.38, 31, 10}, {1.43, 21, 10}, {1.45, 16, 5},
};

}  // namespace

FacePartBeautyFilter::FacePartBeautyFilter() {
    m_className = "FacePartBeautyFilter";
    setTag(TYPE_NAME);
    std::random_device device;
    m_engine.seed(device());
    m_random = [this] { return static_cast<uint32_t>(m_engine()); };
}

FacePartBeautyFilter::~FacePartBeautyFilter() = default;

void FacePartBeautyFilter::setRandomSeed(uint32_t seed) {
    m_engine.seed(seed);
    m_random = [this] { return static_cast<uint32_t>(m_engine()); };
}

void FacePartBeautyFilter::initialize() {
    if (m_initialized) return;
    if (auto* config = dynamic_cast<vqe_filter_facepartbeauty_config_st*>(getParam())) {
        m_vertexShader = config->vertexShader;
        m_fragmentShader = config->fragmentShader;
    }
    VQEImageProcessFilter::initialize();
}

bool FacePartBeautyFilter::draw(VRC::CBundle& bundle) {
    processFaceDetectResult(bundle);
    return VQEImageProcessFilter::draw(bundle);
}

int FacePartBeautyFilter::scoreOf(const algorithm_result_facepartbeauty_st& result, int face, int part) {
    if (part < 0 || part >= kParts) return 0;
    return static_cast<int>(result.faces[face].beauty_score[part]);
}

void FacePartBeautyFilter::postFivePart(const algorithm_result_facepartbeauty_st& result, int mode, int reset) {
    algorithm_result_face_beauty_five_part_st event;
    event.mode = mode;
    if (mode == 1 || mode == 2) {
        event.first_face.beauty_id = result.faces[0].beauty_id;
        for (int k = 0; k < kParts; ++k) event.first_face.part_scores[k] = result.faces[0].beauty_score[k];
    }
    if (mode == 2) {
        for (int k = 0; k < kParts; ++k) event.second_face.part_scores[k] = result.faces[1].beauty_score[k];
    }
    event.reset = reset;
    outsideNtfEvent(VQS::NtfEvent<algorithm_result_face_beauty_five_part_st>(event));
}

void FacePartBeautyFilter::postOneFace(int part, int score) {
    algorithm_result_face_similar_one_st event;
    event.part = part;
    event.score = score;
    outsideNtfEvent(VQS::NtfEvent<algorithm_result_face_similar_one_st>(event));
}

bool FacePartBeautyFilter::countStableFrame() {
    const int before = m_stableCount++;
    if (before <= kStableFrames) return false;
    if (m_stableCount > kStableCap) m_stableCount = kStableCap;
    return true;
}

void FacePartBeautyFilter::processFaceDetectResult(VRC::CBundle& bundle) {
    const std::string indexed = std::string(kResultName) + "_1";
    auto* result = static_cast<const algorithm_result_facepartbeauty_st*>(bundle.GetHandle(indexed));
    if (!result) result = static_cast<const algorithm_result_facepartbeauty_st*>(bundle.GetHandle(kResultName));
    if (!result) return;

    const int mode = result->faceNum;
    int reset = result->faceChange;
    // A change in the number of faces makes earlier frames meaningless.
    if (mode != m_lastMode) reset = 1;
    postFivePart(*result, mode, reset);
    m_lastMode = mode;

    if (mode == 0 || reset == 1) {
        postOneFace(-1, 0);
        m_stableCount = 0;
        m_oneFacePart = -1;
        m_twoFacePart = -1;
        return;
    }
    if (mode == 1) {
        if (reset != 0) {
            m_stableCount = 0;
            m_oneFacePart = -1;
            return;
        }
        if (!countStableFrame()) return;
        if (m_oneFacePart == -1) m_oneFacePart = result->faces[0].beauty_id;
        postOneFace(m_oneFacePart, scoreOf(*result, 0, m_oneFacePart));
        return;
    }
    if (mode == 2) {
        if (reset != 0) {
            m_twoFacePart = -1;
            m_stableCount = 0;
            return;
        }
        if (!countStableFrame()) return;
        if (m_twoFacePart == -1) m_twoFacePart = result->faces[0].beauty_id;
        algorithm_result_face_similar_two_st event;
        event.similarity = smoothedSimilarity(result->distance);
        event.part = m_twoFacePart;
        event.score = scoreOf(*result, 0, m_twoFacePart);
        outsideNtfEvent(VQS::NtfEvent<algorithm_result_face_similar_two_st>(event));
    }
}

int FacePartBeautyFilter::cal_ave_similar_score(float distance) {
    const uint32_t r = m_random ? m_random() : 0u;
    const double d = distance;
    if (d <= 0.95) return 99;
    if (distance <= 1.00f) return 91 + static_cast<int>(r % 5);
    for (const SimilarityBand& band : kBands)
        if (d <= band.bound) return band.base + static_cast<int>(r % static_cast<uint32_t>(band.spread));
    if (distance <= 1.25f) return 61 + static_cast<int>(r % 5);
    for (const SimilarityBand& band : kLowerBands)
        if (d <= band.bound) return band.base + static_cast<int>(r % static_cast<uint32_t>(band.spread));
    return 5 + static_cast<int>(r % 6);
}

int FacePartBeautyFilter::smoothedSimilarity(float distance) {
    const int value = cal_ave_similar_score(distance);
    if (m_lastSimilarity == -1 || std::abs(value - m_lastSimilarity) > kSimilarityHold) m_lastSimilarity = value;
    return m_lastSimilarity;
}

}  // namespace VQE
