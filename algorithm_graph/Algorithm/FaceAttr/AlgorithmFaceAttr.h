#pragma once
// Graph node of the face attribute module with its extra model (type 9,
// output result type 13), on a private module.  Fills only the fields its
// ability word asks for; a forced detection lasts one frame.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace Zask {

class FaceAttributeBuffer;
class FaceAttrMidBuffer;

class AlgorithmFaceAttr : public ZaskAlgorithm {
public:
    explicit AlgorithmFaceAttr(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    void* getModuleHandle() const { return m_handle; }

protected:
    ~AlgorithmFaceAttr() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    // Zeroes the raw result and clears the records.
    uint32_t writeEmptyOutput(ZaskAlgorithmNodeContext& context);
};

}  // namespace Zask
