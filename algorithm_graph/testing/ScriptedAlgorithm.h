#pragma once
// Test support: an algorithm whose tables, stage statuses and written
// buffers come from a script, registered for any type through the register.
// It stands in for module wrappers in tests and benchmarks.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"

namespace Zask {
namespace testing {

class ScriptedAlgorithm;

struct AlgorithmScript {
    std::unordered_map<uint32_t, AlgorithmResultType> inputs;
    std::unordered_map<uint32_t, AlgorithmResultType> outputs;
    uint32_t preConfigStatus = ZASK_STATUS_SUCCESS;
    uint32_t initStatus = ZASK_STATUS_SUCCESS;
    uint32_t applyStatus = ZASK_STATUS_SUCCESS;
    uint32_t executeStatus = ZASK_STATUS_SUCCESS;
    uint32_t drawStatus = ZASK_STATUS_SUCCESS;
    uint32_t destroyStatus = ZASK_STATUS_SUCCESS;
    int32_t loadModelResult = 0;
    // Writes every enabled output slot's buffer (of its table type) during
    // execute; the writer, if set, fills it.
    bool writeOutputs = true;
    // Keeps a copy of each execute's node context for lastContext (off in
    // benchmarks: the copy allocates).
    bool keepContext = true;
    std::function<void(ScriptedAlgorithm&, ZaskAlgorithmNodeContext&, ZaskBuffer&, uint32_t slot)> writer;
    // Runs at every execute before the buffers are written.
    std::function<void(ScriptedAlgorithm&, ZaskAlgorithmNodeContext&)> work;
};

// What every scripted algorithm did, in order ("init", "apply", "execute",
// "draw", "destroy", "int:key=value", ...).
struct ScriptJournal {
    std::vector<std::string> calls;
    int32_t created = 0;
    int32_t deleted = 0;
    int32_t count(const std::string& call) const;
    void clear() { *this = ScriptJournal(); }
};

class ScriptedAlgorithm : public ZaskAlgorithm {
public:
    ScriptedAlgorithm(ZaskApplication* application, AlgorithmType type, AlgorithmScript script,
                      ScriptJournal* journal = nullptr);

    AlgorithmScript& script() { return m_script; }
    // The input buffers of the last execute.
    const ZaskAlgorithmNodeContext* lastContext() const { return m_hasContext ? &m_lastContext : nullptr; }
    std::vector<uint32_t> lastEnabledOutputs() const;
    void record(const std::string& call) {
        if (m_journal) m_journal->calls.push_back(call);
    }
    using ZaskAlgorithm::checkSkip;

protected:
    ~ScriptedAlgorithm() override;

    int32_t _doLoadModel(ZaskAlgorithmModel& model) override;
    uint32_t _doPreConfig(const ZaskAlgorithmConfig& config) override;
    uint32_t _doInit() override;
    uint32_t _doDestroy() override;
    uint32_t _doApply(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doExecute(ZaskAlgorithmNodeContext& context) override;
    uint32_t _doDraw(ZaskAlgorithmNodeContext& context) override;
    void _doApplyParam(int32_t id, float value) override;
    void onIntParamChange(const std::string& key, int64_t value) override;
    void onFloatParamChange(const std::string& key, float value) override;
    void onStringParamChange(const std::string& key, const std::string& value) override;
    void dealMessage(const AlgorithmMessage& message) override;

private:
    AlgorithmScript m_script;
    ScriptJournal* m_journal;
    ZaskAlgorithmNodeContext m_lastContext;
    bool m_hasContext = false;
};

// Registers a creator for the type that makes scripted algorithms with the
// script; the guard puts back the creator the type had before.  The built-in
// registrations run first, so a platform made later cannot replace the
// scripted creator with the type's real node.
class ScopedScriptedType {
public:
    ScopedScriptedType(AlgorithmType type, AlgorithmScript script, ScriptJournal* journal = nullptr);
    ~ScopedScriptedType();
    ScopedScriptedType(const ScopedScriptedType&) = delete;
    ScopedScriptedType& operator=(const ScopedScriptedType&) = delete;

private:
    AlgorithmType m_type;
    ZaskAlgorithmRegister::AlgorithmCreator m_previous;
};

}  // namespace testing
}  // namespace Zask
