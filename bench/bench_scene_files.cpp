// Reading engine files: one generated file of 2,000 objects (numbers, a
// vector, a name, a list and a reference to an earlier object, forming a
// tree), written as text and as binary.  Each iteration reads every object
// of the text file through a fresh asset manager, parses the same text with
// yaml-cpp alone (YAML::LoadAll, since the file holds one document per
// object) plus a walk over every node (the yardstick), and reads every object
// of the binary file.  Counters: text_per_yaml_walk (goal at most 2.5) and
// binary_speedup, the text read's time over the binary read's (goal at
// least 4).

#include <benchmark/benchmark.h>

#include <yaml-cpp/yaml.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/InitRTTIOnStart.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/SerializedFile.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace {

using namespace LustrinEngine;
using Clock = std::chrono::steady_clock;

constexpr int kObjects = 2000;

class BenchItem : public Object {
    LTG_DECLARE_RTTI(BenchItem)
public:
    int getCount() const { return m_count; }
    void setCount(int v) { m_count = v; }
    float getRatio() const { return m_ratio; }
    void setRatio(float v) { m_ratio = v; }
    const Vector3f& getPosition() const { return m_position; }
    void setPosition(const Vector3f& v) { m_position = v; }
    Vector getTags() const { return m_tags; }
    void setTags(const Vector& v) { m_tags = v; }
    BenchItem* getPrevious() const { return m_previous.get(); }
    void setPrevious(BenchItem* p) { m_previous = p; }

    int m_count = 0;
    float m_ratio = 0;
    Vector3f m_position;
    Vector m_tags;
    SharePtr<BenchItem> m_previous;
};

class BenchItemRTTI : public RTTIType<BenchItem, Object, BenchItemRTTI> {
public:
    BenchItemRTTI() : RTTIType(Name("BenchItem"), Name("BenchItem")) {
        m_kind = RTTI_KIND_CLASS;
        m_local = true;
    }
    void bind() override {
        registerPool(int(sizeof(BenchItem)), 32);
        Property::bind("count", &BenchItem::getCount, &BenchItem::setCount, 7);
        Property::bind("ratio", &BenchItem::getRatio, &BenchItem::setRatio, 7);
        Property::bind("position", &BenchItem::getPosition, &BenchItem::setPosition, 7);
        Property::bind("tags", &BenchItem::getTags, &BenchItem::setTags, 7);
        Property::bind("previous", &BenchItem::getPrevious, &BenchItem::setPrevious, 7);
    }
    Variant createInstance() override { return createPooledInstance<BenchItem>(this); }
};
LTG_IMPLEMENT_RTTI(BenchItem, BenchItemRTTI, "BenchItem")

void registerBench() { InitRTTIOnStart<BenchItem, Object>(); }

// One engine and one package folder with both files, for the whole program.
struct Package {
    Package() {
        quorer = bench::startSceneEngine(&registerBench);
        root = (std::filesystem::temp_directory_path() / "calv_bench_scene_files").string();
        std::filesystem::create_directories(root);

        SharePtr<AssetManager> writer(createManager());
        std::vector<SharePtr<BenchItem>> items;
        for (int i = 0; i < kObjects; ++i) {
            SharePtr<BenchItem> item(static_cast<BenchItem*>(
                quorer->getObjectManager()->createObject(Name("BenchItem"), 0)));
            item->setName("item" + std::to_string(i));
            item->m_count = i;
            item->m_ratio = 0.25f * float(i % 17);
            item->m_position = Vector3f(float(i), 0.5f, -float(i) / 3.0f);
            item->m_tags = Vector{Variant("a"), Variant(i), Variant(1.5)};
            if (i > 0) item->m_previous = items[size_t(i / 2)];  // a tree of references, 11 deep
            items.push_back(item);
        }
        // An object has one position: file them one path at a time.
        for (int i = 0; i < kObjects; ++i)
            writer->getObjectPersistent()->makeObjectPersistentAtLocalId(items[size_t(i)]->getInstanceId(), i + 1,
                                                                         "items.scene");
        writer->getObjectPersistent()->writeFile(Name("items.scene"), true);
        for (int i = 0; i < kObjects; ++i)
            writer->getObjectPersistent()->makeObjectPersistentAtLocalId(items[size_t(i)]->getInstanceId(), i + 1,
                                                                         "items.bin.scene");
        writer->getObjectPersistent()->writeFile(Name("items.bin.scene"), false);
        std::ifstream in(root + "/items.scene", std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        text = s.str();
        for (auto& item : items) item->m_previous = nullptr;
    }
    AssetManager* createManager() {
        auto* m = static_cast<AssetManager*>(quorer->getObjectManager()->createObject(Name("AssetManager"), 0));
        m->setRootDir(root);
        return m;
    }
    // Reads every object of the file through a fresh asset manager; the
    // objects go when the call returns.
    size_t readAll(const char* name) {
        SharePtr<AssetManager> manager(createManager());
        ObjectPersistent* p = manager->getObjectPersistent();
        SharePtr<SerializedFile> file = p->getSerializedFile(p->insertPathId(Name(name)));
        LoadContext context;
        std::vector<Object*> objects;
        if (file->initReader(Name(name))) file->readAllObjects(objects, &context);
        context.closeFiles();
        std::vector<SharePtr<Object>> held(objects.begin(), objects.end());
        size_t n = 0;
        for (auto& o : held) n += o ? 1 : 0;
        for (auto& o : held)
            if (o) static_cast<BenchItem*>(o.get())->m_previous = nullptr;
        return n;
    }
    Quorer* quorer;
    std::string root;
    std::string text;
};

Package& package() {
    static Package p;
    return p;
}

size_t walk(const YAML::Node& node) {
    size_t n = 1;
    if (node.IsScalar()) return n + node.Scalar().size();
    for (auto it = node.begin(); it != node.end(); ++it) {
        if (node.IsMap()) {
            n += walk(it->first) + walk(it->second);
        } else {
            n += walk(*it);
        }
    }
    return n;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

void BM_SceneFileRead(benchmark::State& state) {
    Package& p = package();
    double textMs = 0, yamlMs = 0, binaryMs = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        size_t text = p.readAll("items.scene");
        textMs += msSince(t0);
        auto t1 = Clock::now();
        size_t nodes = 0;
        for (const YAML::Node& document : YAML::LoadAll(p.text)) nodes += walk(document);
        benchmark::DoNotOptimize(nodes);
        yamlMs += msSince(t1);
        auto t2 = Clock::now();
        size_t binary = p.readAll("items.bin.scene");
        binaryMs += msSince(t2);
        if (text != size_t(kObjects) || binary != size_t(kObjects)) state.SkipWithError("objects missing");
    }
    const double n = double(state.iterations());
    state.counters["text_ms"] = textMs / n;
    state.counters["yaml_walk_ms"] = yamlMs / n;
    state.counters["binary_ms"] = binaryMs / n;
    state.counters["text_per_yaml_walk"] = textMs / yamlMs;
    state.counters["binary_speedup"] = textMs / binaryMs;
    state.SetItemsProcessed(int64_t(state.iterations()) * kObjects * 2);
}
BENCHMARK(BM_SceneFileRead)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
