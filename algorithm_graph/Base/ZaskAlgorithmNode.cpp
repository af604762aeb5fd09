#include "algorithm_graph/Base/ZaskAlgorithmNode.h"

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

ZaskAlgorithmNode::ZaskAlgorithmNode(ZaskApplication* application, const ZaskAlgorithmConfig& config)
    : m_config(config), m_profiler(LustrinEngine::makeShare<ZaskAlgorithmProfiler>()), m_application(application) {
    if (config.structParam) m_config.structParam = std::shared_ptr<BaseStructParam>(config.structParam->clone());
}

ZaskAlgorithmNode::~ZaskAlgorithmNode() { reset(); }

void ZaskAlgorithmNode::reset() {
    m_profiler->reset();
    m_inputs.clear();
    m_config.enabledOutputs.clear();
    m_config.intParams.clear();
    m_config.floatParams.clear();
    m_config.stringParams.clear();
    m_config.structParam.reset();
    m_config.enable = true;
    m_changed = true;
}

void ZaskAlgorithmNode::refreshConfig(const ZaskAlgorithmConfig& config) { m_config = config; }

void ZaskAlgorithmNode::setInput(uint32_t slot, ZaskAlgorithmNode* source, uint32_t sourceSlot) {
    if (!source) return;
    m_inputs[slot] = {LustrinEngine::SharePtr<ZaskAlgorithmNode>(source), sourceSlot};
    m_changed = true;
}

namespace {

// The entries of `configured` whose value differs from what was last handed
// down; `handed` then holds the configured values.
template <class Map>
Map changedEntries(const Map& configured, Map& handed) {
    Map changed;
    for (const auto& entry : configured) {
        auto found = handed.find(entry.first);
        if (found != handed.end() && found->second == entry.second) continue;
        changed.insert(entry);
        handed[entry.first] = entry.second;
    }
    return changed;
}

}  // namespace

uint32_t ZaskAlgorithmNode::preExecute() {
    if (!m_algorithm || !m_config.enable) return 0;
    // Only what the configuration changed goes down: an algorithm may revise
    // a value itself (a fast mode without its model, a one-shot force), and
    // copying the unchanged setting again every frame would undo that.
    if (m_handedTo != m_algorithm.get()) {
        m_handed = Handed();
        m_handedTo = m_algorithm.get();
    }
    m_algorithm->updateIntParam(changedEntries(m_config.intParams, m_handed.intParams));
    m_algorithm->updateFloatParam(changedEntries(m_config.floatParams, m_handed.floatParams));
    m_algorithm->updateStringParam(changedEntries(m_config.stringParams, m_handed.stringParams));
    if (m_config.structParam != m_handed.structParam) {
        m_algorithm->updateStructParam(m_config.structParam);
        m_handed.structParam = m_config.structParam;
    }
    if (!m_algorithm->isInit()) m_algorithm->init();
    return m_algorithm->getProfiler()->getInitStatus();
}

void ZaskAlgorithmNode::execute(const ZaskAlgorithmExecuteContext& context) {
    _beginProfiler(context.container);
    if (!isStatusSuccess(preExecute())) return;
    if (m_changed) {
        _checkEnableOutputs();
        _checkCompatible();
        m_changed = false;
    }
    ZaskAlgorithmNodeContext nodeContext;
    nodeContext.container = context.container;
    nodeContext.nodeId = getID();
    nodeContext.frameIndex = context.frameIndex;
    nodeContext.enabledOutputs = m_config.enabledOutputs;
    nodeContext.blitterManager = context.blitterManager;
    nodeContext.intParams = context.intParams;
    nodeContext.floatParams = context.floatParams;
    nodeContext.stringParams = context.stringParams;
    nodeContext.inputs = context.inputs;
    nodeContext.executeIndex = context.executeIndex;
    nodeContext.userValue = context.userValue;
    for (const auto& input : m_inputs) {
        ZaskBuffer* buffer = nullptr;
        ZaskMidBuffer* midBuffer = nullptr;
        if (context.container && input.second.first) {
            buffer = context.container->getBuffer(input.second.first->getID(), input.second.second);
            midBuffer = context.container->getMidBuffer(input.second.first->getID(), input.second.second);
        }
        nodeContext.inputBuffers[input.first] = buffer;
        nodeContext.inputMidBuffers[input.first] = midBuffer;
    }
    m_algorithm->execute(nodeContext);
    _endProfiler(context.container);
}

void ZaskAlgorithmNode::_beginProfiler(BufferContainer* container) {
    m_profiler->reset();
    _refreshProfilerToBuffers(container);
}

void ZaskAlgorithmNode::_endProfiler(BufferContainer* container) {
    m_profiler->copyFrom(m_algorithm ? m_algorithm->getProfiler() : nullptr);
    _refreshProfilerToBuffers(container);
}

void ZaskAlgorithmNode::_refreshProfilerToBuffers(BufferContainer* container) {
    if (!container) return;
    const double runTime = m_profiler->getRunTimeStamp();
    container->visitBuffers(getID(), [runTime](ZaskBuffer* buffer) {
        LE_ASSERT_RETURN(buffer, false);
        buffer->setRunTime(runTime);
        return true;
    });
}

void ZaskAlgorithmNode::_checkEnableOutputs() {
    if (!m_config.enabledOutputs.empty() || !m_algorithm) return;
    for (const auto& output : m_algorithm->getOutputTypeMap()) m_config.enabledOutputs.insert(output.first);
}

void ZaskAlgorithmNode::_checkCompatible() {
    if (!m_algorithm) return;
    for (auto it = m_inputs.begin(); it != m_inputs.end();) {
        const AlgorithmResultType type =
            it->second.first ? it->second.first->getAlgorithmResultType(it->second.second) : RESULT_INVALID;
        if (m_algorithm->checkInputSupport(it->first, type)) {
            ++it;
        } else {
            it = m_inputs.erase(it);
        }
    }
    const auto& outputs = m_algorithm->getOutputTypeMap();
    for (auto it = m_config.enabledOutputs.begin(); it != m_config.enabledOutputs.end();) {
        if (outputs.count(*it)) {
            ++it;
        } else {
            it = m_config.enabledOutputs.erase(it);
        }
    }
}

}  // namespace Zask
