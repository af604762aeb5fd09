#pragma once
// The slot maps that graph nodes and merged nodes keep at both ends of a link:
// input slot -> (source slot, source), output slot -> [(destination slot, destination)].

#include <algorithm>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Zask {
namespace internal {

// An input slot takes one source: false when it already has one.
template <class Node>
bool addInputEntry(std::unordered_map<int32_t, std::pair<int32_t, Node*>>& inputs, int32_t slot, Node* source,
                   int32_t sourceSlot) {
    return inputs.emplace(slot, std::make_pair(sourceSlot, source)).second;
}

// An output slot lists each (destination slot, destination) once, in link order.
template <class Node>
bool addOutputEntry(std::unordered_map<int32_t, std::vector<std::pair<int32_t, Node*>>>& outputs, int32_t slot,
                    Node* destination, int32_t destinationSlot) {
    auto& list = outputs[slot];
    const std::pair<int32_t, Node*> entry{destinationSlot, destination};
    if (std::find(list.begin(), list.end(), entry) != list.end()) return false;
    list.push_back(entry);
    return true;
}

}  // namespace internal
}  // namespace Zask
