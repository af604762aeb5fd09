#include "algorithm_graph/Source/ZaskAlgorithmExtTextureProducer.h"

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

ZaskAlgorithmExtTextureProducer::ZaskAlgorithmExtTextureProducer(ZaskApplication* application)
    : ZaskAlgorithm(application) {
    m_type = EXT_TEXTURE_PRODUCER;
    m_outputTypes[0] = RESULT_INPUT;
}

uint32_t ZaskAlgorithmExtTextureProducer::_doExecute(ZaskAlgorithmNodeContext& context) {
    const auto* info = dynamic_cast<const AlgorithmInputInfo*>(m_structParam.get());
    LE_ASSERT_RETURN(info, ZASK_STATUS_PARAM_MISSING);
    if (!context.enabledOutputs.count(0)) return ZASK_STATUS_SUCCESS;
    const AlgorithmInput* input = findFrameInput(context, info->inputSource);
    if (!input) {
        LE_LOGT(LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_ALGORITHM_TAG,
                "AlgorithmExtTextureProducer has no input");
        return ZASK_STATUS_INPUT_MISSING;
    }
    LE_ASSERT_RETURN(context.container, ZASK_STATUS_NOT_READY);
    auto* buffer = static_cast<ZaskInputBuffer*>(context.container->getOrCreateBuffer(context.nodeId, RESULT_INPUT, 0));
    buffer->assign(*input);
    return ZASK_STATUS_SUCCESS;
}

}  // namespace Zask
