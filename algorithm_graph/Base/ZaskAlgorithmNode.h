#pragma once
// The executable form of one merged graph node, as far as graph merging uses
// it: the algorithm it runs and that algorithm's type.

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class ZaskAlgorithmNode : public LustrinEngine::RefBase {
public:
    const LustrinEngine::SharePtr<ZaskAlgorithm>& getAlgorithm() const { return m_algorithm; }
    // The algorithm's type; INVALID without algorithm.
    AlgorithmType getAlgorithmType() const { return m_algorithm ? m_algorithm->getType() : INVALID; }

protected:
    ZaskAlgorithmNode() = default;
    ~ZaskAlgorithmNode() override = default;

    LustrinEngine::SharePtr<ZaskAlgorithm> m_algorithm;
};

}  // namespace Zask
