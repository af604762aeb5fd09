#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/blit/ZaskBlitterManager.h"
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

uint32_t ZaskAlgorithmTextureBlitter::processTexture(ZaskAlgorithmNodeContext& context, const ZaskInputBuffer& input) {
    if (!context.blitterManager || !context.container) return ZASK_STATUS_NOT_READY;
    std::shared_ptr<LEBlitter> blitter = context.blitterManager->getBlitter();
    if (!blitter) {
        ZASK_ASSERT_LINE("blitter != nullptr");
        return ZASK_STATUS_NOT_READY;
    }
    const auto* params = dynamic_cast<const PixelReadParams*>(getStructParam().get());
    if (!params) {
        ZASK_ASSERT_LINE("params");
        return ZASK_STATUS_PARAM_MISSING;
    }
    // The scales divide by the destination size; an empty destination reads nothing.
    if (params->dstWidth == 0 || params->dstHeight == 0) return ZASK_STATUS_PARAM_MISSING;

    auto* source = static_cast<ZaskTexture*>(
        context.container->getOrCreateBuffer(context.nodeId, RESULT_TEXTURE, kHiddenBufferSlot));
    if (!source) return ZASK_STATUS_NOT_READY;
    source->setWidth(input.width);
    source->setHeight(input.height);
    source->setPixelFormat(input.pixelFormat);
    source->setRotateMode(input.rotateMode);
    source->setFlipMode(input.flipMode);

    LEExternalTextureDescriptor external;
    external.textureId = static_cast<uint64_t>(input.textureId);
    external.pixelFormat = input.pixelFormat;
    external.width = source->getWidth();
    external.height = source->getHeight();
    _LETexture* texture = blitter->createTexture(external);
    source->setTexture(texture, blitter);
    source->clearDirty();
    if (!texture) return ZASK_STATUS_NOT_READY;

    const uint32_t dstWidth = params->dstWidth, dstHeight = params->dstHeight;
    for (uint32_t slot : context.enabledOutputs) {
        if (getResultType(slot) != RESULT_BLIT_IMAGE) continue;
        auto* image = static_cast<ZaskBlitImage*>(context.container->getOrCreateBuffer(
            context.nodeId, RESULT_BLIT_IMAGE, slot, [dstWidth, dstHeight](ZaskBuffer* pooled) {
                auto* candidate = static_cast<ZaskBlitImage*>(pooled);
                return candidate->getPixelFormat() == LE_PIXEL_FORMAT_RGBA8 && candidate->getWidth() == dstWidth &&
                       candidate->getHeight() == dstHeight && candidate->hasOwnMemory();
            }));
        image->setAlign(4);
        image->setWidth(dstWidth);
        image->setHeight(dstHeight);
        image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
        image->setSrcImage(source);
        image->setXScale(static_cast<float>(source->getWidth()) / static_cast<float>(dstWidth));
        image->setYScale(static_cast<float>(source->getHeight()) / static_cast<float>(dstHeight));
        image->setRotateMode(source->getRotateMode());
        image->setFlipMode(source->getFlipMode());
        const uint32_t frameRotation = image->getRotateMode();
        if (image->isDirty()) image->genData();
        if (!image->getData()) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "AlgorithmTextureBlitter gen dst image null data");
            return ZASK_STATUS_INPUT_MISSING;
        }
        LETextureReadDescriptor read;
        read.source = texture;
        read.x = params->regionX;
        read.y = params->regionY;
        read.width = params->regionWidth;
        read.height = params->regionHeight;
        read.outputWidth = static_cast<int32_t>(dstWidth);
        read.outputHeight = static_cast<int32_t>(dstHeight);
        read.outputFormat = LE_PIXEL_FORMAT_RGBA8;
        read.flip = static_cast<LEFlipMode>(params->flipMode);
        read.rotate = static_cast<LERotateMode>(params->rotation);
        read.filter = static_cast<LEFilterMode>(params->readOption);
        read.output = image->getData();
        LEBlitResult result = params->syncRead ? blitter->readTextureSync(read) : blitter->readTexture(read);
        result.waitUntilCompleted();
        // A read that did not complete left the pixels undefined: the image is
        // not handed on as if it held the frame.
        const int32_t readStatus = result.commandBuffer ? result.commandBuffer->getBlitStatus() : -1;
        if (readStatus != LE_BLIT_STATUS_COMPLETED) {
            LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                    "AlgorithmTextureBlitter read texture failed, status %d", readStatus);
            return ZASK_STATUS_INPUT_MISSING;
        }
        image->setRotateMode(static_cast<LERotateMode>((params->rotation + frameRotation) % 4));
        image->clearDirty();
    }
    return ZASK_STATUS_SUCCESS;
}

}  // namespace Zask
