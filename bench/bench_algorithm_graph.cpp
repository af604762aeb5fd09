// One steady-state frame of the algorithm graph (refresh, prepare, execute,
// result reads) over three graphs of 30 scripted nodes that merge into one
// chain of 30, against the yardstick of the same 30 algorithm objects'
// execute called directly in dependency order.
//
// Counters: buffers the container made per frame (goal 0) and heap
// allocations per frame (all of them, counted by operator new).

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/MergedGraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"

namespace {
std::atomic<uint64_t> g_allocations{0};
}

void* operator new(size_t size) {
    g_allocations.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }

using namespace Zask;
using namespace Zask::testing;

namespace {

constexpr int kNodes = 30;
constexpr int kGraphs = 3;

// A fixed unit of CPU work, kept from being optimised away.
volatile uint64_t g_sink = 0;
void workUnit() {
    uint64_t x = 0x9E3779B97F4A7C15ull;
    for (int i = 0; i < 2000; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    g_sink = g_sink + x;
}

AlgorithmScript script(bool withInput) {
    AlgorithmScript result;
    if (withInput) result.inputs = {{0, RESULT_IMAGE}};
    result.outputs = {{0, RESULT_IMAGE}};
    result.keepContext = false;
    result.work = [](ScriptedAlgorithm&, ZaskAlgorithmNodeContext&) { workUnit(); };
    return result;
}

struct Setup {
    ScopedScriptedType head{SKELETON, script(false)};
    ScopedScriptedType body{HAND, script(true)};
    std::unique_ptr<AlgorithmService> service;
    std::vector<std::string> names;

    Setup() {
        AlgorithmService::InitConfig config;
        config.applicationName = "bench";
        service = AlgorithmService::createService(config);
        for (int i = 0; i < kNodes; ++i) names.push_back("n" + std::to_string(i));
        for (int g = 0; g < kGraphs; ++g) {
            GraphCreateInfo info;
            info.name = "graph" + std::to_string(g);
            SubGraphCreateInfo main{"main", true, {}};
            for (int i = 0; i < kNodes; ++i) {
                GraphNodeCreateInfo node;
                node.name = names[size_t(i)];
                node.type = i == 0 ? SKELETON : HAND;
                info.nodes.push_back(node);
                main.nodeNames.push_back(node.name);
                // Each node reads its predecessor: the chain is the dependency order.
                if (i > 0) info.links.push_back({names[size_t(i - 1)], 0, node.name, 0});
            }
            info.subGraphs.push_back(main);
            service->addGraph(Graph::createGraph(info));
        }
        for (int i = 0; i < 3; ++i) frame();
    }

    void frame() {
        service->refresh();
        AlgorithmService::PrepareContext prepare;
        service->prepare(prepare);
        ExecuteContext execute;
        execute.subGraphName = "main";
        service->execute(execute);
        AlgorithmResult* result = service->getResult(0, 0);
        for (const std::string& name : names) benchmark::DoNotOptimize(result->getZaskBuffer("graph0", name, 0));
    }
};

void BM_GraphFrame(benchmark::State& state) {
    Setup setup;
    BufferContainer* container = setup.service->getBufferContainer(0, 0);
    const uint64_t createdBefore = container->getCreatedCount();
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) setup.frame();
    state.counters["buffers_per_frame"] =
        benchmark::Counter(double(container->getCreatedCount() - createdBefore) / double(state.iterations()));
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(g_allocations.load() - allocationsBefore) / double(state.iterations()));
    state.counters["merged_nodes"] = double(setup.service->getMergedGraph()->getNodes().size());
}
BENCHMARK(BM_GraphFrame);

// The yardstick: the same algorithm objects, executed directly in order.
void BM_DirectCalls(benchmark::State& state) {
    Setup setup;
    BufferContainer* container = setup.service->getBufferContainer(0, 0);
    Graph* graph = setup.service->getGraph("graph0");
    std::vector<ZaskAlgorithm*> algorithms;
    std::vector<ZaskAlgorithmNodeContext> contexts(kNodes);
    AlgorithmInputMap inputs;
    for (int i = 0; i < kNodes; ++i) {
        MergedGraphNode* merged = graph->getNode(setup.names[size_t(i)])->getMergedNode();
        algorithms.push_back(merged->getAlgorithm().get());
        ZaskAlgorithmNodeContext& context = contexts[size_t(i)];
        context.container = container;
        context.nodeId = merged->getAlgorithmNode()->getID();
        context.enabledOutputs = {0};
        context.inputs = &inputs;
        if (i > 0) {
            context.inputBuffers[0] =
                container->getBuffer(graph->getNode(setup.names[size_t(i - 1)])->getMergedNode()->getAlgorithmNode()->getID(), 0);
        }
    }
    const uint64_t allocationsBefore = g_allocations.load();
    for (auto _ : state) {
        for (int i = 0; i < kNodes; ++i) algorithms[size_t(i)]->execute(contexts[size_t(i)]);
    }
    state.counters["allocations_per_frame"] =
        benchmark::Counter(double(g_allocations.load() - allocationsBefore) / double(state.iterations()));
}
BENCHMARK(BM_DirectCalls);

}  // namespace
