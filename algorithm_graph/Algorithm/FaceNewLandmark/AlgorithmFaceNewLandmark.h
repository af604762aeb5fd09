#pragma once
// Graph node of the new-landmark module (type 111, output result type 104):
// a 92-point face outline for every face the face node found.

#include "algorithm_graph/Base/ZaskAlgorithm.h"

namespace vision {
struct FaceNewLandmarkResult;
}

namespace Zask {

class AlgorithmFaceNewLandmark : public ZaskAlgorithm {
public:
    explicit AlgorithmFaceNewLandmark(ZaskApplication* application);
    void* getModuleHandle() const { return m_handle; }

protected:
    ~AlgorithmFaceNewLandmark() override = default;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;

private:
    vision::FaceNewLandmarkResult* m_result = nullptr;
};

}  // namespace Zask
