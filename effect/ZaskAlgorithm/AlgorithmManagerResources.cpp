// The graph's model files by requirement name, for the static resource peek.

#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmManager.h"

namespace VQE {

namespace {
struct PeekTable {
    std::mutex mutex;
    // A deque never moves its elements, so handed-out pointers stay valid.
    std::map<std::string, std::deque<std::string>> models;
};
PeekTable& peekTable() {
    static PeekTable* table = new PeekTable();  // never destroyed: callers keep its pointers
    return *table;
}
}  // namespace

void AlgorithmManager::registerPeekResources(const std::string& requirementName,
                                             const std::vector<std::string>& models) {
    PeekTable& table = peekTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::deque<std::string>& list = table.models[requirementName];
    for (const auto& model : models) {
        bool known = false;
        for (const auto& existing : list) known = known || existing == model;
        if (!known) list.push_back(model);
    }
}

std::vector<const char*> AlgorithmManager::peekResourcesByRequirement(const std::string& requirementName) {
    PeekTable& table = peekTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    std::vector<const char*> out;
    auto it = table.models.find(requirementName);
    if (it != table.models.end())
        for (const auto& model : it->second) out.push_back(model.c_str());
    return out;
}

}  // namespace VQE
