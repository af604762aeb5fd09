// A segmentation mask asked for by a package script, end to end: an engine
// made through the C interface runs the scripted face and head segmentation
// modules on live frames; the package's grab feature queues the mask record,
// and on later frames a hook filter of the package and the effect manager
// both answer the grab filter's record, whose texture holds the module's mask.
#include <gtest/gtest.h>

#include <GLES3/gl32.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/SegMaskInfo.h"
#include "effect/algorithm/FaceDetect/tests/FaceModelFiles.h"
#include "effect/api/tests/GlApiTestSupport.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/api/ApiFrame.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/tests/LuaTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "render_core/core/Texture.h"
#include "render_core/testing/LogCapture.h"
#include "vision/api/testing/ScriptedFaceModules.h"
#include "vision/api/testing/ScriptedHeadSegModule.h"

namespace {

namespace fs = std::filesystem;
constexpr int kW = 64;
constexpr int kH = 48;
constexpr int kMask = 128;  // the head record's mask size

std::string writeModelFolder() {
    const fs::path root = platform::testing::scratchDir("seg_mask_api", "models");
    face_test::writeFaceModels(root.string());
    fs::create_directories(root / "headsegmodel");
    std::ofstream(root / "headsegmodel" / "zv_headseg_v6.0.model") << "head";
    return root.string();
}

// The grab feature's own script asks for the first head's mask every frame;
// the effect's script reads it through a hook of its own from the frame after.
std::string maskPackage() {
    const fs::path root = platform::testing::scratchDir("seg_mask_api", "package");
    std::ofstream(root / "config.json") << R"({"version": "9.6.0", "name": "seg_mask",
 "effect": {"requirement": {"faceDetect": true, "headSeg": true},
            "Link": [{"type": "GeneralEffect", "path": "grab", "zorder": 10}]}})";
    fs::create_directories(root / "grab");
    std::ofstream(root / "grab" / "content.json") << R"({"tag": "grab", "content": {"type": "GrabFrame"}})";
    std::ofstream(root / "grab" / "event.lua") << R"(
EventHandles = {
  executeBy = "feature",
  onUpdate = function(self, t)
    Calvorine.castGeneralEffectFeature(self):pushCommandGrabSegMaskInfo("mask", "headSeg", 0)
  end,
}
)";
    std::ofstream(root / "event.lua") << R"(
local hook = nil
EventHandles = {
  onUpdate = function(self, t)
    if hook == nil then
      hook = Calvorine.castHookFilter(self:addBaseFeature("mask_hook", true, true):getRenderProtocol())
    end
    hooked = hook:getSegMaskInfo("mask")
    if hooked ~= nil then
      Calvorine.LOG_LEVEL(6, "hook sees mask")
    end
  end,
}
)";
    return root.string();
}

class GlSegMaskApi : public api_test::GlLiveApiTest<kW, kH> {
protected:
    GlSegMaskApi() {
        m_face.logging = m_head.logging = false;
        m_face.setFaces(1);
        m_head.setResults(1, kMask);
        // The left quarter of the mask is the head.
        for (int y = 0; y < kMask; ++y)
            for (int x = 0; x < kMask; ++x) m_head.masks[0][size_t(y * kMask + x)] = x < kMask / 4 ? 240 : 0;
    }
    std::string modelFolder() override { return writeModelFolder(); }
    // The alpha plane of an alpha-only texture, drawn into a colour target and read.
    std::vector<unsigned char> readAlpha(unsigned texture, int w, int h) {
        const GLuint program = platform::testing::buildProgram(
            "#version 300 es\nout vec2 uv;\nvoid main() {\n"
            "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
            "  uv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n",
            "#version 300 es\nprecision mediump float;\nin vec2 uv;\nuniform sampler2D t;\n"
            "out vec4 o;\nvoid main() { o = vec4(texture(t, uv).a); }\n");
        Target target = makeTarget(w, h);
        GLuint vao = 0;
        glGenVertexArrays(1, &vao);
        glBindVertexArray(vao);
        glDisable(GL_BLEND);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(program, "t"), 0);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        const std::vector<unsigned char> rgba = readPixels(w, h);
        std::vector<unsigned char> alpha(size_t(w) * h);
        for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[i * 4];
        destroyTarget(target);
        glDeleteVertexArrays(1, &vao);
        glDeleteProgram(program);
        return alpha;
    }

    vision::testing::ScriptedFaceModule m_face;
    vision::testing::ScriptedHeadSegModule m_head;
};

TEST_F(GlSegMaskApi, AScriptsMaskRecordReachesItsHookAndTheEffectManager) {
    ASSERT_EQ(vqe_effect_set_effect(m_handle, maskPackage().c_str()), 0);
    calv_test::LogCapture log;
    frames(6);
    ASSERT_TRUE(log.contains("hook sees mask")) << log.text();

    auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(m_handle));
    ASSERT_TRUE(guard.get());
    VQE::EffectManager* manager = guard.get();
    VQE::SegMaskInfo* record = manager->getRenderCacheSegMaskInfo("mask");
    ASSERT_NE(record, nullptr);
    lua_State* L = manager->scriptsMgr().getState();
    ASSERT_NE(L, nullptr);
    EXPECT_EQ(calv_lua_test::globalObject<VQE::SegMaskInfo>(L, "hooked"), record) << "the grab filter's record";
    // The effect manager's script class answers the same record.
    VQE::script::pushBaseLuaObject(L, manager);
    lua_setglobal(L, "manager");
    EXPECT_EQ(calv_lua_test::run(L, "viaManager = Calvorine.castEffectManager(manager):getRenderCacheSegMaskInfo('mask') "
                                    "return tostring(viaManager == hooked)"),
              "true");
    EXPECT_EQ(calv_lua_test::globalObject<VQE::SegMaskInfo>(L, "viaManager"), record);
    EXPECT_EQ(calv_lua_test::run(L, "viaManager = nil manager = nil return 'ok'"), "ok");

    // The mask's bounding box: its left quarter, columns 0 to 31.
    EXPECT_FLOAT_EQ(record->getRegion().x, 0.f);
    EXPECT_FLOAT_EQ(record->getRegion().width, 31.f / kMask);
    ASSERT_TRUE(record->getTexture());
    ASSERT_EQ(record->getTexture()->getWidth(), unsigned(kMask));
    EXPECT_EQ(readAlpha(record->getTexture()->getTextureId(), kMask, kMask), m_head.masks[0])
        << "the record's texture is the module's mask";
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
