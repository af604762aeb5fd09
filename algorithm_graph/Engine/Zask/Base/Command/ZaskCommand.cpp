#include "algorithm_graph/Engine/Zask/Base/Command/ZaskCommand.h"

#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/Graph.h"
#include "foundation/log/LELogSystem.h"

namespace Zask {

bool isEmptyName(const std::string& name) { return name.empty() || name == "nil"; }

void logCommandAssert(const char* condition, const char* source, int line) {
    LustrinEngine::g_leLogT(source, line, LustrinEngine::LE_LOG_ERROR, LustrinEngine::LE_GAME_TAG,
                            "LEAssert_Return failed:%s, %s(%d)\n", condition, source, line);
}

bool ZaskCommand::forEachGraph(AlgorithmService* service, const char* source, const char* missingGraphAssert,
                               const std::function<bool(Graph&)>& perGraph) const {
    if (!isEmptyName(m_graphName)) {
        Graph* graph = service->getGraph(m_graphName);
        if (!graph) {
            if (missingGraphAssert) logCommandAssert(missingGraphAssert, source, __LINE__);
            return false;
        }
        return perGraph(*graph);
    }
    bool any = false;
    // Every graph runs, also after one succeeded.
    for (const auto& graph : service->getGraphs()) {
        if (graph && perGraph(*graph)) any = true;
    }
    return any;
}

}  // namespace Zask
