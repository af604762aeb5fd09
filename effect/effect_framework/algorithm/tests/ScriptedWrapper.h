#pragma once
// A detector wrapper whose task only records that it ran: enough to drive the
// base class's run protocol and the system's bookkeeping without a model.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmBase.h"
#include "effect/effect_framework/algorithm/AlgorithmTask.h"

namespace VQE {
namespace testing_support {

struct CountRecord : algorithm_internal_result_st {
    int runs = 0;
    int value = 0;
    algorithm_internal_result_st* clone() const override { return new CountRecord(*this); }
    void clear() override {
        runs = 0;
        value = 0;
    }
};

// A gate a task may wait on, opened by the test.
struct Gate {
    std::mutex mutex;
    std::condition_variable cond;
    bool open = true;
    void close() {
        std::lock_guard<std::mutex> lock(mutex);
        open = false;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            open = true;
        }
        cond.notify_all();
    }
    void wait() {
        std::unique_lock<std::mutex> lock(mutex);
        cond.wait(lock, [this] { return open; });
    }
};

class CountTask : public AlgorithmTask {
public:
    CountTask(const uint8_t* data, int32_t w, int32_t h, double ts, int value, Gate* gate,
              std::atomic<int>* executed)
        : AlgorithmTask(data, w, h, 0, ts), m_value(value), m_gate(gate), m_executed(executed) {}
    int getId() override { return 7; }
    void doExecute() override {
        if (m_gate) m_gate->wait();
        auto* record = static_cast<CountRecord*>(result());
        if (record) {
            ++record->runs;
            record->value = m_value;
        }
        if (m_executed) ++*m_executed;
    }
    bool forced = false;
    void setForceMode(bool force) override { forced = force; }

private:
    int m_value;
    Gate* m_gate;
    std::atomic<int>* m_executed;
};

class ScriptedWrapper : public AlgorithmBase {
public:
    explicit ScriptedWrapper(int bit, std::string key = "scripted", int initResult = 0)
        : m_key(std::move(key)), m_initResult(initResult) {
        AlgorithmBits type;
        type.set(bit);
        setType(type);
        m_results.emplace_back(new CountRecord);
        m_results.emplace_back(new CountRecord);
    }
    int init(ResourceFinder*) override {
        ++inits;
        return m_initResult;
    }
    void release() override { ++releases; }
    const std::string getHandleKey() override { return m_key; }
    std::string getAlgorithmName() override { return m_key; }
    AlgorithmTask* generateTask(const uint8_t* data, int32_t w, int32_t h, int32_t, VRC::CBundle&, double ts, float,
                                float) override {
        ++generated;
        if (!makeTasks) return nullptr;
        return new CountTask(data, w, h, ts, ++sequence, gate, &executed);
    }
    int getAdditionalResources(const char* const*& list) override {
        list = extraNames.empty() ? nullptr : extraNames.data();
        return static_cast<int>(extraNames.size());
    }
    bool isSupportFrontFacing() const override { return frontFacing; }
    void flipResult(algorithm_internal_result_st*) override { ++flips; }
    std::string getRequirementTag() const override { return requirementTag; }
    void parseParam(cJSON*, algorithm_internal_param_st*) override { ++parses; }
    void useParamRecord() { m_param.reset(new algorithm_internal_param_st); }
    void setDefaultModels(std::vector<std::string> names) { m_defaultModelNames = std::move(names); }
    void setAssignedModels(std::vector<std::string> names) {
        m_assignedModelNames = std::move(names);
        m_useAssignedModelNames = true;
    }
    CountRecord* slot(int i) { return static_cast<CountRecord*>(m_results[i].get()); }

    std::string m_key;
    int m_initResult;
    int inits = 0;
    int releases = 0;
    int generated = 0;
    int sequence = 0;
    int flips = 0;
    int parses = 0;
    bool makeTasks = true;
    bool frontFacing = true;
    std::string requirementTag;
    Gate* gate = nullptr;
    std::atomic<int> executed{0};
    std::vector<const char*> extraNames;
};

}  // namespace testing_support
}  // namespace VQE
