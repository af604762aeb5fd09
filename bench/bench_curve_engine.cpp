// A 720 x 1280 frame of 1,000 textured sprites on four layers through the
// curve engine (CurveInstance::onUpdateFrame, then the render engine) against
// raw GLES drawing the same quads, with the same premultiplied blending, into
// the same target.  Both run in each iteration on one context and finish the
// frame (glFinish); the counter engine_per_raw is their ratio (goal: at most
// 1.5).
#include <benchmark/benchmark.h>

#include <GLES3/gl3.h>

#include <memory>
#include <vector>

#include "bench/BenchSupport.h"
#include "bench/BenchTiming.h"
#include "curve_engine/src/foundation2D/CurveInstance.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/src/foundation2D/viewer/View2D.h"
#include "curve_engine/src/foundation2D/viewer/Viewer2D.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderPipeline.h"
#include "render_core/core/RenderTarget.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace {

using namespace CurveEngine;

constexpr int kSprites = 1000;
constexpr int kWidth = 720, kHeight = 1280;
constexpr int kSpriteSize = 32;

// Sprite i: its centre in world units (origin in the frame's middle) and texture.
struct Placement {
    float x, y;
    int texture;
    unsigned layer;
};

std::vector<Placement> layout() {
    std::vector<Placement> out;
    for (int i = 0; i < kSprites; ++i) {
        const float x = -kWidth / 2.0f + 24.0f + static_cast<float>((i * 37) % (kWidth - 48));
        const float y = -kHeight / 2.0f + 24.0f + static_cast<float>((i * 53) % (kHeight - 48));
        out.push_back({x, y, i % 4, static_cast<unsigned>(i % 4)});
    }
    return out;
}

std::vector<unsigned char> pixels(int seed) {
    std::vector<unsigned char> px(kSpriteSize * kSpriteSize * 4);
    for (int i = 0; i < kSpriteSize * kSpriteSize; ++i) {
        const unsigned char a = static_cast<unsigned char>(128 + (i + seed * 31) % 128);
        px[i * 4] = static_cast<unsigned char>(a * (seed & 1));
        px[i * 4 + 1] = static_cast<unsigned char>(a / 2);
        px[i * 4 + 2] = static_cast<unsigned char>(a * ((seed >> 1) & 1));
        px[i * 4 + 3] = a;
    }
    return px;
}

// Orthographic projection with the origin in the middle and one unit a pixel,
// times a translation: the raw path's model-view-projection.
void mvp(float x, float y, float out[16]) {
    const float sx = 2.0f / kWidth, sy = 2.0f / kHeight;
    const float m[16] = {sx * kSpriteSize, 0, 0, 0, 0, sy * kSpriteSize, 0, 0, 0, 0, -0.002f, 0, sx * x, sy * y, -1, 1};
    for (int i = 0; i < 16; ++i) out[i] = m[i];
}

