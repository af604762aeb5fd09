#pragma once
// The handle records of the four vision modules that a graph node and a
// detection task share: each frees its module through that module's table.

#include <cstdint>

#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class AlgorithmFace;

class ZaskFaceHandleInfo : public ZaskHandleInfo {
public:
    ZaskFaceHandleInfo();
    ~ZaskFaceHandleInfo() override;

    // The face node that registered the module; the record holds a reference.
    AlgorithmFace* getAlgorithmFace() const { return m_face.get(); }
    void setAlgorithmFace(AlgorithmFace* face);

protected:
    void freeModule(void* handle) override;

private:
    LustrinEngine::SharePtr<AlgorithmFace> m_face;
};

class ZaskHandHandleInfo : public ZaskHandleInfo {
public:
    ZaskHandHandleInfo() : ZaskHandleInfo(HAND) {}

    // Which hand models the module holds.
    int64_t getModelFlag() const { return m_modelFlag; }
    void setModelFlag(int64_t flag) { m_modelFlag = flag; }
    // The models went with the module.
    void _release() override;

protected:
    void freeModule(void* handle) override;

private:
    int64_t m_modelFlag = 0;
};

class ZaskFaceFittingHandleInfo : public ZaskHandleInfo {
public:
    ZaskFaceFittingHandleInfo() : ZaskHandleInfo(FACE_FITTING) {}

protected:
    void freeModule(void* handle) override;
};

class ZaskExpressionDetectHandleInfo : public ZaskHandleInfo {
public:
    ZaskExpressionDetectHandleInfo() : ZaskHandleInfo(EXPRESSION_DETECT) {}

protected:
    void freeModule(void* handle) override;
};

// Registers the four records as the handle manager's per-type creators.
void registerZaskHandleInfoCreators();

}  // namespace Zask
