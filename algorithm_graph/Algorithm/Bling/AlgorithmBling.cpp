#include "algorithm_graph/Algorithm/Bling/AlgorithmBling.h"

#include "algorithm_graph/Algorithm/Bling/BlingApi.h"
#include "algorithm_graph/Algorithm/Bling/BlingBuffer.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/Common/AlgorithmNodeUtil.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

namespace {
const char* const kMode = "bling_detect_mode";
// The name the graph metadata lists for the same setting.
const char* const kMetaDataMode = "bling_highlight_mode";
}

AlgorithmBling::AlgorithmBling(ZaskApplication* application) : ZaskAlgorithm(application) {
    m_type = BLING;
    m_inputTypes[INPUT_0] = RESULT_BLIT_IMAGE;
    m_outputTypes[0] = RESULT_BLING;
}

AlgorithmBling::~AlgorithmBling() { _doDestroy(); }

uint32_t AlgorithmBling::_doInit() {
    if (m_detector) return NODE_STATUS_SUCCESS;
    if (BBR_CreateHandler(&m_detector) != 0 || !m_detector) {
        m_detector = nullptr;
        return NODE_STATUS_MODULE_FAILED;
    }
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmBling::_doDestroy() {
    BBR_ReleaseHandle(m_detector);
    m_detector = nullptr;
    return NODE_STATUS_SUCCESS;
}

uint32_t AlgorithmBling::_doExecute(ZaskAlgorithmNodeContext& context) {
    const ZaskImage* image = nullptr;
    const uint32_t status =
        fetchImage(context, INPUT_0, {"zaskBuffer != nodeContext.inputBuffers.end()", "input", "input->getData()"},
                   image);
    if (status != NODE_STATUS_SUCCESS) return status;
    const AlgorithmArgs args = AlgorithmUtil::toAlgorithmArgs(image);
    if (args.pixel_fmt != 0 && args.pixel_fmt != 1) {
        ZASK_ASSERT_LINE("false");
        return NODE_STATUS_BAD_FORMAT;
    }
    if (!context.container) {
        ZASK_ASSERT_LINE("container");
        return NODE_STATUS_INPUT_MISSING;
    }
    // The node's own name wins; a setting under the metadata name reaches
    // the node too; neither set means corners.
    auto mode = m_intParams.find(kMode);
    if (mode == m_intParams.end()) mode = m_intParams.find(kMetaDataMode);
    vorpa::bling::BlingBlingResult result{};
    if (BBR_Corner_OP(m_detector, static_cast<const uint8_t*>(args.image), args.pixel_fmt, args.image_width,
                      args.image_height, args.image_stride, mode == m_intParams.end() ? 0 : int32_t(mode->second),
                      &result) != 0)
        return NODE_STATUS_SUCCESS;  // the previous points stay
    auto* buffer =
        dynamic_cast<BlingBuffer*>(context.container->getOrCreateBuffer(context.nodeId, getResultType(0), 0));
    if (!buffer) {
        ZASK_ASSERT_LINE("outputBuffer");
        return NODE_STATUS_INPUT_MISSING;
    }
    if (!buffer->result) buffer->result = LustrinEngine::SharePtr<BlingResult>(new BlingResult());
    const float W = float(args.image_width), H = float(args.image_height);
    buffer->result->points.resize(size_t(result.count));
    for (int32_t i = 0; i < result.count; ++i)
        buffer->result->points[size_t(i)] = LustrinEngine::Vector3f(
            result.points[i][0] / W, (H - result.points[i][1]) / H, result.points[i][2]);
    return NODE_STATUS_SUCCESS;
}

}  // namespace Zask
