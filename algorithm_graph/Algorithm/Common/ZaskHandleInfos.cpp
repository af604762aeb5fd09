#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"

#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"
#include "foundation/log/LELogSystem.h"
#include "vision/api/FaceApi.h"
#include "vision/api/FaceFittingApi.h"
#include "vision/api/HandApi.h"

namespace Zask {

namespace {

// A module whose table is gone cannot be freed; say so once per record.
void logNoRelease(AlgorithmType type, int32_t code) {
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
            "shared handle of type %d release failed: %d\n", static_cast<int>(type), code);
}

}  // namespace

ZaskFaceHandleInfo::ZaskFaceHandleInfo() : ZaskHandleInfo(FACE) {}

ZaskFaceHandleInfo::~ZaskFaceHandleInfo() = default;

void ZaskFaceHandleInfo::setAlgorithmFace(AlgorithmFace* face) { m_face = face; }

void ZaskFaceHandleInfo::freeModule(void* handle) {
    const int32_t code = vision::callModule(&vision::FaceApi::FS_ReleaseHandle, vision::kVisionNoModule, handle);
    if (code == vision::kVisionNoModule) logNoRelease(m_type, code);
}

void ZaskHandHandleInfo::_release() {
    ZaskHandleInfo::_release();
    m_modelFlag = 0;
}

void ZaskHandHandleInfo::freeModule(void* handle) {
    const int32_t code = vision::callModule(&vision::HandApi::HS_ReleaseHandle, vision::kVisionNoModule, handle);
    if (code == vision::kVisionNoModule) logNoRelease(m_type, code);
}

void ZaskFaceFittingHandleInfo::freeModule(void* handle) {
    const int32_t code =
        vision::callModule(&vision::FaceFittingApi::FaceFitting_ReleaseHandle2, vision::kVisionNoModule, &handle);
    if (code == vision::kVisionNoModule) logNoRelease(m_type, code);
}

void ZaskExpressionDetectHandleInfo::freeModule(void* handle) {
    const int32_t code = vision::callModule(&vision::FaceAttrApi::FS_ReleaseAttrHandle, vision::kVisionNoModule, handle);
    if (code == vision::kVisionNoModule) logNoRelease(m_type, code);
}

void registerZaskHandleInfoCreators() {
    using Factory = ZaskAlgorithmHandleManager::ZaskHandleInfoFactory;
    Factory::registerCreator(FACE, [](AlgorithmType) -> ZaskHandleInfo* { return new ZaskFaceHandleInfo(); });
    Factory::registerCreator(HAND, [](AlgorithmType) -> ZaskHandleInfo* { return new ZaskHandHandleInfo(); });
    Factory::registerCreator(FACE_FITTING,
                             [](AlgorithmType) -> ZaskHandleInfo* { return new ZaskFaceFittingHandleInfo(); });
    Factory::registerCreator(EXPRESSION_DETECT,
                             [](AlgorithmType) -> ZaskHandleInfo* { return new ZaskExpressionDetectHandleInfo(); });
}

}  // namespace Zask
