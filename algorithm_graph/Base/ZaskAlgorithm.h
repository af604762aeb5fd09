#pragma once
// Base of every algorithm a merged graph node runs, as far as graph merging
// uses it: the type, whether the object was destroyed, and the reconciliation
// of parameter values that several graphs give one merged node.

#include <cstdint>
#include <string>
#include <vector>

#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "foundation/Thread/RefBase.h"

namespace Zask {

class ZaskAlgorithm : public LustrinEngine::RefBase {
public:
    AlgorithmType getType() const { return m_type; }
    bool isDestroyed() const { return m_destroyed; }

    // Reconcile the values that the enabled graph nodes of one merged node
    // give a key.  The base takes the first value (an empty list leaves `out`).
    virtual void mergeIntParam(const std::string& key, const std::vector<int64_t>& values, int64_t& out) const;
    virtual void mergeFloatParam(const std::string& key, const std::vector<float>& values, float& out) const;
    virtual void mergeStringParam(const std::string& key, const std::vector<std::string>& values,
                                  std::string& out) const;

protected:
    ZaskAlgorithm() = default;
    ~ZaskAlgorithm() override = default;

    AlgorithmType m_type = INVALID;
    bool m_destroyed = false;
};

}  // namespace Zask
