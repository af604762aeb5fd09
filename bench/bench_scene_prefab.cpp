// Prefab copies and override recording on a 200-entity tree (Transform and
// two more components per entity, four levels):
// - instantiate: Prefab::instantiate into a scene (linked copies) against
//   Entity::cloneObject of the same tree added to the same scene, both then
//   cleared.  Counter instantiate_ratio (goal at most 1.3).
// - overrides: PrefabInstance::updateOverrides of an unchanged instance
//   against instantiating the prefab.  Counter overrides_to_instantiate.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Prefab.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace {

using namespace LustrinEngine;

constexpr int kEntities = 200;

class WeightComponent : public Component {
    LTG_DECLARE_RTTI(WeightComponent)
public:
    bool isUniqueInEntity() const override { return false; }
    float getWeight() const { return m_weight; }
    void setWeight(float w) { m_weight = w; }
    float m_weight = 1.0f;
};
LTG_CLASS_RTTI(WeightComponent, Component, "WeightComponent", "bench::WeightComponent",
               Property::bind("weight", &WeightComponent::getWeight, &WeightComponent::setWeight, 7);)

void registerBench() { InitRTTIOnStart<WeightComponent, Component>(); }

Quorer* engine() {
    static Quorer* quorer = bench::startSceneEngine(&registerBench);
    return quorer;
}

template <class T>
T* make(const char* name) {
    return static_cast<T*>(engine()->getObjectManager()->createObject(Name(name), 0));
}

// A tree of kEntities entities, each parent with up to six children.
Entity* buildTree(Scene* scene) {
    std::vector<Entity*> made;
    for (int i = 0; i < kEntities; ++i) {
        Entity* e = scene->createEntityBy("e" + std::to_string(i));
        auto* t = static_cast<Transform*>(e->addComponentBy(Name("Transform")));
        t->setLocalPosition({float(i), 0, 0});
        static_cast<WeightComponent*>(e->addComponentBy(Name("WeightComponent")))->setWeight(float(i));
        static_cast<WeightComponent*>(e->addComponentBy(Name("WeightComponent")))->setWeight(-float(i));
        if (i > 0) made[size_t((i - 1) / 6)]->getTransform()->addTransform(t);
        made.push_back(e);
    }
    return made[0];
}

void BM_Instantiate(benchmark::State& state) {
    engine();
    SharePtr<Scene> source(make<Scene>("Scene"));
    SharePtr<Prefab> prefab(make<Prefab>("Prefab"));
    prefab->init(buildTree(source.get()));
    SharePtr<Scene> target(make<Scene>("Scene"));
    Entity* root = prefab->getRootEntity();
    size_t count = 0;
    const bench::SideBySide times = bench::timeSideBySide(
        state,
        [&] {
            prefab->instantiate(target.get(), false);
            count += size_t(target->getEntities().size());
            target->removeAllEntity();
        },
        [&] {
            CloneTable table;
            auto* copy = static_cast<Entity*>(root->cloneObject(&table));
            walkEntityTree(copy, [&](Entity* e) { target->addEntity(e, -1); });
            count -= size_t(target->getEntities().size());
            target->removeAllEntity();
        });
    if (count != 0) state.SkipWithError("copies differ in size");
    state.counters["instantiate_ratio"] = times.ours / times.theirs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_Instantiate)->UseManualTime()->MinTime(1.0);

void BM_UpdateOverrides(benchmark::State& state) {
    engine();
    SharePtr<Scene> source(make<Scene>("Scene"));
    SharePtr<Prefab> prefab(make<Prefab>("Prefab"));
    prefab->init(buildTree(source.get()));
    SharePtr<Scene> target(make<Scene>("Scene"));
    SharePtr<Scene> scratch(make<Scene>("Scene"));
    SharePtr<PrefabInstance> instance(make<PrefabInstance>("PrefabInstance"));
    prefab->instantiate(target.get(), false);
    instance->setRootEntity(prefab->instantiate(target.get(), false));
    bool clean = true;
    const bench::SideBySide times = bench::timeSideBySide(
        state,
        [&] {
            instance->updateOverrides();
            clean = clean && instance->getOverrides().empty();
        },
        [&] {
            prefab->instantiate(scratch.get(), false);
            scratch->removeAllEntity();
        });
    if (!clean) state.SkipWithError("an unchanged instance recorded overrides");
    state.counters["overrides_to_instantiate"] = times.ours / times.theirs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntities);
}
BENCHMARK(BM_UpdateOverrides)->UseManualTime()->MinTime(1.0);

}  // namespace
