#pragma once
// Kaveno portrait generation node (type 52): runs the generator on the frame
// and the faces of the face node and publishes each generated RGBA image with
// the transform that places it in the frame.  A model change is carried out
// at the start of the next run.

#include <cstdint>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct KavenoResult;
}

namespace Zask {

class AlgorithmKaveno : public ZaskAlgorithm {
public:
    explicit AlgorithmKaveno(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

protected:
    ~AlgorithmKaveno() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    // Sends the generation settings; with `all` every one that has a value,
    // else only the changed ones.  False when there is no module to send to.
    bool sendSettings(bool all);

    bool m_modelChanged = false;
    vision::KavenoResult* m_result = nullptr;  // module memory, ours to free
    std::vector<uint8_t> m_fourChannels;       // three-channel frames widened
};

}  // namespace Zask
