// The scene frame's two hot paths, each beside a hand-written yardstick on
// the same data:
// - transforms: 1,000 entities ten levels deep, the root moved each frame,
//   every world matrix read; against a loop of Matrix4x4f products over the
//   same tree (parents first).  Counter transform_ratio (goal at most 1.5).
// - events: 999 events (a full ring) posted and drained per frame through the
//   scene's event system to one subscribed system; against std::mutex +
//   std::deque of shared pointers drained to a virtual handler.  Counter
//   event_ratio (goal at most 1.5).

#include <benchmark/benchmark.h>

#include <cmath>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Event.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EventSystem.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace {

using namespace LustrinEngine;

constexpr int kEntities = 1000;
constexpr int kLevels = 10;
constexpr int kEvents = EventSystem::RING_CAPACITY;

// Counts what it receives.
class CountSystem : public System {
    LTG_DECLARE_RTTI(CountSystem)
public:
    void onNotifyComponentAdded(Component*) override {}
    void onNotifyComponentRemoved(Component*) override {}
    void onUpdate(double) override {}
    void onEvent(Event* e) override { received += e->getType() >= 0 ? 1 : 0; }
    long long received = 0;
};
LTG_CLASS_RTTI(CountSystem, System, "CountSystem", "bench::CountSystem")

void registerBench() { InitRTTIOnStart<CountSystem, System>(); }

Quorer* engine() {
    static Quorer* quorer = bench::startSceneEngine(&registerBench);
    return quorer;
}

Scene* newScene(const std::vector<std::string>& systems) {
    auto* s = static_cast<Scene*>(engine()->getObjectManager()->createObject(Name("Scene"), 0));
    s->setSystemList(systems);
    return s;
}

// Level sizes 1, 111, ..., 111 (1 + 9 × 111 = 1,000); each entity's parent is
// one of the previous level.  parent[i] < i, so a forward walk meets parents first.
std::vector<int> treeParents() {
    std::vector<int> parents{-1};
    int prevStart = 0, prevCount = 1;
    for (int level = 1; level < kLevels; ++level) {
        const int start = int(parents.size());
        const int count = (kEntities - 1) / (kLevels - 1);
        for (int k = 0; k < count; ++k) parents.push_back(prevStart + k % prevCount);
        prevStart = start;
        prevCount = count;
    }
    return parents;
}

void BM_TransformFrame(benchmark::State& state) {
    engine();
    SharePtr<Scene> scene(newScene({"TransformSystem"}));
    const std::vector<int> parents = treeParents();
    std::vector<Transform*> transforms;
    std::vector<Matrix4x4f> locals;
    for (size_t i = 0; i < parents.size(); ++i) {
        Entity* e = scene->createEntity();
        auto* t = static_cast<Transform*>(e->addComponentBy(Name("Transform")));
        t->setLocalPosition({0.1f * float(i % 7), 0.2f, -0.3f});
        t->setLocalEulerAngles({float(i % 13), float(i % 5), 0});
        if (parents[i] >= 0) transforms[size_t(parents[i])]->addTransform(t);
        transforms.push_back(t);
        locals.push_back(t->getLocalMatrix());
    }
    std::vector<Matrix4x4f> worlds(parents.size());
    float x = 0;
    float sum = 0;
    const bench::SideBySide times = bench::timeSideBySide(
        state,
        [&] {
            x += 0.01f;
            // The root keeps its other coordinates, as the yardstick's matrix does.
            transforms[0]->setLocalPosition({x, 0.2f, -0.3f});
            for (Transform* t : transforms) sum += t->getWorldMatrix()[12];
        },
        [&] {
            locals[0].m_Data[12] = x;
            for (size_t i = 0; i < parents.size(); ++i) {
                worlds[i] = parents[i] < 0 ? locals[i] : worlds[size_t(parents[i])] * locals[i];
                sum += worlds[i][12];
            }
        });
    benchmark::DoNotOptimize(sum);
    // Both sides must have computed the same world matrices.
    for (size_t i = 0; i < parents.size(); ++i) {
        const Matrix4x4f& w = transforms[i]->getWorldMatrix();
        for (int k = 0; k < 16; ++k) {
            if (std::fabs(w[k] - worlds[i][k]) > 1e-3f) {
                state.SkipWithError("world matrices differ from the yardstick's");
                return;
            }
        }
    }
    state.counters["transform_ratio"] = times.ours / times.theirs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_TransformFrame)->UseManualTime()->MinTime(1.0);

struct PlainEvent {
    int type;
};
struct PlainHandler {
    virtual ~PlainHandler() = default;
    virtual void onEvent(const PlainEvent& e) { received += e.type >= 0 ? 1 : 0; }
    long long received = 0;
};

void BM_EventFrame(benchmark::State& state) {
    engine();
    SharePtr<Scene> scene(newScene({"EventSystem", "CountSystem"}));
    scene->onUpdate(0.0);
    auto* counter = static_cast<CountSystem*>(scene->getSystemBy(Name("CountSystem")));
    std::vector<SharePtr<Event>> events;
    std::vector<std::shared_ptr<PlainEvent>> plain;
    for (int i = 0; i < kEvents; ++i) {
        events.emplace_back(Event::create(i, i % 3));
        plain.push_back(std::make_shared<PlainEvent>(PlainEvent{i}));
    }
    std::mutex lock;
    std::deque<std::shared_ptr<PlainEvent>> queue;
    std::unique_ptr<PlainHandler> handler(new PlainHandler());
    const bench::SideBySide times = bench::timeSideBySide(
        state,
        [&] {
            for (const SharePtr<Event>& e : events) scene->postEvent(e.get());
            scene->onUpdate(0.0);
        },
        [&] {
            for (const auto& e : plain) {
                std::lock_guard<std::mutex> g(lock);
                queue.push_back(e);
            }
            std::deque<std::shared_ptr<PlainEvent>> drained;
            {
                std::lock_guard<std::mutex> g(lock);
                drained.swap(queue);
            }
            for (const auto& e : drained) handler->onEvent(*e);
        });
    if (counter->received != handler->received) state.SkipWithError("events lost");
    state.counters["event_ratio"] = times.ours / times.theirs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kEvents);
}
BENCHMARK(BM_EventFrame)->UseManualTime()->MinTime(1.0);

}  // namespace
