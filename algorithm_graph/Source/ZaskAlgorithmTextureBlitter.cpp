#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

ZaskAlgorithmTextureBlitter::ZaskAlgorithmTextureBlitter(ZaskApplication* application)
    : ZaskAlgorithmImageProducer(application) {
    m_type = TEXTURE_BLIT;
    m_inputTypes[0] = RESULT_INPUT;
    m_outputTypes[0] = RESULT_BLIT_IMAGE;
    doFixParams(nullptr);
}

uint32_t ZaskAlgorithmTextureBlitter::doFixParams(const ZaskAlgorithmParamOverrides* overrides) {
    const PixelReadParams* params =
        overrides ? dynamic_cast<const PixelReadParams*>(overrides->structParam) : nullptr;
    setParamIfNoOverride(overrides, kDstWidthKey, static_cast<int64_t>(params ? params->dstWidth : 0));
    setParamIfNoOverride(overrides, kDstHeightKey, static_cast<int64_t>(params ? params->dstHeight : 0));
    return ZASK_STATUS_SUCCESS;
}

void ZaskAlgorithmTextureBlitter::onStructParamChange(const std::shared_ptr<BaseStructParam>& param) {
    LE_ASSERT_RETURN(param != nullptr);
    if (const auto* params = dynamic_cast<const PixelReadParams*>(param.get())) {
        writeIntParam(kDstWidthKey, params->dstWidth);
        writeIntParam(kDstHeightKey, params->dstHeight);
    }
    ZaskAlgorithmImageProducer::onStructParamChange(param);
}

uint32_t ZaskAlgorithmTextureBlitter::_doExecute(ZaskAlgorithmNodeContext& context) {
    if (context.enabledOutputs.empty() || context.inputBuffers.empty()) return ZASK_STATUS_NOT_READY;
    auto findItRes = context.inputBuffers.find(INPUT_0);
    if (findItRes == context.inputBuffers.end()) {
        ZASK_ASSERT_LINE("findItRes != nodeContext.inputBuffers.end()");
        return ZASK_STATUS_INPUT_MISSING;
    }
    if (!findItRes->second) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmTextureBlitter inputBuffer is null");
        return ZASK_STATUS_INPUT_MISSING;
    }
    const auto* input = dynamic_cast<const ZaskInputBuffer*>(findItRes->second.get());
    if (!input) {
        // Compatibility checks keep other kinds out; a wrongly typed buffer is no input.
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmTextureBlitter inputBuffer is null");
        return ZASK_STATUS_INPUT_MISSING;
    }
    if (input->data) return processRawImage(context, *input);
    if (input->textureId != 0) return processTexture(context, *input);
    return ZASK_STATUS_PARAM_MISSING;
}

uint32_t ZaskAlgorithmTextureBlitter::processTexture(ZaskAlgorithmNodeContext&, const ZaskInputBuffer&) {
    // The read-back through the blit device is not part of this build yet;
    // a texture input is reported as not ready rather than as produced.
    LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
            "AlgorithmTextureBlitter texture read is not available");
    return ZASK_STATUS_NOT_READY;
}

}  // namespace Zask
