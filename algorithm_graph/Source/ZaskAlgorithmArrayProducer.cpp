#include "algorithm_graph/Source/ZaskAlgorithmArrayProducer.h"

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

ZaskAlgorithmArrayProducer::ZaskAlgorithmArrayProducer(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = ARRAY_BUFFER_PRODUCER;
    m_outputTypes[0] = RESULT_ARRAY;
}

uint32_t ZaskAlgorithmArrayProducer::_doExecute(ZaskAlgorithmNodeContext& context) {
    const auto* info = dynamic_cast<const AlgorithmInputInfo*>(m_structParam.get());
    if (!info) return ZASK_STATUS_PARAM_MISSING;
    const AlgorithmInput* input = findFrameInput(context, info->inputSource);
    if (!input) return ZASK_STATUS_INPUT_MISSING;
    if (!input->data) {
        ZASK_ASSERT_LINE("findInputRes->second.data");
        return ZASK_STATUS_INPUT_MISSING;
    }
    if (!context.enabledOutputs.count(0)) return ZASK_STATUS_SUCCESS;
    LE_ASSERT_RETURN(context.container, ZASK_STATUS_NOT_READY);
    auto* buffer = static_cast<ZaskArrayBuffer*>(context.container->getOrCreateBuffer(context.nodeId, RESULT_ARRAY, 0));
    buffer->setStride(input->width);
    buffer->setLength(input->height);
    buffer->setData(input->data);
    return ZASK_STATUS_SUCCESS;
}

}  // namespace Zask
