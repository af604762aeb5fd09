// The engine instance without a graphics device: current-instance setters,
// the creation and teardown orders of its managers (through recording creator
// hooks), frame steps and pause debt on an injected clock, the labelled heap
// and pool functions, attached algorithm managers, the builtin effect
// configuration and the builtin uniform names.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/AlgorithmService.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/Graph.h"
#include "algorithm_graph/Base/GraphNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "foundation/MemoryManager/MemoryManager.h"
#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/Time/FSystemTime.h"
#include "foundation/tests/EngineLogCapture.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinEffectConfig.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/MemoryMacros.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/PipelineManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/UniformBuiltinName.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"
#include "scene_engine/tests/EngineFixture.h"
#include "scene_engine/tests/QuorerHooks.h"
#include "scene_engine/tests/RecordingScriptManager.h"

namespace calv_testing {
namespace {

// ---------------------------------------------------------------- setters

TEST(QuorerSetterTest, NestedSettersRestoreInOrderAndNoInstanceAnswersNullWithOneLine) {
    QuorerManager manager;
    manager.init();
    Quorer* a = manager.createQuorer();
    Quorer* b = manager.createQuorer();
    struct Step {
        const char* where;
        Quorer* expected;
    };
    std::vector<Step> seen;
    {
        QuorerSetter outer(a);
        seen.push_back({"inside A", Quorer::current()});
        {
            QuorerSetter inner(b);
            seen.push_back({"inside B", Quorer::current()});
        }
        seen.push_back({"after B", Quorer::current()});
    }
    seen.push_back({"after A", Quorer::current()});
    const std::vector<Quorer*> expected = {a, b, a, nullptr};
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t i = 0; i < seen.size(); ++i) EXPECT_EQ(seen[i].expected, expected[i]) << seen[i].where;

