#pragma once
// Scripted double of the laugh-GAN module.

#include <cstdint>
#include <vector>

#include "vision/api/LaughGanApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedLaughGanModule : public ScriptedModule {
public:
    ScriptedLaughGanModule();
    ~ScriptedLaughGanModule();

    // What a successful run writes: a width x height RGB image of `fill`,
    // the affine values 1 to 6 and `resultCount`.
    int32_t width = 2;
    int32_t height = 2;
    uint8_t fill = 9;
    int32_t resultCount = 1;
    std::vector<uint8_t> pixels;
    LaughGanArgs lastArgs{};
    // Result records handed out and not freed yet.
    int liveResults = 0;
    bool failMalloc = false;

    static ScriptedLaughGanModule* current();

private:
    LaughGanApi m_table{};
    friend struct LaughGanCalls;
};

}  // namespace testing
}  // namespace vision
