#pragma once
// Scripted double of the colour-transfer module.

#include <cstdint>

#include "vision/api/ColorTransferApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedColorTransferModule : public ScriptedModule {
public:
    ScriptedColorTransferModule();
    ~ScriptedColorTransferModule();

    // What ColorTransfer_CalcImageFeature and ColorTransfer_CalcColorTransfer write.
    ColorTransferFeature imageFeature{};
    ColorTransferResult result{};
    // The last reference feature, init option, and frame and mask records.
    ColorTransferFeature lastRefFeature{};
    int32_t lastUseMask = -1;
    Dorvo_Mat lastFrame{};
    Dorvo_Mat lastMask{};
    bool lastHadMask = false;
    // Sum of every byte of the last mask, read over its rows as described.
    uint64_t lastMaskSum = 0;
    // Sum of every byte of the last frame, read over its rows.
    uint64_t lastFrameSum = 0;

    static ScriptedColorTransferModule* current();

private:
    ColorTransferApi m_table{};
    friend struct ColorTransferCalls;
};

}  // namespace testing
}  // namespace vision
