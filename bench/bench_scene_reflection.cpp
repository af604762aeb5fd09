// Reflection cost of the scene engine: setting then reading a property by
// Name through its class record, against a std::unordered_map from property
// text to a pair of std::function accessors over the same members; and
// interning an already interned text as a Name, against
// std::unordered_set<std::string>::find.  Each iteration runs a batch of both
// on the same keys; ours_per_yardstick is the ratio of the two batch times.

#include <benchmark/benchmark.h>

#include <chrono>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerSetter.h"

namespace {

using namespace LustrinEngine;
using Clock = std::chrono::steady_clock;

class BenchNode : public Object {
    LTG_DECLARE_RTTI(BenchNode)
public:
    int getWidth() const { return m_width; }
    void setWidth(int v) { m_width = v; }
    int getHeight() const { return m_height; }
    void setHeight(int v) { m_height = v; }
    int getCount() const { return m_count; }
    void setCount(int v) { m_count = v; }
    int getOrder() const { return m_order; }
    void setOrder(int v) { m_order = v; }

private:
    int m_width = 0, m_height = 0, m_count = 0, m_order = 0;
};

class BenchNodeRTTI : public RTTIType<BenchNode, Object, BenchNodeRTTI> {
public:
    BenchNodeRTTI() : RTTIType(Name("BenchNode"), Name("BenchNode")) { m_kind = RTTI_KIND_CLASS; }
    void bind() override {
        registerPool(int(sizeof(BenchNode)), 32);
        Property::bind("width", &BenchNode::getWidth, &BenchNode::setWidth, 7);
        Property::bind("height", &BenchNode::getHeight, &BenchNode::setHeight, 7);
        Property::bind("count", &BenchNode::getCount, &BenchNode::setCount, 7);
        Property::bind("order", &BenchNode::getOrder, &BenchNode::setOrder, 7);
    }
    Variant createInstance() override { return createPooledInstance<BenchNode>(this); }
};
LTG_IMPLEMENT_RTTI(BenchNode, BenchNodeRTTI, "BenchNode")

void registerBench() { InitRTTIOnStart<BenchNode, Object>(); }

struct Accessors {
    std::function<void(BenchNode*, int)> set;
    std::function<int(const BenchNode*)> get;
};

// One engine with the bench class, for the whole program.
struct Engine {
    Engine() {
        RTTIManager::setAppRegistrationLists(&registerBench, nullptr);
        QuorerManager::initInstance(nullptr);
        quorer = QuorerManager::instance()->createQuorer();
        quorer->m_memoryManagerEnabled = true;
        QuorerSetter on(quorer);
        quorer->init();
    }
    Quorer* quorer;
};

Engine& engine() {
    static Engine e;
    return e;
}

constexpr int kBatch = 1000;
const char* const kProps[] = {"width", "height", "count", "order"};

// Runs a batch of ours and a batch of the yardstick per iteration and
// reports both per-operation times and their ratio.
template <class Ours, class Yard>
void runPair(benchmark::State& state, Ours&& ours, Yard&& yard) {
    double oursSeconds = 0, yardSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int i = 0; i < kBatch; ++i) ours(i);
        auto t1 = Clock::now();
        for (int i = 0; i < kBatch; ++i) yard(i);
        auto t2 = Clock::now();
        oursSeconds += std::chrono::duration<double>(t1 - t0).count();
        yardSeconds += std::chrono::duration<double>(t2 - t1).count();
    }
    const double n = double(state.iterations()) * kBatch;
    state.counters["ours_ns"] = oursSeconds * 1e9 / n;
    state.counters["yardstick_ns"] = yardSeconds * 1e9 / n;
    state.counters["ours_per_yardstick"] = yardSeconds > 0 ? oursSeconds / yardSeconds : 0;
    state.SetItemsProcessed(int64_t(n));
}

void BM_SetGetByName(benchmark::State& state) {
    QuorerSetter on(engine().quorer);
    SharePtr<BenchNode> node(lustrin_create_object<BenchNode>());
    RTTI* record = node->getRTTI();
    std::vector<Name> names(std::begin(kProps), std::end(kProps));
    std::vector<std::string> keys(std::begin(kProps), std::end(kProps));
    std::unordered_map<std::string, Accessors> table = {
        {"width", {[](BenchNode* n, int v) { n->setWidth(v); }, [](const BenchNode* n) { return n->getWidth(); }}},
        {"height", {[](BenchNode* n, int v) { n->setHeight(v); }, [](const BenchNode* n) { return n->getHeight(); }}},
        {"count", {[](BenchNode* n, int v) { n->setCount(v); }, [](const BenchNode* n) { return n->getCount(); }}},
        {"order", {[](BenchNode* n, int v) { n->setOrder(v); }, [](const BenchNode* n) { return n->getOrder(); }}},
    };
    long long sum = 0;
    runPair(
        state,
        [&](int i) {
            Property* p = record->getProperty(names[size_t(i & 3)], true);
            p->getSetter()->call(node.get(), Variant(i));
            sum += p->getGetter()->call(node.get()).asInt64();
        },
        [&](int i) {
            const Accessors& a = table.find(keys[size_t(i & 3)])->second;
            a.set(node.get(), i);
            sum += a.get(node.get());
        });
    benchmark::DoNotOptimize(sum);
}
BENCHMARK(BM_SetGetByName)->MinWarmUpTime(0.2);

void BM_InternedName(benchmark::State& state) {
    std::vector<std::string> texts;
    for (int i = 0; i < 64; ++i) texts.push_back("u_BenchUniform" + std::to_string(i));
    std::vector<Name> held(texts.begin(), texts.end());  // the texts are interned
    std::unordered_set<std::string> set(texts.begin(), texts.end());
    size_t hits = 0;
    runPair(
        state,
        [&](int i) {
            Name n(texts[size_t(i & 63)]);
            hits += n.getHash() & 1u;
        },
        [&](int i) { hits += set.find(texts[size_t(i & 63)]) != set.end(); });
    benchmark::DoNotOptimize(hits);
}
BENCHMARK(BM_InternedName)->MinWarmUpTime(0.2);

}  // namespace
