#pragma once
// First pass of the big-mouth effect: renders the soft mouth mask of the
// first face and publishes it under "mouth_0" for the emplace pass. It
// draws nothing into its own output and does not copy its input: the
// chain hands its input on as its output.
// Frame thread only.

#include <cstdint>
#include <memory>

#include "effect/Features/Base/VQEImageProcessFilter.h"

namespace VQE {

class PartsPickProcessor;

class BigMouthPickFilter : public VQEImageProcessFilter {
public:
    static constexpr const char* TYPE_NAME = "BigMouthPick";
    static constexpr int kMouthBit = 2;

    BigMouthPickFilter();
    ~BigMouthPickFilter() override;

    const char* getClassName() const override { return "BigMouthPickFilter"; }
    int32_t checkResExistOrLoaded() override { return 256; }
    void active(bool) override {}
    void initialize() override;
    // The package cannot change whether the chain copies the input here.
    void setParam(vqe_protocol_param_st* param) override;
    // Always false: nothing is drawn into the filter's own target.
    bool draw(VRC::CBundle& bundle) override;
    // The frame passes through untouched: the next filter in the chain reads
    // this filter's input, since its own target is never drawn.
    VRC::Texture* getOutputTexture() override;

    PartsPickProcessor* getProcessor() const { return m_processor.get(); }

private:
    std::unique_ptr<PartsPickProcessor> m_processor;
    bool m_pickInitialized = false;
};

}  // namespace VQE
