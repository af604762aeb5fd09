#pragma once
// Hair node (type 11): the hair mask, its box and reflection and, in colour
// mode, the hair-colour statistics the hair-dye effects read.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class HairResult;

class AlgorithmHairColor : public ZaskAlgorithm {
public:
    explicit AlgorithmHairColor(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

    // The colour statistics of a hair mask of `maskWidth` x `maskHeight` over
    // a frame of `width` x `height` pixels of `bytesPerPixel` bytes (at least
    // 3) with `stride` bytes per row: lightness factor, tones and mask box.
    static void colourStatistics(const uint8_t* mask, int32_t maskWidth, int32_t maskHeight, const uint8_t* frame,
                                 int32_t width, int32_t height, int32_t stride, int32_t bytesPerPixel,
                                 HairResult& result);

protected:
    ~AlgorithmHairColor() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    bool m_moduleGroup = true;
    bool m_refineGroup = true;
    bool m_modelChanged = true;
    // The output short side the module was given last.
    int32_t m_minSide = 128;
};

}  // namespace Zask
