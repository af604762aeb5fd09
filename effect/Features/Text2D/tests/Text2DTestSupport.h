#pragma once
// A 2D text filter on a real render engine, behind a stand-in effect that
// answers a render cache and an input size, with a text capability in the
// current context; and a reader of texture results that draws a texture into
// an RGBA target (alpha textures are not colour-renderable themselves).

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/RCResultTexture.h"
#include "effect/base/RenderCache.h"
#include "effect/base/VQEContext.h"
#include "effect/effect_framework/protocol/EffectInterface.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "render_core/core/Texture.h"

namespace text2d_test {

class StandInEffect : public VQE::EffectInterface {
public:
    VQE::RenderCache* getRenderCache() override { return withCache ? cache.get() : nullptr; }
    int32_t getInputWidth() override { return width; }
    int32_t getInputHeight() override { return height; }

    VRC::SharePtr<VQE::RenderCache> cache{new VQE::RenderCache()};
    bool withCache = true;
    int32_t width = 1280;
    int32_t height = 720;
};

// The texture of the result under `key`, or null.
inline VQE::RCResultTexture* textureResult(VQE::RenderCache& cache, const std::string& key) {
    return dynamic_cast<VQE::RCResultTexture*>(cache.getRenderResult(key).get());
}

template <class Filter>
class GlTextFilterTest : public chain_test::GlEngineTest {
protected:
    void SetUp() override {
        chain_test::GlEngineTest::SetUp();
        context.registerCapAs<VQE::TextCap>(VQE::kTextCap, &text);
        filter = new Filter();
        filter->setEffectInterface(&effect);
        filter->attachRenderEngine(m_engine.get());
    }
    void TearDown() override {
        deleteFilter();
        // The cache's textures go while the engine and its context live.
        effect.cache = VRC::SharePtr<VQE::RenderCache>(new VQE::RenderCache());
        chain_test::GlEngineTest::TearDown();
    }
    void deleteFilter() {
        delete filter;
        filter = nullptr;
    }

    // The texture drawn into a fresh RGBA target of its size; row i of the
    // answer is the texture's row i (uploaded row i sits at v = i / h, which
    // GL reads back as row i).
    std::vector<unsigned char> readTexture(VRC::Texture& texture) {
        const int w = static_cast<int>(texture.getWidth()), h = static_cast<int>(texture.getHeight());
        Target target = makeTarget(w, h);
        const char* vs =
            "#version 300 es\nin vec2 p; out vec2 uv;\n"
            "void main() { uv = p * 0.5 + 0.5; gl_Position = vec4(p, 0.0, 1.0); }\n";
        const char* fs =
            "#version 300 es\nprecision highp float; in vec2 uv; uniform sampler2D t; out vec4 c;\n"
            "void main() { c = texture(t, uv); }\n";
        GLuint program = glCreateProgram();
        for (GLenum kind : {GLenum(GL_VERTEX_SHADER), GLenum(GL_FRAGMENT_SHADER)}) {
            GLuint shader = glCreateShader(kind);
            const char* src = kind == GL_VERTEX_SHADER ? vs : fs;
            glShaderSource(shader, 1, &src, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            glDeleteShader(shader);
        }
        glBindAttribLocation(program, 0, "p");
        glLinkProgram(program);
        const float quad[8] = {-1, -1, 1, -1, -1, 1, 1, 1};
        GLuint buffer = 0;
        glGenBuffers(1, &buffer);
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glBufferData(GL_ARRAY_BUFFER, sizeof(quad), quad, GL_STATIC_DRAW);
        glBindFramebuffer(GL_FRAMEBUFFER, target.framebuffer);
        glViewport(0, 0, w, h);
        glDisable(GL_BLEND);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, texture.getTextureId());
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glUniform1i(glGetUniformLocation(program, "t"), 0);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, nullptr);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glDisableVertexAttribArray(0);
        std::vector<unsigned char> pixels = readPixels(w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glBindBuffer(GL_ARRAY_BUFFER, 0);
        glBindTexture(GL_TEXTURE_2D, 0);
        glUseProgram(0);
        glDeleteBuffers(1, &buffer);
        glDeleteProgram(program);
        destroyTarget(target);
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        return pixels;
    }

    StandInEffect effect;
    VQE::TextCap text;
    VQE::VQEContext context;
    VQE::VQEContextSetter current{&context};
    Filter* filter = nullptr;
};

}  // namespace text2d_test
