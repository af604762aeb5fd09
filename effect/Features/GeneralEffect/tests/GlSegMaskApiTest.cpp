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

std::string modelFolder() {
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

// The alpha plane of an alpha-only texture, drawn into a colour target and read.
std::vector<unsigned char> readAlpha(unsigned texture, int w, int h) {
    const char* vs = "#version 300 es\nout vec2 uv;\nvoid main() {\n"
                     "  vec2 p = vec2(float(gl_VertexID & 1), float(gl_VertexID >> 1));\n"
                     "  uv = p; gl_Position = vec4(p * 2.0 - 1.0, 0.0, 1.0);\n}\n";
    const char* fs = "#version 300 es\nprecision mediump float;\nin vec2 uv;\nuniform sampler2D t;\n"
                     "out vec4 o;\nvoid main() { o = vec4(texture(t, uv).a); }\n";
    auto compile = [](GLenum kind, const char* text) {
        GLuint s = glCreateShader(kind);
        glShaderSource(s, 1, &text, nullptr);
        glCompileShader(s);
        return s;
    };
    GLuint program = glCreateProgram();
    GLuint v = compile(GL_VERTEX_SHADER, vs), f = compile(GL_FRAGMENT_SHADER, fs);
    glAttachShader(program, v);
    glAttachShader(program, f);
    glLinkProgram(program);
    GLuint target = 0, fbo = 0, vao = 0;
    glGenTextures(1, &target);
    glBindTexture(GL_TEXTURE_2D, target);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target, 0);
    glGenVertexArrays(1, &vao);
    glBindVertexArray(vao);
    glViewport(0, 0, w, h);
    glDisable(GL_BLEND);
    glUseProgram(program);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glUniform1i(glGetUniformLocation(program, "t"), 0);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    std::vector<unsigned char> rgba(size_t(w) * h * 4), alpha(size_t(w) * h);
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    for (size_t i = 0; i < alpha.size(); ++i) alpha[i] = rgba[i * 4];
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &target);
    glDeleteVertexArrays(1, &vao);
    glDeleteProgram(program);
    glDeleteShader(v);
    glDeleteShader(f);
    return alpha;
}

class GlSegMaskApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        m_face.logging = m_head.logging = false;
        m_face.setFaces(1);
        m_head.setResults(1, kMask);
        // The left quarter of the mask is the head.
        for (int y = 0; y < kMask; ++y)
            for (int x = 0; x < kMask; ++x) m_head.masks[0][size_t(y * kMask + x)] = x < kMask / 4 ? 240 : 0;
        m_models = modelFolder();
        ASSERT_EQ(vqe_effect_create(&m_handle), 0);
        ASSERT_EQ(vqe_effect_init(m_handle, kW, kH, m_models.c_str(), "test"), 0);
    }
    void TearDown() override {
        vqe_effect_destroy(m_handle);
        GlTest::TearDown();
    }
    void frames(int n) {
        std::vector<unsigned char> out(m_input.size());
        for (int i = 0; i < n; ++i) {
            m_time += 0.033;
            vqe_effect_ai_algorithm_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4, m_time);
            ASSERT_EQ(vqe_effect_ai_process_buffer(m_handle, m_input.data(), VQE_AI_PIXEL_FORMAT_RGBA, kW, kH, kW * 4,
                                                   out.data(), VQE_AI_PIXEL_FORMAT_RGBA, m_time),
                      0);
        }
    }

    vision::testing::ScriptedFaceModule m_face;
    vision::testing::ScriptedHeadSegModule m_head;
    std::string m_models;
    vqe_effect_handle_t m_handle = nullptr;
    const std::vector<unsigned char> m_input = api_test::opaqueFrame(kW, kH, 5);
    double m_time = 0.0;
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
