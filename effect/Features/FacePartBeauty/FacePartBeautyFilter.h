#pragma once
// The chain node of the face-part beauty feature.  Every frame it reads the
// face-part beauty result ("facepartbeauty_1", else "facepartbeauty"),
// posts the raw five-part scores, and once the result has stayed usable for
// a few frames posts a one-face or two-face summary: the part it settled on
// (kept until the result is reset) with its score, and for two faces how
// alike they are.  The frame itself is drawn through unchanged.
//
// The similarity percentage carries a little random spread inside its band;
// the generator belongs to the filter (seeded once), so no other code shares
// or disturbs its sequence.  Frame thread only.

#include <cstdint>
#include <functional>
#include <random>

#include "effect/Features/Base/VQEImageProcessFilter.h"

struct algorithm_result_facepartbeauty_st;

namespace VQE {

class FacePartBeautyFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "FacePartBeauty";
    static constexpr int kParts = 5;
    // Summaries start once the count of usable frames before this one exceeds this.
    static constexpr int kStableFrames = 4;
    static constexpr int kStableCap = 10;
    // A new similarity is reported only when it moves further than this from the kept one.
    static constexpr int kSimilarityHold = 15;

    FacePartBeautyFilter();
    ~FacePartBeautyFilter() override;

    const char* getClassName() const override { return "FacePartBeautyFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void initialize() override;
    bool draw(VRC::CBundle& bundle) override;

    // Reads the frame's result and posts its events.
    void processFaceDetectResult(VRC::CBundle& bundle);
    // The percentage for a distance, before the hold.
    int cal_ave_similar_score(float distance);
    // The percentage to report for a distance, after the hold.
    int smoothedSimilarity(float distance);

    // Replaces the random source (tests); its values are taken as unsigned.
    void setRandomSource(std::function<uint32_t()> source) { m_random = std::move(source); }
    void setRandomSeed(uint32_t seed);

    int getOneFacePart() const { return m_oneFacePart; }
    int getTwoFacePart() const { return m_twoFacePart; }
    int getStableCount() const { return m_stableCount; }
    int getLastSimilarity() const { return m_lastSimilarity; }
    int getLastMode() const { return m_lastMode; }

private:
    // The face's score for `part`, 0 for a part outside the five.
    static int scoreOf(const algorithm_result_facepartbeauty_st& result, int face, int part);
    void postFivePart(const algorithm_result_facepartbeauty_st& result, int mode, int reset);
    void postOneFace(int part, int score);
    // Counts one usable frame; true when summaries are due.
    bool countStableFrame();

    int m_oneFacePart = -1;
    int m_twoFacePart = -1;
    int m_stableCount = 0;
    int m_lastSimilarity = -1;
    int m_lastMode = 0;
    std::mt19937 m_engine;
    std::function<uint32_t()> m_random;
};

}  // namespace VQE
