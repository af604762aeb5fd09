// The HDR-net node's package model path read through the effect's model
// finder: inside the active effect it loads, anywhere else it is refused and
// the node stays without its module.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "algorithm_graph/Algorithm/Common/AlgorithmNodeStatus.h"
#include "algorithm_graph/Algorithm/HdrNet/AlgorithmHdrNet.h"
#include "algorithm_graph/Base/ZaskAlgorithmProfiler.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/ResourceFinder.h"
#include "foundation/Thread/SharePtr.h"
#include "vision/api/testing/ScriptedHdrNetModule.h"

namespace {

char* noHostModel(void*, const char*, const char*) { return nullptr; }

struct HdrNetModelPath : ::testing::Test {
    calv_test::TempFolder root{"hdr_model_path"};
    ResourceFinder hostFinderObject{nullptr, &noHostModel, nullptr};
    Zask::AlgorithmResourceFinder finder{&hostFinderObject};
    Zask::ZaskAlgorithmPlatform platform;
    LustrinEngine::SharePtr<Zask::ZaskApplication> app;
    vision::testing::ScriptedHdrNetModule module;

    void SetUp() override {
        root.write("models/readme.txt", "models");
        root.write("effect/hdr/own_hdr.model", "own_hdr\nbytes");
        root.write("outside/other_hdr.model", "other_hdr\nbytes");
        finder.setModelDir(root.path() + "/models");
        finder.setEffectRoots({root.path() + "/effect"});
        app = platform.getOrCreateApplication("hdr-model-path");
        app->setResourceFinder(&finder);
    }
    uint32_t initWith(const std::string& path) {
        LustrinEngine::SharePtr<Zask::AlgorithmHdrNet> node(new Zask::AlgorithmHdrNet(app.get()));
        node->updateIntParam({{"hdr_net_use_absolute_model_path", 1}});
        node->updateStringParam({{"hdr_net_absolute_model_path", path}});
        node->init();
        const uint32_t status = node->getProfiler()->getInitStatus();
        node->destroy();
        return status;
    }
};

}  // namespace

TEST_F(HdrNetModelPath, ConfinedToTheEffectAndModelFolders) {
    EXPECT_EQ(initWith(root.path() + "/effect/hdr/own_hdr.model"), uint32_t(Zask::NODE_STATUS_SUCCESS));
    EXPECT_EQ(module.count("Hdrnet_InitModelFromBuf(handle=h1, kind=2, model=own_hdr)"), 1);
    for (const std::string& path : {root.path() + "/outside/other_hdr.model",
                                    root.path() + "/effect/../outside/other_hdr.model"}) {
        EXPECT_EQ(initWith(path), uint32_t(Zask::NODE_STATUS_NO_MODULE)) << path;
    }
    EXPECT_EQ(module.count("Hdrnet_InitModelFromBuf"), 1);
    EXPECT_EQ(module.liveHandles(), 0);
}
