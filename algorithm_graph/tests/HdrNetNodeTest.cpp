#include <gtest/gtest.h>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/HdrNet/AlgorithmHdrNet.h"
#include "algorithm_graph/Algorithm/HdrNet/HdrNetBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "algorithm_graph/tests/FaceNodeTestSupport.h"
#include "foundation/tests/EngineLogCapture.h"
#include "vision/api/testing/ScriptedHdrNetModule.h"

using namespace Zask;
using LustrinEngine::SharePtr;
namespace vt = vision::testing;

namespace {

// Remembers every model record it is asked for and serves the fixture bytes
// whatever the name, so the record the node builds can be inspected.
class RecordingFinder : public ZaskResourceFinder {
public:
    std::vector<ZaskAlgorithmModel> asked;
    bool findResource(ZaskAlgorithmModel& model) override {
        asked.push_back(model);
        static const char kBytes[] = "recorded\nbytes";
        model.data = new char[sizeof(kBytes)];
        std::copy(kBytes, kBytes + sizeof(kBytes), model.data);
        model.size = sizeof(kBytes);
        return true;
    }
    std::string getCacheDir() const override { return std::string(); }
    void reportEvent(const ZaskAlgorithmModelEvent&) override {}
};

class HdrNetNodeFixture : public ::testing::Test {
protected:
    SharePtr<AlgorithmHdrNet> make() {
        auto node = facetest::makeNode<AlgorithmHdrNet>(world.app.get());
        facetest::watchExecute(*node, watch);
        return node;
    }
    uint32_t run(ZaskAlgorithm& node) { return facetest::runFrame(node, world.context, watch); }
    HdrNetBuffer* out() { return dynamic_cast<HdrNetBuffer*>(world.container->getBuffer(world.context.nodeId, 0)); }

    vt::ScriptedHdrNetModule module;
    facetest::NodeWorld world{64, 32};
    facetest::ExecuteWatch watch;
};

}  // namespace

TEST_F(HdrNetNodeFixture, FirstInitialisationSendsTheIntervalAndSucceeds) {
    auto node = make();
    node->init();
    EXPECT_TRUE(node->isInit());
    EXPECT_EQ(module.calls, (std::vector<std::string>{
                                "Hdrnet_CreateHandler()",
                                "Hdrnet_InitModelFromBuf(handle=h1, kind=2, model=zv_hdrnet_effect_v4.0)",
                                "Hdrnet_GetModelParam(handle=h1)",
                                "Hdrnet_SetParam(handle=h1, id=0, value=6)",
                            }));
    // The first frame neither reloads the model nor sends the interval again.
    module.clearCalls();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.calls, (std::vector<std::string>{"Hdrnet_RunGridNet(handle=h1, height=32, width=64, stride=256, "
                                                      "order=1)"}));
    node->destroy();
    EXPECT_EQ(module.liveHandles(), 0);
}

TEST_F(HdrNetNodeFixture, RunPublishesTheGridAndTheModelParameters) {
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    const HdrNetInfo& info = *out()->info;
    ASSERT_EQ(info.grid.size(), size_t(vision::kHdrnetGridFloats));
    EXPECT_FLOAT_EQ(info.grid[0], 1.0f);
    EXPECT_FLOAT_EQ(info.grid[24575], 24576.0f);
    ASSERT_EQ(info.ccm.size(), 9u);
    EXPECT_FLOAT_EQ(info.ccm[8], 9.0f);
    ASSERT_EQ(info.ccmBias.size(), 3u);
    ASSERT_EQ(info.shifts.size(), 48u);
    EXPECT_FLOAT_EQ(info.slopes[47], 48.0f);
    ASSERT_EQ(info.channelMixWeight.size(), 1u);
    EXPECT_FLOAT_EQ(info.channelMixWeight[0][2], 3.0f);
    EXPECT_FLOAT_EQ(info.channelMixBias, 7.0f);

    // A changed interval reaches the running module; a changed key reloads it.
    node->updateIntParam({{"hdr_net_interval", 3}});
    module.clearCalls();
    run(*node);
    EXPECT_EQ(module.count("Hdrnet_SetParam(handle=h1, id=0, value=3)"), 1);
    node->updateStringParam({{"hdr_net_model_key", "hdrnetmodel/zv_hdrnet_effect_v4.0.model "}});
    node->updateStringParam({{"hdr_net_model_key", "hdrnetmodel/zv_hdrnet_effect_v4.0.model"}});
    run(*node);
    EXPECT_EQ(module.count("Hdrnet_CreateHandler()"), 1);
    EXPECT_EQ(module.count("Hdrnet_ReleaseHandle(handle=h1)"), 1);
    EXPECT_EQ(module.liveHandles(), 1);
    node->destroy();
}

