#include <gtest/gtest.h>

#include <vector>

#include "algorithm_graph/Algorithm/Common/ZaskHandleInfos.h"
#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskAlgorithmHandleManager.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/testing/ScriptedAlgorithm.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace Zask;
using namespace Zask::testing;
using LustrinEngine::SharePtr;

namespace {

struct NodeFixture : ::testing::Test {
    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("nodes");
    SharePtr<BufferContainer> container = app->createBufferContainer();
    ScriptJournal journal;

    SharePtr<ZaskAlgorithmNode> makeNode(const char* name, AlgorithmScript script) {
        ZaskAlgorithmConfig config;
        config.name = name;
        config.type = FACE;
        SharePtr<ZaskAlgorithmNode> node = app->createAlgorithmNode(config);
        node->attachAlgorithm(SharePtr<ZaskAlgorithm>(new ScriptedAlgorithm(app.get(), FACE, script, &journal)));
        return node;
    }
    ScriptedAlgorithm* scripted(const SharePtr<ZaskAlgorithmNode>& node) {
        return static_cast<ScriptedAlgorithm*>(node->getAlgorithm().get());
    }
    void run(const SharePtr<ZaskAlgorithmNode>& node) {
        ZaskAlgorithmExecuteContext context;
        context.container = container.get();
        node->execute(context);
    }
};

AlgorithmScript producer() {
    AlgorithmScript script;
    script.outputs = {{0, RESULT_IMAGE}, {1, RESULT_ARRAY}, {2, RESULT_IMAGE}};
    return script;
}

}  // namespace

TEST_F(NodeFixture, EmptyEnabledOutputsMeanAllAndUnknownOnesAreDropped) {
    auto all = makeNode("all", producer());
    run(all);
    EXPECT_EQ(scripted(all)->lastEnabledOutputs(), (std::vector<uint32_t>{0, 1, 2}));
    EXPECT_EQ(container->getBuffers(all->getID()).size(), 3u);

    auto some = makeNode("some", producer());
    some->enableOutputs({1, 9});
    run(some);
    EXPECT_EQ(scripted(some)->lastEnabledOutputs(), (std::vector<uint32_t>{1}));
}

TEST_F(NodeFixture, IncompatibleInputIsDroppedAndNullSourceChangesNothing) {
    auto source = makeNode("source", producer());
    AlgorithmScript consumerScript;
    consumerScript.inputs = {{0, RESULT_IMAGE}, {1, RESULT_IMAGE}};
    auto consumer = makeNode("consumer", consumerScript);
    consumer->setInput(0, source.get(), 0);  // image into image: kept
    consumer->setInput(1, source.get(), 1);  // array into image: dropped
    consumer->setInput(2, nullptr, 0);
    EXPECT_EQ(consumer->getInputs().size(), 2u);
    run(source);
    run(consumer);
    const ZaskAlgorithmNodeContext* context = scripted(consumer)->lastContext();
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->inputBuffers.count(1), 0u);
    ASSERT_EQ(context->inputBuffers.count(0), 1u);
    EXPECT_EQ(context->inputBuffers.at(0).get(), container->getBuffer(source->getID(), 0));
    EXPECT_EQ(consumer->getInputs().size(), 1u);
}

TEST_F(NodeFixture, DisabledOrFailingNodeDoesNotExecuteButResetsItsProfiler) {
    auto node = makeNode("n", producer());
    run(node);
    container->getBuffer(node->getID(), 0)->setRunTime(5.0);
    node->enable(false);
    run(node);
    EXPECT_EQ(journal.count("execute"), 1);
    EXPECT_EQ(container->getBuffer(node->getID(), 0)->getRunTime(), 0.0);

    AlgorithmScript notReady = producer();
    notReady.initStatus = ZASK_STATUS_NOT_READY;
    auto failing = makeNode("f", notReady);
    run(failing);
    run(failing);
    EXPECT_EQ(journal.count("init"), 3);  // one good, two failed attempts
    EXPECT_EQ(journal.count("execute"), 1);
}

TEST_F(NodeFixture, ResetRestoresEnableAndDropsTheStructuredParameter) {
    ZaskAlgorithmConfig config;
    config.name = "producer";
    config.structParam = std::make_shared<AlgorithmInputInfo>();
    config.enable = false;
    SharePtr<ZaskAlgorithmNode> node = app->createAlgorithmNode(config);
    EXPECT_NE(node->getConfig().structParam, config.structParam);  // a clone of its own
    node->refreshConfig(config);
    EXPECT_EQ(node->getConfig().structParam, config.structParam);  // shared
    node->reset();
    EXPECT_TRUE(node->getConfig().enable);
    EXPECT_EQ(node->getConfig().structParam, nullptr);
    EXPECT_EQ(node->getName(), "producer");
}

TEST_F(NodeFixture, UseCountsDecideWhenTheApplicationLetsANodeGo) {
    SharePtr<ZaskAlgorithmNode> node = app->createAlgorithmNode(ZaskAlgorithmConfig());
    const int32_t before = app->getAlgorithmNodeNum();
    app->increaseUseCount(node.get());
    app->increaseUseCount(node.get());
    app->decreaseUsedCount(node.get());
    EXPECT_EQ(app->getAlgorithmNodeNum(), before);
    app->decreaseUsedCount(node.get());
    EXPECT_EQ(app->getAlgorithmNodeNum(), before - 1);

    SharePtr<ZaskAlgorithmNode> stranger(new ZaskAlgorithmNode(app.get(), ZaskAlgorithmConfig()));
    app->increaseUseCount(stranger.get());
    EXPECT_EQ(stranger->getUseCount(), 0);
    calv_testing::EngineLogCapture log;
    app->increaseUseCount(nullptr);
    app->destroyAlgorithm(nullptr);
    app->destroyBufferContainer(nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:node"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:algorithm"), 1);
    EXPECT_EQ(log.count("LEAssert_Return failed:container"), 1);
}

