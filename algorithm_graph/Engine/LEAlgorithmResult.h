#pragma once
// The scene engine's view of one pipeline's graph results: one buffer per
// algorithm type (the blit image under 3) and the buffers of effect-graph
// nodes by graph and node name.  Adapters add typed getters over the stored
// buffers.  Filled and read on the frame thread.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>

#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class LEAlgorithmManager;

class LEAlgorithmResult {
public:
    struct NamedResult {
        SharePtr<Zask::ZaskBuffer> buffer;
        int32_t executeIndex = 0;
        Zask::AlgorithmResultType resultType = Zask::RESULT_INVALID;
    };

    explicit LEAlgorithmResult(LEAlgorithmManager* owner = nullptr) : m_owner(owner) {}

    bool hasResult(int32_t type) const { return m_results.count(type) != 0; }
    // A null buffer stores nothing.
    void addResult(int32_t key, Zask::ZaskBuffer* buffer);
    void addResultByName(const std::string& graphName, const std::string& nodeName, Zask::ZaskBuffer* buffer,
                         int32_t executeIndex, Zask::AlgorithmResultType resultType);
    void clearResults();
    // Drops the buffer stored under the type; true when one was stored.
    bool removeResult(int32_t type) { return m_results.erase(type) != 0; }
    // The stored buffer of the type, or null.
    Zask::ZaskBuffer* getResult(int32_t type) const;
    const NamedResult* getResultByName(const std::string& graphName, const std::string& nodeName) const;
    size_t size() const { return m_results.size(); }

private:
    LEAlgorithmManager* m_owner;
    std::unordered_map<int32_t, SharePtr<Zask::ZaskBuffer>> m_results;
    std::map<std::pair<std::string, std::string>, NamedResult> m_named;
};

}  // namespace LustrinEngine
