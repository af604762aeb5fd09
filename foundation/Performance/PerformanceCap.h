#pragma once
// The performance counters of one engine instance: a switch table and one
// frame-cost recorder per measurement kind (render thread, algorithm thread,
// first frame, effect switch).

#include <memory>

#include "foundation/Performance/PerformanceEvaluate.h"
#include "foundation/Performance/StatisticsFrameCost.h"

namespace LustrinEngine {

class PerformanceCap {
public:
    static constexpr int kKindCount = 4;

    PerformanceCap();
    PerformanceEvaluate* getEvaluateInstance() { return &m_evaluate; }
    // Null for a kind outside 0..3.
    StatisticsFrameCost* getStatisticsFrameCost(int kind);

private:
    PerformanceEvaluate m_evaluate;
    std::unique_ptr<StatisticsFrameCost> m_recorders[kKindCount];
};

}  // namespace LustrinEngine
