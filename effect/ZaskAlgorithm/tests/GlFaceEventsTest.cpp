// From frame to package script: the real face node finds a face (through
// the scripted face module) in a blitted GL frame, the face adapter
// publishes "facedetect" and posts the record through the effect manager,
// whose face translator turns it into face actions that reach the package's
// event.lua in the same frame; a timer the script asks for fires.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "effect/ZaskAlgorithm/Face/ZaskFaceAdapter.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmAdapterManager.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/CBundle.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;

namespace {

struct FaceEventsHost : LuaEventBase {
    const char* getClassName() const override { return "FaceEventsHost"; }
};
struct FaceEventsFeature : LuaEventBase {
    const char* getClassName() const override { return "FaceEventsFeature"; }
    int getClassType() const override { return kClassTypeFeature; }
};

class GlFaceEvents : public platform::testing::GlTest {
protected:
    static void SetUpTestSuite() {
        using VQE::script::ClassBuilder;
        ClassBuilder<FaceEventsHost>("Test::FaceEventsHost", "FaceEventsHost").base<LuaEventBase>().done();
        ClassBuilder<FaceEventsFeature>("Test::FaceEventsFeature", "FaceEventsFeature").base<LuaEventBase>().done();
    }
    void SetUp() override {
        GlTest::SetUp();
        previous = ZaskAlgorithmAdapterManager::registerAdapterCreator(
            Zask::FACE, [] { return std::make_shared<ZaskFaceAdapter>(); });
    }
    void TearDown() override {
        feature.InitEventSystem(nullptr);
        manager.reset();
        ZaskAlgorithmAdapterManager::registerAdapterCreator(Zask::FACE, previous);
        if (frameTexture) glDeleteTextures(1, &frameTexture);
        GlTest::TearDown();
    }

    calv_test::FaceModels models;
    EffectManager effectManager;
    FaceEventsHost host;
    FaceEventsFeature feature;
    std::unique_ptr<AlgorithmManager> manager;
    ZaskAlgorithmAdapterManager::Creator previous;
    GLuint frameTexture = 0;
};

}  // namespace

TEST_F(GlFaceEvents, DetectedFaceReachesThePackageScriptInItsFrame) {
    constexpr int kW = 256, kH = 128;
    std::vector<uint8_t> pixels(static_cast<size_t>(kW) * kH * 4, 90);
    glGenTextures(1, &frameTexture);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    // A face with no action of its own: it appears and is there.
    models.module.faces.base_infos[0].action = 0;
    host.scriptsMgr().Init();
    feature.initWithlua(&host, calv_lua_test::fixtureDir() + "0123456789abcdef0123456789abcdef_1.0/");
    ASSERT_TRUE(feature.hasScript());
    feature.InitEventSystem(effectManager.getEventSystem());
    calv_lua_test::takeCalls(host.scriptsMgr());

    manager = calv_test::makeManager(false, false, &effectManager, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    ASSERT_TRUE(manager->checkEnvContext());
    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    texture.textureId = frameTexture;
    texture.width = kW;
    texture.height = kH;
    ZaskRuntimeInfo runtime;
    runtime.srcTexture = &texture;
    runtime.bundle = &bundle;
    runtime.bufferWidth = kW / 2;
    runtime.bufferHeight = kH / 2;
    runtime.extraValue = -1;

    ZaskProcessInfo info = manager->getProcessInfo(calv_test::requirementOf({0}), VqeAlgorithmArrayExtParam());
    ASSERT_EQ(manager->prepare(info, runtime), 0);
    ASSERT_EQ(manager->processAlgorithmTexture(info, runtime), 0);
    CALV_EXPECT_NO_GL_ERROR();
    EXPECT_EQ(models.module.predictCount, 1);
    auto* face = static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->face_info.face_count, 1);
    EXPECT_GT(face->image_width, 0);

    // The frame's event step: the face appears and is there.
    effectManager.processEvents();
    std::vector<std::string> calls = calv_lua_test::takeCalls(host.scriptsMgr());
    std::vector<std::string> faceCalls;
    for (const auto& call : calls) {
        if (call.find("handleFaceActionEvent") != std::string::npos) faceCalls.push_back(call);
    }
    ASSERT_EQ(faceCalls.size(), 2u) << ::testing::PrintToString(faceCalls);
    EXPECT_NE(faceCalls[0].find("handleFaceActionEvent|0|65536|0"), std::string::npos) << faceCalls[0];
    EXPECT_NE(faceCalls[1].find("handleFaceActionEvent|0|2097152|0"), std::string::npos) << faceCalls[1];

    // The same face next frame: nothing new.
    ASSERT_EQ(manager->processAlgorithmTexture(info, runtime), 0);
    effectManager.processEvents();
    for (const auto& call : calv_lua_test::takeCalls(host.scriptsMgr())) {
        EXPECT_EQ(call.find("handleFaceActionEvent"), std::string::npos) << call;
    }

    // A timer the script's object asks for is served by the manager's timer.
    ASSERT_TRUE(feature.addTimer(77, VQS::VQE_TIMER_EVENT_ONCE, 1));
    bool fired = false;
    for (int frame = 0; frame < 50 && !fired; ++frame) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        effectManager.processEvents();
        for (const auto& call : calv_lua_test::takeCalls(host.scriptsMgr())) {
            fired = fired || call.find("handleTimerEvent|77") != std::string::npos;
        }
    }
    EXPECT_TRUE(fired);
}
