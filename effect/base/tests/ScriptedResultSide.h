#pragma once
// An algorithm system that hands out prepared result records by requirement
// bit, for the result getters of the effect manager and the C interfaces.
// It is a real VQE::AlgorithmSystem (some getters serve only that kind) that
// runs no detector.

#include <bitset>
#include <map>
#include <memory>
#include <string>

#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmInternalResult.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"

namespace em_test {

// The prepared records, owned by the test; the side reads them at each call.
struct ResultShelf {
    std::map<int, std::unique_ptr<algorithm_internal_result_st>> records;
    int asked = 0;

    template <class Record>
    Record& put(int bit) {
        auto* record = new Record();
        records[bit].reset(record);
        return *record;
    }
};

class ScriptedResultSide : public VQE::AlgorithmSystem {
public:
    explicit ScriptedResultSide(ResultShelf* shelf) : m_shelf(shelf) {}
    int init(ResourceFinder*, const std::string&, VQS::VqeEventSystem*) override { return 0; }
    int refreshAlgorithm(const VqeRequirement&) override { return 0; }
    algorithm_internal_result_st* getAlgorithmResult(const std::bitset<128>& bits) override {
        ++m_shelf->asked;
        for (auto& [bit, record] : m_shelf->records) {
            std::bitset<128> one;
            one.set(static_cast<size_t>(bit));
            if (one == bits) return record.get();
        }
        return nullptr;
    }

private:
    ResultShelf* m_shelf;
};

inline char* noResultFinder(void*, const char*, const char*) { return nullptr; }

// Gives the manager the scripted side and initialises it (no GL needed).
inline int initWithShelf(VQE::EffectManager& manager, ResultShelf& shelf) {
    manager.setAlgorithmSystemFactory(
        [&shelf] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new ScriptedResultSide(&shelf)); });
    return manager.init(nullptr, &noResultFinder, "unit", nullptr);
}

}  // namespace em_test
