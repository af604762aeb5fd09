#pragma once
// Graph node of the 3D face-fitting module (type 16, output result type 20):
// a 1220- or 845-vertex mesh per face, at most six faces.  On the 1220-vertex
// model its module is shared with the 3D mesh task; on the 845-vertex model
// it is private.

#include <cstdint>

#include "algorithm_graph/Algorithm/Common/ZaskSharedHandle.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "foundation/Thread/SharePtr.h"

namespace vision {
struct FaceFittingResult;
}

namespace Zask {

class FaceFittingMidBuffer;

class AlgorithmFaceFitting : public ZaskAlgorithm {
public:
    explicit AlgorithmFaceFitting(ZaskApplication* application);

    uint32_t doFixParams(const ZaskAlgorithmParamOverrides* overrides) override;
    int32_t getMaxFaceNum() const { return m_maxFaceNum; }
    void* getModuleHandle() const { return m_handle; }
    bool holdsSharedModule() const { return m_shared.isShared(); }

protected:
    ~AlgorithmFaceFitting() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doPreConfig(const ZaskAlgorithmConfig& config) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;

private:
    int64_t modelType() const;
    void releaseModule();

    vision::FaceFittingResult* m_result = nullptr;
    // The intermediate buffer that shows m_result; emptied when the memory goes.
    LustrinEngine::SharePtr<FaceFittingMidBuffer> m_publishedMid;
    int32_t m_maxFaceNum = -1;
    ZaskSharedHandle m_shared{FACE_FITTING};
};

}  // namespace Zask
