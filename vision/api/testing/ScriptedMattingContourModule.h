#pragma once
// Scripted double of the matting-contour module.

#include <cstdint>
#include <vector>

#include "vision/api/MattingContourApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedMattingContourModule : public ScriptedModule {
public:
    ScriptedMattingContourModule();
    ~ScriptedMattingContourModule();

    // What a run reports: one item per entry, pointing into these vectors.
    struct Contour {
        std::vector<float> points;
        int32_t skeleton_idx = 0;
        std::vector<int32_t> keypoints;
    };
    std::vector<Contour> contours;
    // The skeletons of the last request, copied.
    std::vector<MattingContourKeyPoint> lastSkeletons;
    int32_t lastPersonCount = 0;

    static ScriptedMattingContourModule* current();

private:
    MattingContourApi m_table{};
    std::vector<MattingContourItem> m_items;
    friend struct MattingContourCalls;
};

}  // namespace testing
}  // namespace vision
