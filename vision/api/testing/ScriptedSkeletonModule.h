#pragma once
// Scripted double of the skeleton module.  A run reports `people` (their key
// points, boxes and ids); the backbone call writes the feature and heat map of
// every person of the last run, person p's floats all p + 1.

#include <cstdint>
#include <vector>

#include "vision/api/SkeletonApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedSkeletonModule : public ScriptedModule {
public:
    struct Person {
        SkeletonKeyPoint points[SK_KEY_POINT_NUM];
        SkeletonBox box;
        int32_t id;
    };

    ScriptedSkeletonModule();
    ~ScriptedSkeletonModule();

    std::vector<Person> people;
    // 18, or 27 for the hand-and-foot set: the run then gives nine more
    // points per person after the 18, each at (-100, -100), undetected.
    int32_t pointsPerPerson = SK_KEY_POINT_NUM;
    int32_t featureInfo = 0;
    int32_t heatmapInfo = 0;
    int32_t lastReportedCount = 0;  // people of the last run

    static ScriptedSkeletonModule* current();

private:
    SkeletonApi m_table{};
    std::vector<SkeletonKeyPoint> m_points;
    std::vector<SkeletonBox> m_boxes;
    std::vector<int32_t> m_ids;
    friend struct SkeletonCalls;
};

}  // namespace testing
}  // namespace vision
