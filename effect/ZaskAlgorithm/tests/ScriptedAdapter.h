#pragma once
// Test support: an adapter whose node name, dependencies, parameter keys and
// conversion come from a script, and a guard that registers its creator for
// a type and restores the previous one afterwards.

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Base/Graph.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"

namespace calv_test {

struct ScriptedRecord : algorithm_internal_result_st {
    int value = 0;
    int clears = 0;
    const char* getClassName() const override { return "scripted_record"; }
    algorithm_internal_result_st* clone() const override { return new ScriptedRecord(*this); }
    void clear() override {
        value = 0;
        ++clears;
    }
};

struct AdapterScript {
    std::string nodeName;
    std::vector<Zask::AlgorithmType> dependencies;
    Zask::AlgorithmResultType resultType = Zask::RESULT_INVALID;
    bool keepAlive = false;
    bool sameParams = true;
    bool paramDirty = false;
    // Effect key -> node key.
    std::map<std::string, std::string> paramKeys;
    bool makesRecord = true;
    std::function<bool(VQE::ConversionContext&)> convert;
    std::function<void(Zask::GraphNode*, VQE::RequirementUpdateContext&)> update;
};

// Everything scripted adapters did, shared by all of them.
struct AdapterJournal {
    std::vector<std::string> calls;
    int created = 0;
    int count(const std::string& call) const {
        int n = 0;
        for (const auto& c : calls) n += c == call ? 1 : 0;
        return n;
    }
};

class ScriptedAdapter : public VQE::ZaskAdapterBase {
public:
    ScriptedAdapter(Zask::AlgorithmType type, AdapterScript script, AdapterJournal* journal)
        : m_script(std::move(script)), m_journal(journal) {
        m_type = type;
        m_resultType = m_script.resultType;
        m_dependencies = m_script.dependencies;
        m_nodeName = m_script.nodeName;
        if (m_journal) ++m_journal->created;
    }
    bool keepNodeAlive() override { return m_script.keepAlive; }
    bool isSameParams(const VqeAlgorithmArrayExtParam&, const VqeAlgorithmArrayExtParam&) override {
        return m_script.sameParams;
    }
    bool checkParamDirty(const VQE::ZaskProcessInfo&, const VQE::ZaskRuntimeInfo&) override {
        record("dirty?");
        return m_script.paramDirty;
    }
    std::string getParamKey(const std::string& key) const override {
        auto found = m_script.paramKeys.find(key);
        return found == m_script.paramKeys.end() ? std::string() : found->second;
    }
    algorithm_internal_result_st* makeOldResult() override {
        record("make");
        return m_script.makesRecord ? new ScriptedRecord() : nullptr;
    }
    AdapterScript& script() { return m_script; }

protected:
    void _updateRequirement(Zask::GraphNode* node, VQE::RequirementUpdateContext& context) override {
        record("update " + node->getName() + " seq " + std::to_string(context.sequence));
        if (m_script.update) m_script.update(node, context);
    }
    bool _zask2OldAlgorithmResult(VQE::ConversionContext& context) override {
        record("convert " + m_nodeName);
        return m_script.convert ? m_script.convert(context) : true;
    }

private:
    void record(const std::string& call) {
        if (m_journal) m_journal->calls.push_back(call);
    }
    AdapterScript m_script;
    AdapterJournal* m_journal;
};

class ScopedAdapter {
public:
    ScopedAdapter(Zask::AlgorithmType type, AdapterScript script, AdapterJournal* journal = nullptr) : m_type(type) {
        m_previous = VQE::ZaskAlgorithmAdapterManager::registerAdapterCreator(
            type, [type, script, journal]() { return std::make_shared<ScriptedAdapter>(type, script, journal); });
    }
    ~ScopedAdapter() { VQE::ZaskAlgorithmAdapterManager::registerAdapterCreator(m_type, m_previous); }
    ScopedAdapter(const ScopedAdapter&) = delete;
    ScopedAdapter& operator=(const ScopedAdapter&) = delete;

private:
    Zask::AlgorithmType m_type;
    VQE::ZaskAlgorithmAdapterManager::Creator m_previous;
};

inline VqeRequirement requirementOf(std::initializer_list<int> bits, uint64_t param = 0) {
    VqeRequirement requirement;
    for (int bit : bits) requirement.enableRequiremnetBit(bit);
    requirement.algorithmParam = param;
    return requirement;
}

inline std::bitset<128> maskOf(std::initializer_list<int> bits) {
    std::bitset<128> mask;
    for (int bit : bits) mask.set(static_cast<size_t>(bit));
    return mask;
}

}  // namespace calv_test
