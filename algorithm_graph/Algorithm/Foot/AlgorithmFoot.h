#pragma once
// Foot node (type 45): up to two feet for shoe try-on, each with its box, key
// points, segmentation, pose and a leg-and-foot mask of the frame shaped by
// the shoe points the effect gives for that side.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "vision/api/FootApi.h"

namespace Zask {

class AlgorithmFoot : public ZaskAlgorithm {
public:
    explicit AlgorithmFoot(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;

    // Appends every non-empty run of characters without a separator.
    static void split(const std::string& text, std::vector<std::string>& tokens, const std::string& separators);
    // Complete groups of three tokens become points (flag 1); without tokens
    // the points stay and the failure is logged.
    static void parseShoePoints(const std::vector<std::string>& tokens, std::vector<ZVKeyPoint3D>& points);

    const std::vector<ZVKeyPoint3D>& leftShoePoints() const { return m_leftShoe; }
    const std::vector<ZVKeyPoint3D>& rightShoePoints() const { return m_rightShoe; }

protected:
    ~AlgorithmFoot() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    ::FootRet* m_footRes = nullptr;
    int32_t m_maskWidth = 0;
    int32_t m_maskHeight = 0;
    std::vector<uint8_t> m_masks[2];
    std::vector<ZVKeyPoint3D> m_leftShoe;
    std::vector<ZVKeyPoint3D> m_rightShoe;
};

}  // namespace Zask