void BM_CurveEngineFrame(benchmark::State& state) {
    bench::OwnContext context;
    if (!context.ok()) {
        state.SkipWithError("no GL context");
        return;
    }
    {
        auto engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        engine->init(true);
        std::vector<VRC::SharePtr<VRC::Texture>> textures;
        for (int t = 0; t < 4; ++t) {
            auto px = pixels(t);
            textures.emplace_back(engine->getTextureManager()->createTexture(
                "", VRC::TT_2D, kSpriteSize, kSpriteSize, 0, VRC::PF_RGBA8, px.data(), false));
        }
        VRC::SharePtr<VRC::Texture> target(engine->getTextureManager()->createTexture(
            "", VRC::TT_2D, kWidth, kHeight, 0, VRC::PF_RGBA8, nullptr, false));
        VRC::SharePtr<VRC::RenderPipeline> pipeline(
            engine->getRenderPipelineManager()->createColorTexturePipeline("bench", target.get(), VRC::DEPTH_NONE));

        VRC::SharePtr<Scene2D> scene(Scene2D::create({"SpriteSystem", "Material2DSystem", "RenderSystem2D"}));
        auto* camera = scene->createEntity("camera")->addComponent<Camera2D>();
        camera->setZoomX(kWidth);
        camera->setZoomY(kHeight);
        const std::vector<Placement> placements = layout();
        for (const Placement& p : placements) {
            Entity2D* e = scene->createEntity("sprite");
            e->addComponent<SpriteRenderer>()->getSprite()->setTexture(textures[p.texture].get());
            e->getTransform()->setPosition(VRC::Vec2(p.x, p.y));
            e->setLayer(p.layer);
        }
        auto* view = new View2D(scene.get(), pipeline.get());
        view->setCamera(camera);
        auto* viewer = new Viewer2D("bench", engine.get(), kWidth, kHeight);
        viewer->addView(view);
        VRC::SharePtr<CurveInstance> instance(new CurveInstance());
        instance->addViewer(viewer);

        // The raw path: the sprite program's own text, one quad, the same target texture.
        const GLuint program = bench::linkProgram(getSpriteProgramSource(SpriteProgram::DEFAULT, false),
                                                  getSpriteProgramSource(SpriteProgram::DEFAULT, true), "attPosition",
                                                  "attUV");
        const GLint aPos = 0, aUV = 1;
        const GLint uMvp = glGetUniformLocation(program, "mvpMatrix");
        const GLint uMap = glGetUniformLocation(program, "diffuseMap");
        const GLint uAlpha = glGetUniformLocation(program, "alpha");
        const GLint uClamp = glGetUniformLocation(program, "clampFrame");
        const GLuint fbo = bench::framebufferOver(target->getTextureId());
        GLuint pos = 0, uv = 0, index = 0;
        const float quad[] = {-0.5f, -0.5f, 0.5f, -0.5f, 0.5f, 0.5f, -0.5f, 0.5f};
        const float uvs[] = {0, 0, 1, 0, 1, 1, 0, 1};
        const unsigned short indices[] = {0, 1, 2, 0, 2, 3};
        glGenBuffers(1, &pos);
        glBindBuffer(GL_ARRAY_BUFFER, pos);
        glBufferData(GL_ARRAY_BUFFER, sizeof quad, quad, GL_STATIC_DRAW);
        glGenBuffers(1, &uv);
        glBindBuffer(GL_ARRAY_BUFFER, uv);
        glBufferData(GL_ARRAY_BUFFER, sizeof uvs, uvs, GL_STATIC_DRAW);
        glGenBuffers(1, &index);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, sizeof indices, indices, GL_STATIC_DRAW);
        std::vector<unsigned> textureIds;
        for (auto& t : textures) textureIds.push_back(t->getTextureId());

        auto ours = [&] {
            engine->getRenderDevice()->prepare();
            instance->onUpdateFrame(1.0 / 30.0);
            engine->render();
            glFinish();
        };
        auto raw = [&] {
            glBindFramebuffer(GL_FRAMEBUFFER, fbo);
            glViewport(0, 0, kWidth, kHeight);
            glClearColor(0, 0, 0, 0);
            glClear(GL_COLOR_BUFFER_BIT);
            glEnable(GL_BLEND);
            glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
            glUseProgram(program);
            glBindBuffer(GL_ARRAY_BUFFER, pos);
            glEnableVertexAttribArray(static_cast<GLuint>(aPos));
            glVertexAttribPointer(static_cast<GLuint>(aPos), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindBuffer(GL_ARRAY_BUFFER, uv);
            glEnableVertexAttribArray(static_cast<GLuint>(aUV));
            glVertexAttribPointer(static_cast<GLuint>(aUV), 2, GL_FLOAT, GL_FALSE, 0, nullptr);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, index);
            float m[16];
            // Layer by layer, as the engine draws them.
            for (unsigned layer = 0; layer < 4; ++layer) {
                for (const Placement& p : placements) {
                    if (p.layer != layer) continue;
                    mvp(p.x, p.y, m);
                    glUniformMatrix4fv(uMvp, 1, GL_FALSE, m);
                    glUniform1f(uAlpha, 1.0f);
                    glUniform1f(uClamp, 1.0f);
                    glUniform1i(uMap, 0);
                    glActiveTexture(GL_TEXTURE0);
                    glBindTexture(GL_TEXTURE_2D, textureIds[p.texture]);
                    glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
                }
            }
            glDisableVertexAttribArray(static_cast<GLuint>(aPos));
            glDisableVertexAttribArray(static_cast<GLuint>(aUV));
            glBindBuffer(GL_ARRAY_BUFFER, 0);
            glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glFinish();
        };
        for (int i = 0; i < 3; ++i) {  // warm-up: programs, meshes and buffers exist
            ours();
            raw();
        }
        const bench::SideBySide t = bench::timeSideBySide(state, ours, raw);
        state.counters["engine_ms"] = bench::msPerIteration(state, t.ours);
        state.counters["raw_ms"] = bench::msPerIteration(state, t.theirs);
        state.counters["engine_per_raw"] = t.theirs > 0 ? t.ours / t.theirs : 0.0;
        state.SetItemsProcessed(state.iterations() * kSprites);

        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        glDeleteBuffers(1, &pos);
        glDeleteBuffers(1, &uv);
        glDeleteBuffers(1, &index);
        glDeleteFramebuffers(1, &fbo);
        glDeleteProgram(program);
        instance.reset();
        scene.reset();
    }
}
BENCHMARK(BM_CurveEngineFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->MinWarmUpTime(0.2);

}  // namespace