    EngineLogCapture log;
    EXPECT_EQ(Quorer::instance(), nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:quorer"), 1);
    EXPECT_EQ(manager.getQuorerCount(), 2);
    manager.destroyQuorer(a);
    manager.destroyQuorer(b);
}

TEST(QuorerManagerTest, DestroyingAnInstanceOutsideTheSetStillEndsIt) {
    QuorerManager manager;
    manager.init();
    int owner = 0;
    Quorer* a = manager.createQuorer();
    a->m_owner = &owner;
    EXPECT_TRUE(manager.removeQuorer(&owner));
    {
        QuorerSetter on(a);
        a->init();
    }
    // Not in the set any more; destroying still deinitialises and frees it
    // (AddressSanitizer finds a leak otherwise).
    manager.destroyQuorer(a);
    EXPECT_EQ(manager.getQuorerCount(), 0);
}

// ---------------------------------------------------------------- life cycle

class QuorerLifecycleTest : public EngineTest {
protected:
    void SetUp() override {
        m_hooks.install();
        EngineTest::SetUp();
    }
    void TearDown() override {
        EngineTest::TearDown();
        m_hooks.uninstall();
    }
    RecordingModuleHooks m_hooks;
};

TEST_F(QuorerLifecycleTest, InitMakesTheManagersInOrderAndDeinitEndsThemInReverse) {
    // State letters: M memory, O objects, A assets, U uniform names, E events,
    // P prefabs, L pipelines.
    const std::vector<std::string> created = {
        "create AsyncLoader MO",           "init AsyncLoader MO",       "create Calibrate MOAU",
        "init Calibrate MOAU",             "create Input MOAU",         "init Input MOAU",
        "create AudioManager MOAU",        "init AudioManager MOAU",    "create BuiltinObject MOAU",
        "init BuiltinObject MOAU",         "create GeometryProcessor MOAUEP", "init GeometryProcessor MOAUEP",
        "create BufferManager MOAUEPL",    "init BufferManager MOAUEPL", "create TextureManager MOAUEPL",
        "init TextureManager MOAUEPL",     "create RenderTextureManager MOAUEPL",
        "init RenderTextureManager MOAUEPL",
    };
    EXPECT_EQ(m_hooks.events(), created);
    m_hooks.clear();
    m_quorer->init();
    EXPECT_TRUE(m_hooks.events().empty()) << "a second init makes nothing";

    m_quorer->deinit();
    const std::vector<std::string> ended = {
        "deinit BufferManager MOAUEP",     "destroy BufferManager",     "deinit TextureManager MOAUEP",
        "destroy TextureManager",          "deinit RenderTextureManager MOAUEP", "destroy RenderTextureManager",
        "deinit GeometryProcessor MOAUEP", "destroy GeometryProcessor", "deinit BuiltinObject MOAU",
        "destroy BuiltinObject",           "deinit AudioManager MOAU",  "destroy AudioManager",
        "deinit Input MOAU",               "destroy Input",             "deinit Calibrate MOAU",
        "destroy Calibrate",               "deinit AsyncLoader MO",     "destroy AsyncLoader",
    };
    EXPECT_EQ(m_hooks.events(), ended);
    EXPECT_EQ(m_quorer->getPipelineManager(), nullptr);
    EXPECT_EQ(m_quorer->getUniformBuiltinName(), nullptr);

    void* firstInput = nullptr;
    m_hooks.clear();
    m_quorer->init();
    firstInput = m_quorer->getModule(QuorerModule::Input);
    EXPECT_NE(firstInput, nullptr);
    EXPECT_EQ(m_hooks.count("create "), int(QuorerModule::Count));
    EXPECT_NE(m_quorer->getPipelineManager(), nullptr);
    EXPECT_NE(m_quorer->getUniformBuiltinName(), nullptr);
}

TEST_F(QuorerLifecycleTest, OnLoadBeforeInitLogsAndMakesNothing) {
    m_quorer->deinit();
    EngineLogCapture log;
    m_quorer->onLoad(nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:m_inited"), 1);
    EXPECT_FALSE(m_quorer->isLoaded());
    EXPECT_EQ(m_quorer->getRendererDeviceManager(), nullptr);
    EXPECT_EQ(m_quorer->getDeviceTextureManager(), nullptr);
}

TEST_F(QuorerLifecycleTest, WithoutADeviceTheInstanceAnswersDefaults) {
    const DeviceLimits limits = m_quorer->getDeviceLimits();
    EXPECT_EQ(limits.maxTextureSize, 4096);
    EXPECT_EQ(limits.maxTextureImageUnits, 256);
    EXPECT_EQ(limits.maxVertexUniformVectors, 256);
    EXPECT_EQ(limits.maxFragmentUniformVectors, 0);
    EXPECT_EQ(limits.maxVaryingVectors, 0);
    EXPECT_EQ(m_quorer->getRendererType(), RendererType::Null);
    EXPECT_EQ(m_quorer->getRendererDevice(), nullptr);
    EXPECT_EQ(Quorer::getVersion(), "10.57.0");
    EXPECT_FALSE(m_quorer->isLustrinFaceMakeupFetchEnabled());
}

// ---------------------------------------------------------------- scripts

class QuorerScriptTest : public QuorerLifecycleTest {
protected:
    void SetUp() override {
        ScriptManager::registerFactory(&makeRecordingManager);
        QuorerLifecycleTest::SetUp();
    }
    void TearDown() override {
        QuorerLifecycleTest::TearDown();
        ScriptManager::registerFactory(nullptr);
    }
    RecordingScriptManager* scripts() const { return RecordingScriptManager::s_current; }
};

TEST_F(QuorerScriptTest, GlobalsAreBoundInOrderAndTheHostCallbackIsHandedOn) {
    ASSERT_NE(scripts(), nullptr);
    // Nothing attached: the instance made its own algorithm manager.
    EXPECT_EQ(scripts()->singletons, (std::vector<std::string>{"Calibrate", "Input", "BuiltinObject", "AppInfo",
                                                               "PrefabManager", "Algorithm", "Geometry"}));
    EXPECT_EQ(RecordingScriptManager::s_lastCallback, nullptr);

    FakeAlgorithmManagers fakes;
    FakeAlgorithmManager* camera = fakes.make();
    FakeAlgorithmManager* photo = fakes.make();
    m_quorer->deinit();
    m_quorer->attachAlgorithm(fakes.handle(camera));
    m_quorer->attachPhotoAlgorithm(fakes.handle(photo));
    void* seenState = nullptr;
    m_quorer->m_scriptBindCallback = [&seenState](void* state) { seenState = state; };
    m_quorer->init();
    ASSERT_NE(scripts(), nullptr);
    EXPECT_EQ(scripts()->singletons,
              (std::vector<std::string>{"Calibrate", "Input", "BuiltinObject", "AppInfo", "PrefabManager", "Algorithm",
                                        "PhotoAlgorithm", "Geometry"}));
    auto* callback = static_cast<std::function<void(void*)>*>(RecordingScriptManager::s_lastCallback);
    ASSERT_NE(callback, nullptr);
    int state = 0;
    (*callback)(&state);
    EXPECT_EQ(seenState, &state);
    m_quorer->deinit();
    fakes.release(camera);
    fakes.release(photo);
    EXPECT_TRUE(camera->dead);
    EXPECT_TRUE(photo->dead);
}

TEST_F(QuorerScriptTest, GarbageIsCollectedWhenDirtyPausedOrNotAndOnUnload) {
    RecordingScriptManager* s = scripts();
    ASSERT_NE(s, nullptr);
    m_quorer->onUpdateFrame(0.016);
    EXPECT_TRUE(s->calls.empty());
    s->dirty = true;
    m_quorer->onUpdateFrame(0.016);
    m_quorer->onPause(-1);
    m_quorer->onUpdateFrame(0.016);
    m_quorer->onResume(-1);
    EXPECT_EQ(s->calls, (std::vector<std::string>{"garbageCollect", "garbageCollect"}));
    s->calls.clear();
    // No context on this thread: the instance gets the null device.
    m_quorer->onLoad(nullptr);
    ASSERT_TRUE(m_quorer->isLoaded());
    EXPECT_EQ(m_quorer->getRendererType(), RendererType::Null);
    m_quorer->onUnload();
    EXPECT_EQ(s->calls, (std::vector<std::string>{"clear", "garbageCollect"}));
    EXPECT_EQ(m_hooks.count("unload BuiltinObject"), 1);
}

// ---------------------------------------------------------------- frame steps

int64_t s_clockMicros = 0;
int64_t fakeMicros() { return s_clockMicros; }

class RecordingViewer : public Viewer {
public:
    void onUpdate(double dt) override { steps.push_back(dt); }
    std::vector<double> steps;
};

class QuorerFrameTest : public QuorerLifecycleTest {
protected:
    void SetUp() override {
        QuorerLifecycleTest::SetUp();
        FSystemTime::Clock clock;
        clock.monotonicMicros = &fakeMicros;
        FSystemTime::setClock(clock);
        s_clockMicros = 5000000;
        m_viewer = SharePtr<RecordingViewer>(new RecordingViewer());
        m_quorer->addViewer(m_viewer.get());
    }
    void TearDown() override {
        FSystemTime::resetClock();
        m_viewer = nullptr;
        QuorerLifecycleTest::TearDown();
    }
    SharePtr<RecordingViewer> m_viewer;
};

TEST_F(QuorerFrameTest, ImplausibleStepsAreLoggedAndCountZero) {
    struct Row {
        double dt;
        double counted;
        const char* line;
    };
    const Row rows[] = {
        {1000.0, 1000.0, nullptr},
        {1000.5, 0.0, "The frametime interval is too large: 1000.500000"},
        {-0.1, 0.0, "The frametime interval is less than 0: -0.100000!"},
        {0.016, 0.016, nullptr},
    };
    double gameTime = 0.0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.dt);
        EngineLogCapture log;
        m_quorer->onUpdateFrame(row.dt);
        gameTime += row.counted;
        EXPECT_DOUBLE_EQ(m_quorer->getFrameDelta(), row.counted);
        EXPECT_DOUBLE_EQ(m_quorer->getGameTime(), gameTime);
        EXPECT_DOUBLE_EQ(m_viewer->steps.back(), row.counted);
        if (row.line) EXPECT_EQ(log.count(row.line), 1);
    }
    EXPECT_EQ(m_viewer->steps.size(), 4u);
    EXPECT_EQ(m_hooks.count("update Input"), 4);
    EXPECT_EQ(m_hooks.count("update Calibrate"), 4);
}

TEST_F(QuorerFrameTest, PauseDebtComesOffTheFirstStepAfterAFullPause) {
    m_quorer->onPause(1);  // audio only
    EXPECT_EQ(m_hooks.count("pause AudioManager"), 1);
    EXPECT_FALSE(m_quorer->isPaused());
    m_quorer->onUpdateFrame(0.5);
    EXPECT_DOUBLE_EQ(m_quorer->getGameTime(), 0.5);
    m_quorer->onResume(1);
    EXPECT_EQ(m_hooks.count("resume AudioManager"), 1);

    m_hooks.clear();
    m_quorer->onPause(-1);
    EXPECT_TRUE(m_quorer->isPaused());
    s_clockMicros += 2000000;
    // Paused: assets and prefabs still tick, nothing else.
    m_quorer->onUpdateFrame(1.0);
    EXPECT_DOUBLE_EQ(m_quorer->getFrameDelta(), 0.0);
    EXPECT_DOUBLE_EQ(m_quorer->getGameTime(), 0.5);
    EXPECT_EQ(m_hooks.count("update"), 0);
    EXPECT_EQ(m_viewer->steps.size(), 1u);
    m_quorer->onResume(-1);
    EXPECT_FALSE(m_quorer->isPaused());
    m_quorer->onUpdateFrame(2.05);
    EXPECT_NEAR(m_quorer->getFrameDelta(), 0.05, 1e-6);
    EXPECT_NEAR(m_quorer->getGameTime(), 0.55, 1e-6);
    // The debt is paid once.
    m_quorer->onUpdateFrame(0.02);
    EXPECT_NEAR(m_quorer->getFrameDelta(), 0.02, 1e-9);
}

TEST_F(QuorerFrameTest, AResumeWithoutAFullPauseOwesNothing) {
    m_quorer->onResume(-1);
    m_quorer->onUpdateFrame(0.02);
    EXPECT_NEAR(m_quorer->getFrameDelta(), 0.02, 1e-9);
}

TEST_F(QuorerFrameTest, EngineTimeIsTheHostsAndGameTimeTheStepsSum) {
    m_quorer->setEngineTime(123.5);
    m_quorer->onUpdateFrame(0.25);
    EXPECT_DOUBLE_EQ(m_quorer->getEngineTime(), 123.5);
    EXPECT_DOUBLE_EQ(m_quorer->getGameTime(), 0.25);
    EXPECT_TRUE(m_quorer->isOnRenderThread());
}

// ---------------------------------------------------------------- memory

class MemoryFunctionsTest : public EngineTest {};

TEST_F(MemoryFunctionsTest, LabelledFunctionsFollowTheSwitch) {
    MemoryManager* mm = m_quorer->getMemoryManager();
    for (bool on : {false, true}) {
        SCOPED_TRACE(on ? "switch on" : "switch off");
        m_quorer->m_memoryManagerEnabled = on;
        void* a = MallocInternal(40, 16, 0, __FILE__, __LINE__);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(mm->getAllocatorContainingPtr(a) != nullptr, on);
        auto* c = static_cast<unsigned char*>(CallocInternal(8, 8, 16, 0, __FILE__, __LINE__));
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(mm->getAllocatorContainingPtr(c) != nullptr, on);
        for (int i = 0; i < 64; ++i) EXPECT_EQ(c[i], 0) << i;
        std::memset(a, 7, 40);
        a = ReallocInternal(a, 4000, 16, 0, __FILE__, __LINE__);
        ASSERT_NE(a, nullptr);
        EXPECT_EQ(static_cast<unsigned char*>(a)[39], 7);
        // Freed by the allocator that gave it, whatever the switch says now.
        m_quorer->m_memoryManagerEnabled = !on;
        FreeInternal(a);
        FreeAllocInternal(c, 0);
    }
    m_quorer->m_memoryManagerEnabled = true;
    EngineLogCapture log;
    EXPECT_EQ(CallocInternal(SIZE_MAX / 2, 4, 16, 0, __FILE__, __LINE__), nullptr);
    m_quorer->m_memoryManagerEnabled = false;
    EXPECT_EQ(CallocInternal(SIZE_MAX / 2, 4, 16, 0, __FILE__, __LINE__), nullptr);
}

TEST_F(MemoryFunctionsTest, PoolFunctionsWithAndWithoutAnInstance) {
    const int keyA = TestNode::getRTTIStatic()->getPoolIndex();
    const int keyB = TestLeaf::getRTTIStatic()->getPoolIndex();
    ASSERT_GE(keyA, 0);
    ASSERT_NE(keyA, keyB);
    void* fromA = PooledAllocInternal(keyA, sizeof(TestNode));
    ASSERT_NE(fromA, nullptr);
    EXPECT_FALSE(PooledDeallocInternal(keyB, fromA)) << "another class's pool does not hold it";
    EXPECT_TRUE(PooledDeallocInternal(keyA, fromA));
    {
        EngineLogCapture log;
        EXPECT_EQ(PooledAllocInternal(-1, 8), nullptr);
        EXPECT_EQ(log.count("The key -1 pool has not init!"), 1);
    }
    // The 33rd block of a class pool starts a second bubble.
    std::vector<void*> blocks;
    for (int i = 0; i < 33; ++i) blocks.push_back(PooledAllocInternal(keyA, sizeof(TestNode)));
    for (void* b : blocks) EXPECT_NE(b, nullptr);
    for (void* b : blocks) EXPECT_TRUE(PooledDeallocInternal(keyA, b));

    QuorerSetter none(nullptr);
    EXPECT_EQ(CreateMemoryPool("extra", 16, 512, 0), -1);
    EXPECT_EQ(GetMemoryPool(keyA), nullptr);
    void* heap = PooledAllocInternal(9999, 24);
    ASSERT_NE(heap, nullptr);
    EXPECT_FALSE(PooledDeallocInternal(9999, heap));
    ::operator delete(heap);
}

TEST_F(MemoryFunctionsTest, ABlockGoesBackToItsPoolAfterTheSwitchWentOff) {
    const int key = TestNode::getRTTIStatic()->getPoolIndex();
    void* block = PooledAllocInternal(key, sizeof(TestNode));
    ASSERT_TRUE(GetMemoryPool(key)->contains(block));
    TestNode* node = create<TestNode>();
    ASSERT_NE(node, nullptr);
    node->retain();
    ASSERT_TRUE(GetMemoryPool(key)->contains(node));
    m_quorer->m_memoryManagerEnabled = false;
    // Heap-freeing either would be caught by AddressSanitizer.
    EXPECT_TRUE(PooledDeallocInternal(key, block));
    node->release();
    m_quorer->m_memoryManagerEnabled = true;
    void* again = PooledAllocInternal(key, sizeof(TestNode));
    EXPECT_TRUE(GetMemoryPool(key)->contains(again));
    PooledDeallocInternal(key, again);
}

// ---------------------------------------------------------------- algorithm managers

TEST_F(QuorerLifecycleTest, AnAttachedManagerLivesUntilDeinitAndAnotherReleasesTheFirst) {
    FakeAlgorithmManagers fakes;
    FakeAlgorithmManager* first = fakes.make();   // its creator holds one reference
    FakeAlgorithmManager* second = fakes.make();
    m_quorer->attachAlgorithm(fakes.handle(first));
    fakes.release(first);                          // the creator lets go
    EXPECT_FALSE(first->dead) << "the instance still holds it";
    EXPECT_EQ(m_quorer->getLEAlgorithmManager(), fakes.handle(first));
    m_quorer->attachPhotoAlgorithm(fakes.handle(second));
    m_quorer->attachAlgorithm(fakes.handle(second));
    EXPECT_TRUE(first->dead) << "attaching another releases the first";
    fakes.release(second);
    EXPECT_FALSE(second->dead);
    m_quorer->deinit();
    EXPECT_TRUE(second->dead);
    EXPECT_EQ(m_quorer->getLEAlgorithmManager(), nullptr);
    EXPECT_EQ(m_quorer->getPhotoAlgorithmManager(), nullptr);
}

namespace {
// A service with one graph "camera" holding one face node "face".
std::unique_ptr<Zask::AlgorithmService> cameraService() {
    Zask::initAlgorithmMetaData();
    Zask::AlgorithmService::InitConfig config;
    config.frameCount = 1;
    auto service = Zask::AlgorithmService::createService(config);
    Zask::GraphCreateInfo graph;
    graph.name = "camera";
    Zask::GraphNodeCreateInfo node;
    node.name = "face";
    node.type = Zask::FACE;
    graph.nodes.push_back(node);
    service->addGraph(Zask::Graph::createGraph(graph));
    return service;
}

// One face in the store under the manager's current pipeline.
void storeOneFace(LEAlgorithmManager* manager) {
    SharePtr<Zask::FaceBuffer> faces(new Zask::FaceBuffer());
    faces->faces.push_back(SharePtr<Zask::Face106>(new Zask::Face106()));
    manager->getLEAlgorithmResult()->addResult(ALGORITHM_FACE, faces.get());
}
}  // namespace

TEST_F(QuorerScriptTest, AnInstanceMakesItsOwnAlgorithmManagerAndScriptsReachItAsAlgorithm) {
    LEAlgorithmManager* made = m_quorer->getLEAlgorithmManager();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(m_quorer->getPhotoAlgorithmManager(), nullptr);
    EXPECT_EQ(made->getRefCount(), 1) << "the instance holds the only reference";
    const std::vector<std::string>& names = scripts()->singletons;
    const auto at = std::find(names.begin(), names.end(), "Algorithm") - names.begin();
    ASSERT_LT(size_t(at), names.size());
    EXPECT_EQ(scripts()->singletonObjects[at], made);

    // Initialised for video: the toolkit and three stores.
    EXPECT_NE(made->getSlamToolkit(), nullptr);
    EXPECT_EQ(made->resultCount(), 3u);

    auto service = cameraService();
    Zask::GraphNode* face = service->getGraph("camera")->getNode("face");
    ASSERT_TRUE(face);
    EXPECT_TRUE(made->enableAlgorithm("camera", "face", false));
    EXPECT_TRUE(face->isEnable()) << "queued, not yet run";
    EXPECT_TRUE(made->executeAlgorithmCommand(service.get()));
    EXPECT_FALSE(face->isEnable());
    EXPECT_EQ(made->pendingCommandCount(), 0u);

    storeOneFace(made);
    EXPECT_EQ(made->getLEAlgorithmResult()->getFaceCount(), 1);
    made->setCurrentPipelineIndex(1);
    EXPECT_EQ(made->getLEAlgorithmResult()->getFaceCount(), 0) << "another pipeline's store";
    EXPECT_EQ(made->getLEAlgorithmResultByIndex(0)->getFaceCount(), 1);
}

TEST_F(QuorerScriptTest, DeinitReleasesTheMadeManagerAndAKeptReferenceStaysValid) {
    SharePtr<LEAlgorithmManager> kept(m_quorer->getLEAlgorithmManager());
    ASSERT_TRUE(kept.get());
    storeOneFace(kept.get());
    SharePtr<LEAlgorithmResult> store(kept->getLEAlgorithmResultByIndex(0));
    EXPECT_EQ(kept->getRefCount(), 2);
    EXPECT_EQ(store->getRefCount(), 2);

    m_quorer->deinit();
    EXPECT_EQ(m_quorer->getLEAlgorithmManager(), nullptr);
    EXPECT_EQ(kept->getRefCount(), 1) << "only the kept reference is left";
    EXPECT_NE(kept->getSlamToolkit(), nullptr);
    EXPECT_EQ(kept->getLEAlgorithmResultByIndex(0)->getFaceCount(), 1);
    EXPECT_TRUE(kept->enableAlgorithm("camera", "face", false));
    EXPECT_EQ(kept->pendingCommandCount(), 1u);

    kept = nullptr;
    EXPECT_EQ(store->getRefCount(), 1) << "the manager died and let go of its stores";

    // A second init makes a fresh one.
    m_quorer->init();
    ASSERT_NE(m_quorer->getLEAlgorithmManager(), nullptr);
    EXPECT_EQ(m_quorer->getLEAlgorithmManager()->getLEAlgorithmResultByIndex(0)->getFaceCount(), 0);
}

TEST_F(QuorerScriptTest, HooksInstalledLaterNeverReleaseTheEnginesManagerAndTheDefaultComesBack) {
    SharePtr<LEAlgorithmManager> kept(m_quorer->getLEAlgorithmManager());
    ASSERT_TRUE(kept.get());
    {
        FakeAlgorithmManagers fakes;
        FakeAlgorithmManager* fake = fakes.make();
        // The made manager goes back through the engine's hooks, the fake
        // is held through the fakes' own.
        m_quorer->attachAlgorithm(fakes.handle(fake));
        EXPECT_EQ(kept->getRefCount(), 1);
        EXPECT_EQ(fake->refs, 2);
        m_quorer->deinit();
        EXPECT_EQ(fake->refs, 1);

        // Hooks without a creator: nothing made, no "Algorithm" global.
        m_quorer->init();
        EXPECT_EQ(m_quorer->getLEAlgorithmManager(), nullptr);
        const std::vector<std::string>& names = scripts()->singletons;
        EXPECT_EQ(std::count(names.begin(), names.end(), "Algorithm"), 0);
        m_quorer->deinit();
        fakes.release(fake);
        EXPECT_TRUE(fake->dead);
    }
    m_quorer->init();
    LEAlgorithmManager* again = m_quorer->getLEAlgorithmManager();
    ASSERT_NE(again, nullptr) << "the engine's hooks are back";
    EXPECT_NE(again, kept.get());
    EXPECT_EQ(again->resultCount(), 3u);
}

// ---------------------------------------------------------------- config and names

class BuiltinEffectConfigTest : public EngineTest {};

TEST_F(BuiltinEffectConfigTest, VisibilityAndNamedIntensities) {
    SharePtr<BuiltinEffectConfig> config(new BuiltinEffectConfig());
    EXPECT_TRUE(config->isInternalFilterVisible());
    EXPECT_FALSE(config->isInternalMakeupVisible());
    struct Row {
        float left, right;
        bool visible;
    };
    for (const Row& row : {Row{0.00001f, 0.00001f, false}, Row{0.00002f, 0.00001f, true},
                           Row{0.00001f, 0.00002f, true}, Row{0.0f, 0.0f, false}}) {
        config->setInternalLeftFilterIntensity(row.left);
        config->setInternalRightFilterIntensity(row.right);
        EXPECT_EQ(config->isInternalFilterVisible(), row.visible) << row.left << " " << row.right;
    }
    for (auto set : {&BuiltinEffectConfig::setInternalMakeupLips, &BuiltinEffectConfig::setInternalMakeupBlusher,
                     &BuiltinEffectConfig::setInternalMakeupNasolabial, &BuiltinEffectConfig::setInternalMakeupPouch}) {
        SharePtr<BuiltinEffectConfig> fresh(new BuiltinEffectConfig());
        ((*fresh).*set)(0.00002f);
        EXPECT_TRUE(fresh->isInternalMakeupVisible());
    }
    const Name name("lut.intensity");
    EXPECT_FALSE(config->hasInternalIntensity(name));
    EXPECT_FLOAT_EQ(config->getInternalIntensity(name), 0.0f);
    EXPECT_TRUE(config->hasInternalIntensity(name));
    config->setInternalIntensity(name, 0.75f);
    EXPECT_FLOAT_EQ(config->getInternalIntensity(name), 0.75f);
}

TEST_F(BuiltinEffectConfigTest, ScriptsReadTheThirteenGetters) {
    RTTI* record = BuiltinEffectConfig::getRTTIStatic();
    ASSERT_NE(record, nullptr);
    const char* getters[] = {
        "getInternalBeautySmooth", "getInternalBeautyBrighten", "getInternalBeautySharp",
        "getInternalReshapeEye", "getInternalReshapeFace", "getInternalMakeupBlusher", "getInternalMakeupLips",
        "getInternalLeftFilterIntensity", "getInternalRightFilterIntensity", "getInternalFilterPosition",
        "getInternalFilterLeft", "getInternalFilterRight", "getInternalIntensity",
    };
    for (const char* getter : getters) EXPECT_NE(record->getMethod(Name(getter), false), nullptr) << getter;
    SharePtr<BuiltinEffectConfig> config(create<BuiltinEffectConfig>());
    ASSERT_TRUE(config);
    config->setInternalBeautySmooth(0.25f);
    Method* smooth = record->getMethod(Name("getInternalBeautySmooth"), false);
    ASSERT_NE(smooth, nullptr);
    EXPECT_FLOAT_EQ(float(smooth->call(config.get()).asDouble()), 0.25f);
    Method* intensity = record->getMethod(Name("getInternalIntensity"), false);
    ASSERT_NE(intensity, nullptr);
    config->setInternalIntensity(Name("x"), 0.5f);
    EXPECT_FLOAT_EQ(float(intensity->call(config.get(), Variant(Name("x"))).asDouble()), 0.5f);
}

TEST(UniformBuiltinNameTest, TheNamesTheIdTableAndTheBindingMaps) {
    QuorerManager manager;
    manager.init();
    UniformBuiltinName names;
    for (int i = 0; i < UniformBuiltinName::kNameCount; ++i)
        EXPECT_EQ(names.nameAt(i).str(), UniformBuiltinName::kNames[i]) << i;
    EXPECT_EQ(names.nameAt(0).str(), "u_MVP");
    EXPECT_EQ(names.nameAt(85).str(), "uDeformationRealStep");
    const std::pair<const Name*, const char*> named[] = {
        {&names.u_MVP(), "u_MVP"}, {&names.u_Model(), "u_Model"}, {&names.u_Time(), "u_Time"},
        {&names.u_FBOTexture(), "u_FBOTexture"}, {&names._MainTex(), "_MainTex"},
    };
    for (const auto& n : named) EXPECT_EQ(n.first->str(), n.second);
    EXPECT_TRUE(names.getEnumNameList().empty());
    names.init();
    const auto& ids = names.getEnumNameList();
    ASSERT_EQ(ids.size(), 70u);
    const std::pair<int, const char*> spots[] = {
        {0, "u_Model"}, {5, "u_MVP"}, {10, "u_InvView"}, {14, "u_DeltaTime"}, {27, "u_CameraFrustumFarPlane"},
        {32, "u_DirLightNum"}, {37, "u_DirLight0ShadowEnabled"}, {49, "u_DirLight0CookieTexture"},
        {52, "u_PointLightNum"}, {58, "u_SpotLightsEnabled"}, {65, "u_SpotLightsAttenRangeInv"},
        {66, "u_SpotLightNum"}, {68, "u_SpotLight0CookieTexture"}, {69, ""},
    };
    for (const auto& spot : spots) EXPECT_EQ(ids[spot.first], spot.second) << spot.first;
    EXPECT_EQ(names.getCameraAutoBindingMap().size(), 16u);
    EXPECT_EQ(names.getSysAutoBindingMap().size(), 4u);
    ASSERT_EQ(names.getNodeAutoBindingMap().size(), 8u);
    EXPECT_EQ(names.getNodeAutoBindingMap().at(Name("u_MVP")).builtinId, 5);
    EXPECT_EQ(names.getNodeAutoBindingMap().count(Name("u_View")), 0u);
    EXPECT_EQ(names.getCameraAutoBindingMap().at(Name("u_View")).builtinId, 1);
    EXPECT_EQ(names.getSysAutoBindingMap().at(Name("u_Time")).builtinId, 11);
}

// ---------------------------------------------------------------- pipelines without a device

class PipelineManagerTest : public EngineTest {};

TEST_F(PipelineManagerTest, OneObjectPerNameIdsInOrderAndSweeps) {
    PipelineManager* pipelines = m_quorer->getPipelineManager();
    ASSERT_NE(pipelines, nullptr);
    const std::vector<ShaderDesc> none;
    SharePtr<ResourcePipeline> a = pipelines->createPipeline("a", none, nullptr, RendererType::GLES30);
    SharePtr<ResourcePipeline> again = pipelines->createPipeline("a", none, nullptr, RendererType::GLES30);
    EXPECT_EQ(a.get(), again.get());
    EXPECT_EQ(a->getId(), 0);
    EXPECT_EQ(pipelines->getNextId(), 1);
    SharePtr<ResourcePipeline> b = pipelines->createPipeline("b", none, nullptr, RendererType::GLES30);
    EXPECT_EQ(b->getId(), 1);

    int sceneKey = 0;
    Scene* scene = reinterpret_cast<Scene*>(&sceneKey);
    pipelines->setPipelineScene(42, scene);
    EXPECT_EQ(pipelines->getScenePipelines(scene), nullptr) << "an unknown id changes nothing";
    pipelines->setPipelineScene(0, scene);
    ASSERT_NE(pipelines->getScenePipelines(scene), nullptr);

    // Multi-device mode: a dropped pipeline waits for the next scene sync.
    m_quorer->setMultiRendererDevice(true);
    a = nullptr;
    again = nullptr;
    SharePtr<ResourcePipeline> c = pipelines->createPipeline("c", none, nullptr, RendererType::GLES30);
    EXPECT_EQ(pipelines->getPendingReleaseCount(), 1u);
    EXPECT_FALSE(pipelines->getPipeline("a"));
    EXPECT_EQ(pipelines->getScenePipelines(scene), nullptr) << "its scene's set went with it";
    EXPECT_EQ(pipelines->getPendingReleaseCount(), 1u);
    int otherKey = 0;
    pipelines->syncResource(reinterpret_cast<Scene*>(&otherKey));
    EXPECT_EQ(pipelines->getPendingReleaseCount(), 0u);
    ASSERT_NE(pipelines->getScenePipelines(reinterpret_cast<Scene*>(&otherKey)), nullptr);

    // One device: the lookup itself releases.
    m_quorer->setMultiRendererDevice(false);
    b = nullptr;
    EXPECT_FALSE(pipelines->getPipeline("b"));
    EXPECT_EQ(pipelines->getPendingReleaseCount(), 0u);
    EXPECT_EQ(pipelines->getPipeline("c").get(), c.get());
}

TEST_F(PipelineManagerTest, SourcesAreCopiedWithExactlyTheirLength) {
    char text[] = {'a', 'b', 'c', 'X', 'Y'};
    ShaderDesc desc;
    desc.data = text;
    desc.size = 3;
    SharePtr<ResourcePipeline> p(new ResourcePipeline("k", std::vector<ShaderDesc>{desc}, nullptr,
                                                      RendererType::GLES30, 7));
    text[0] = 'z';
    ASSERT_EQ(p->getShaderDescs().size(), 1u);
    EXPECT_STREQ(p->getShaderDescs()[0].data, "abc");
    EXPECT_EQ(p->getShaderDescs()[0].size, 3);
    // No device: nothing tried, nothing remembered.
    EXPECT_EQ(p->getDevicePipeline(), nullptr);
    EXPECT_FALSE(p->isSyncAttempted());
    p->setRendererType(RendererType::GLES2);
    EXPECT_EQ(p->getRendererType(), RendererType::GLES2);
}

}  // namespace
}  // namespace calv_testing
