#include "algorithm_graph/Source/ZaskAlgorithmImageProducer.h"

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

ZaskAlgorithmImageProducer::ZaskAlgorithmImageProducer(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = RAW_IMAGE_PRODUCER;
    m_outputTypes[0] = RESULT_BLIT_IMAGE;
}

uint32_t ZaskAlgorithmImageProducer::_doExecute(ZaskAlgorithmNodeContext& context) {
    const auto* info = dynamic_cast<const AlgorithmInputInfo*>(m_structParam.get());
    LE_ASSERT_RETURN(info != nullptr, ZASK_STATUS_PARAM_MISSING);
    if (info->inputType != DATA) {
        ZASK_ASSERT_LINE("info->inputType == AlgorithmInputType::DATA");
        return ZASK_STATUS_PARAM_MISSING;
    }
    const AlgorithmInput* input = findFrameInput(context, info->inputSource);
    if (!input) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG, "AlgorithmImageProducer has no input");
        return ZASK_STATUS_INPUT_MISSING;
    }
    if (!input->data) {
        ZASK_ASSERT_LINE("findInputRes->second.data");
        return ZASK_STATUS_INPUT_MISSING;
    }
    LE_ASSERT_RETURN(context.container, ZASK_STATUS_NOT_READY);
    auto* buffer = static_cast<ZaskInputBuffer*>(
        context.container->getOrCreateBuffer(context.nodeId, RESULT_INPUT, kHiddenBufferSlot));
    buffer->assign(*input);
    buffer->textureId = 0;
    processRawImage(context, *buffer);
    return ZASK_STATUS_SUCCESS;
}

uint32_t ZaskAlgorithmImageProducer::processRawImage(ZaskAlgorithmNodeContext& context, const ZaskInputBuffer& input) {
    LE_ASSERT_RETURN(context.container, ZASK_STATUS_NOT_READY);
    for (uint32_t slot : context.enabledOutputs) {
        if (getResultType(slot) != RESULT_BLIT_IMAGE) continue;
        auto* image = static_cast<ZaskBlitImage*>(context.container->getOrCreateBuffer(
            context.nodeId, RESULT_BLIT_IMAGE, slot,
            [](ZaskBuffer* pooled) { return !static_cast<ZaskBlitImage*>(pooled)->hasOwnMemory(); }));
        image->setWidth(input.width);
        image->setHeight(input.height);
        image->setPixelFormat(input.pixelFormat);
        image->setRotateMode(input.rotateMode);
        image->setFlipMode(input.flipMode);
        image->setData(const_cast<void*>(input.data));
        // The pixels were made at this size and orientation, rows unpadded.
        image->setSrcImage(image, 1);
        image->setXScale(input.xScale);
        image->setYScale(input.yScale);
        image->clearDirty();
    }
    return ZASK_STATUS_SUCCESS;
}

}  // namespace Zask
