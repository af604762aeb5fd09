#pragma once
// A way of folding the graphs of all clients into one merged graph.

#include <vector>

#include "foundation/Thread/RefBase.h"

namespace Zask {

class Graph;
class MergedGraph;

class GraphMergePolicy : public LustrinEngine::RefBase {
public:
    virtual void merge(MergedGraph* mergedGraph, const std::vector<Graph*>& graphs) = 0;

protected:
    ~GraphMergePolicy() override = default;
};

}  // namespace Zask