TEST_F(HdrNetNodeFixture, FormatsAndFailures) {
    auto node = make();
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    world.image->setPixelFormat(LE_PIXEL_FORMAT_BGRA8);
    ASSERT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.lastOrder, 3);
    const float before = out()->info->grid[0];

    world.image->setPixelFormat(static_cast<LEPixelFormat>(2));
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_BAD_FORMAT));

    world.image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    calv_testing::EngineLogCapture log;
    module.answers["Hdrnet_RunGridNet"] = -5;
    EXPECT_EQ(run(*node), static_cast<uint32_t>(NODE_STATUS_MODULE_FAILED));
    EXPECT_EQ(log.count("Hdrnet_RunGridNet fail: -5"), 1);
    EXPECT_FLOAT_EQ(out()->info->grid[0], before);
    node->destroy();
}

TEST_F(HdrNetNodeFixture, InitialisationFailuresLeaveNoModule) {
    struct Row {
        const char* function;
        uint32_t status;
    };
    for (const Row& row : {Row{"Hdrnet_CreateHandler", NODE_STATUS_NO_MODULE},
                           Row{"Hdrnet_InitModelFromBuf", NODE_STATUS_NO_MODULE},
                           Row{"Hdrnet_GetModelParam", NODE_STATUS_NO_MODULE},
                           Row{"Hdrnet_SetParam", NODE_STATUS_MODULE_FAILED}}) {
        module.answers.clear();
        module.answers[row.function] = -3;
        auto node = make();
        node->init();
        EXPECT_FALSE(node->isInit()) << row.function;
        EXPECT_EQ(node->getProfiler()->getInitStatus(), row.status) << row.function;
        EXPECT_EQ(module.liveHandles(), 0) << row.function;
    }
}

TEST_F(HdrNetNodeFixture, AbsoluteModelPathNamesItsLastComponentAndMustBeAbsolute) {
    RecordingFinder finder;
    world.app->setResourceFinder(&finder);
    auto node = make();
    node->updateIntParam({{"hdr_net_use_absolute_model_path", 1}});
    node->updateStringParam({{"hdr_net_absolute_model_path", "/pkg/models/../hdr/my_hdr.model"}});
    node->init();
    ASSERT_TRUE(node->isInit());
    ASSERT_EQ(finder.asked.size(), 1u);
    EXPECT_TRUE(finder.asked[0].absolutePath);
    EXPECT_EQ(finder.asked[0].path, "/pkg/hdr/my_hdr.model");
    EXPECT_EQ(finder.asked[0].name, "my_hdr.model");
    node->destroy();

    // A relative path would hang on the working folder: refused before any lookup.
    for (const char* path : {"hdr/my_hdr.model", "", "/pkg/hdr/"}) {
        finder.asked.clear();
        auto refused = make();
        refused->updateIntParam({{"hdr_net_use_absolute_model_path", 1}});
        refused->updateStringParam({{"hdr_net_absolute_model_path", path}});
        refused->init();
        EXPECT_FALSE(refused->isInit()) << path;
        EXPECT_EQ(refused->getProfiler()->getInitStatus(), uint32_t(NODE_STATUS_NO_MODULE)) << path;
        EXPECT_TRUE(finder.asked.empty()) << path;
    }
    EXPECT_EQ(module.liveHandles(), 0);
    world.app->setResourceFinder(&world.finder);
}

TEST_F(HdrNetNodeFixture, GraphNameCreatesTheNode) {
    initAlgorithmRegister();
    auto found = ZaskAlgorithmTypeMap.find("hdr_net");
    ASSERT_NE(found, ZaskAlgorithmTypeMap.end());
    ZaskAlgorithmConfig config;
    config.type = found->second;
    EXPECT_NE(dynamic_cast<AlgorithmHdrNet*>(world.app->createAlgorithm(config).get()), nullptr);
}
