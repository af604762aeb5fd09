#pragma once
// Graph node of the face attribute module in its expression role (type 46,
// output result type 13): age, gender, attractiveness, happiness and
// expression per face found by the face node.  Its module is shared with the
// expression detection task through the handle manager.

#include <cstdint>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class AlgorithmExpressionDetect : public ZaskAlgorithm {
public:
    explicit AlgorithmExpressionDetect(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const override;

    uint64_t getAbility() const { return m_ability; }
    void* getModuleHandle() const { return m_handle; }
    bool holdsSharedModule() const { return m_shared.isShared(); }

protected:
    ~AlgorithmExpressionDetect() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    uint64_t m_ability = 0;
    bool m_force = false;
    float m_maleThreshold = 0.6f;
    float m_femaleThreshold = 0.4f;
    ZaskSharedHandle m_shared{EXPRESSION_DETECT};
};

}  // namespace Zask