TEST_F(NodeFixture, DestroyAlgorithmDestroysOnlyInitialisedOnesAndAlwaysRemoves) {
    ScopedScriptedType scripted(HAND, AlgorithmScript(), &journal);
    ZaskAlgorithmConfig config;
    config.type = HAND;
    SharePtr<ZaskAlgorithm> fresh = app->createAlgorithm(config);
    SharePtr<ZaskAlgorithm> used = app->createAlgorithm(config);
    used->init();
    EXPECT_EQ(app->getAlgorithmNum(), 2);
    app->destroyAlgorithm(fresh.get());
    app->destroyAlgorithm(used.get());
    EXPECT_EQ(app->getAlgorithmNum(), 0);
    EXPECT_EQ(journal.count("destroy"), 1);
}

TEST_F(NodeFixture, FactoryMakesSourcesDirectlyAndEmptyAlgorithmsThatNeverRun) {
    const AlgorithmType sources[] = {RAW_IMAGE_PRODUCER, EXT_TEXTURE_PRODUCER, ARRAY_BUFFER_PRODUCER, TEXTURE_BLIT};
    for (AlgorithmType type : sources) {
        ZaskAlgorithmConfig config;
        config.type = type;
        EXPECT_EQ(app->createAlgorithm(config)->getType(), type);
    }

    // A type without creator gets the empty algorithm, which reports "not ready".
    calv_testing::EngineLogCapture log;
    ZaskAlgorithmConfig catConfig;
    catConfig.type = CAT_FACE;
    SharePtr<ZaskAlgorithmNode> node = app->createAlgorithmNode(catConfig);
    SharePtr<ZaskAlgorithm> empty = app->createAlgorithm(catConfig);
    EXPECT_EQ(empty->getType(), INVALID);
    EXPECT_EQ(log.count("creator != nullptr"), 1);
    node->attachAlgorithm(empty);
    ZaskAlgorithmExecuteContext context;
    context.container = container.get();
    node->execute(context);
    node->execute(context);
    EXPECT_EQ(node->getProfiler()->getInitStatus(), 0u);  // reset at the start, nothing copied back
    EXPECT_EQ(empty->getProfiler()->getInitStatus(), static_cast<uint32_t>(ZASK_STATUS_NOT_READY));
    EXPECT_FALSE(empty->isInit());
    EXPECT_EQ(log.count("LEAssert_Return failed:false"), 1);  // once per object

    // Registered, the type gets its scripted algorithm.
    {
        ScopedScriptedType scripted(CAT_FACE, producer(), &journal);
        EXPECT_NE(dynamic_cast<ScriptedAlgorithm*>(app->createAlgorithm(catConfig).get()), nullptr);
    }

    // The face type always gets the face node, whatever creator is registered.
    ScopedScriptedType scripted(FACE, producer(), &journal);
    ZaskAlgorithmConfig faceConfig;
    faceConfig.type = FACE;
    SharePtr<ZaskAlgorithm> face = app->createAlgorithm(faceConfig);
    EXPECT_NE(dynamic_cast<AlgorithmFace*>(face.get()), nullptr);
    EXPECT_EQ(face->getType(), FACE);
    EXPECT_NE(dynamic_cast<FaceBuffer*>(container->getOrCreateBuffer(ZaskID(), RESULT_FACE, 0)), nullptr);
    EXPECT_NE(dynamic_cast<FaceMidBuffer*>(container->getOrCreateMidBuffer(ZaskID(), RESULT_FACE, 0)), nullptr);
}

TEST(HandleManager, RetainReleaseAndClean) {
    struct CountingInfo : ZaskHandleInfo {
        explicit CountingInfo(AlgorithmType type, int* freed) : ZaskHandleInfo(type), m_freed(freed) {}
        void _release() override {
            if (m_handle) ++*m_freed;
            ZaskHandleInfo::_release();
        }
        int* m_freed;
    };
    int freed = 0;
    ZaskAlgorithmHandleManager::ZaskHandleInfoFactory::registerCreator(
        HAND, [&freed](AlgorithmType type) { return new CountingInfo(type, &freed); });
    {
        ZaskAlgorithmHandleManager manager;
        EXPECT_EQ(manager.getOrCreateHandle(SKELETON), nullptr);
        ZaskHandleInfo* info = manager.getOrCreateHandle(HAND);
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(manager.getOrCreateHandle(HAND), info);
        static int native = 0;
        info->setHandle(&native);
        manager.retainHandle(HAND);
        manager.retainHandle(HAND);
        manager.releaseHandle(HAND);
        manager.cleanUnusedHandle();
        EXPECT_EQ(manager.getHandle(HAND), info);
        EXPECT_EQ(info->getUseCount(), 1);
        manager.releaseHandle(HAND);
        manager.cleanUnusedHandle();
        EXPECT_EQ(manager.getHandle(HAND), nullptr);
        EXPECT_EQ(freed, 1);

        // Destruction frees what is still held, used or not.
        manager.getOrCreateHandle(HAND)->setHandle(&native);
        manager.retainHandle(HAND);
    }
    EXPECT_EQ(freed, 2);
    // The real record kind comes back for the tests that follow.
    registerZaskHandleInfoCreators();
}
