#include "algorithm_graph/testing/ScriptedAlgorithm.h"

#include <algorithm>

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmModel.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"

namespace Zask {
namespace testing {

int32_t ScriptJournal::count(const std::string& call) const {
    return static_cast<int32_t>(std::count(calls.begin(), calls.end(), call));
}

ScriptedAlgorithm::ScriptedAlgorithm(ZaskApplication* application, AlgorithmType type, AlgorithmScript script,
                                     ScriptJournal* journal)
    : ZaskAlgorithm(application), m_script(std::move(script)), m_journal(journal) {
    m_type = type;
    m_inputTypes = m_script.inputs;
    m_outputTypes = m_script.outputs;
    if (m_journal) ++m_journal->created;
}

ScriptedAlgorithm::~ScriptedAlgorithm() {
    if (m_journal) ++m_journal->deleted;
}

std::vector<uint32_t> ScriptedAlgorithm::lastEnabledOutputs() const {
    std::vector<uint32_t> outputs;
    if (m_hasContext) outputs.assign(m_lastContext.enabledOutputs.begin(), m_lastContext.enabledOutputs.end());
    std::sort(outputs.begin(), outputs.end());
    return outputs;
}

int32_t ScriptedAlgorithm::_doLoadModel(ZaskAlgorithmModel& model) {
    record("load:" + model.name);
    return m_script.loadModelResult;
}

uint32_t ScriptedAlgorithm::_doPreConfig(const ZaskAlgorithmConfig&) {
    record("preconfig");
    return m_script.preConfigStatus;
}

uint32_t ScriptedAlgorithm::_doInit() {
    record("init");
    return m_script.initStatus;
}

uint32_t ScriptedAlgorithm::_doDestroy() {
    record("destroy");
    return m_script.destroyStatus;
}

uint32_t ScriptedAlgorithm::_doApply(ZaskAlgorithmNodeContext&) {
    record("apply");
    return m_script.applyStatus;
}

uint32_t ScriptedAlgorithm::_doExecute(ZaskAlgorithmNodeContext& context) {
    record("execute");
    if (m_script.keepContext) {
        m_lastContext = context;
        m_hasContext = true;
    }
    if (m_script.work) m_script.work(*this, context);
    if (m_script.writeOutputs && context.container) {
        for (uint32_t slot : context.enabledOutputs) {
            const AlgorithmResultType type = getResultType(slot);
            if (type == RESULT_INVALID) continue;
            ZaskBuffer* buffer = context.container->getOrCreateBuffer(context.nodeId, type, slot);
            if (buffer && m_script.writer) m_script.writer(*this, context, *buffer, slot);
        }
    }
    return m_script.executeStatus;
}

uint32_t ScriptedAlgorithm::_doDraw(ZaskAlgorithmNodeContext&) {
    record("draw");
    return m_script.drawStatus;
}

void ScriptedAlgorithm::_doApplyParam(int32_t id, float value) {
    record("param:" + std::to_string(id) + "=" + std::to_string(value));
}

void ScriptedAlgorithm::onIntParamChange(const std::string& key, int64_t value) {
    record("int:" + key + "=" + std::to_string(value));
}

void ScriptedAlgorithm::onFloatParamChange(const std::string& key, float value) {
    record("float:" + key + "=" + std::to_string(value));
}

void ScriptedAlgorithm::onStringParamChange(const std::string& key, const std::string& value) {
    record("string:" + key + "=" + value);
}

void ScriptedAlgorithm::dealMessage(const AlgorithmMessage& message) {
    record("message:" + std::to_string(message.type));
}

ScopedScriptedType::ScopedScriptedType(AlgorithmType type, AlgorithmScript script, ScriptJournal* journal)
    : m_type(type) {
    initAlgorithmMetaData();  // the platform's own order
    initAlgorithmRegister();
    ZaskAlgorithmRegister& registry = ZaskAlgorithmRegister::instance();
    if (const auto* previous = registry.getAlgorithmCreator(type)) m_previous = *previous;
    registry.registerAlgorithm(type, [type, script, journal](ZaskApplication* application) -> ZaskAlgorithm* {
        return new ScriptedAlgorithm(application, type, script, journal);
    });
}

ScopedScriptedType::~ScopedScriptedType() { ZaskAlgorithmRegister::instance().registerAlgorithm(m_type, m_previous); }

}  // namespace testing
}  // namespace Zask
