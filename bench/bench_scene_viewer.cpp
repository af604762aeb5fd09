// A viewer frame with an empty render list (the engine's 1280 x 720 input
// copied into its output by the renderer device) against a raw
// glBlitFramebuffer between the same two textures, side by side in one run
// on one ES3 context, both finished (glFinish); and the effect-node chain
// rebuilt for a scene of 50 nodes, nodes per second.

#include <benchmark/benchmark.h>
#include <GLES3/gl3.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSceneEngine.h"
#include "bench/BenchTiming.h"
#include "graphics_device/RenderLib/GraphicDevice/GraphicDevice.h"
#include "platform/gl/GLContext.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/EffectNode.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Viewer.h"

namespace {

using namespace LustrinEngine;

constexpr int kWidth = 1280;
constexpr int kHeight = 720;
constexpr int kNodes = 50;

struct Fixture {
    std::unique_ptr<platform::GLContext> context;
    Quorer* quorer = nullptr;
    DeviceTexture in, out;
    SharePtr<ViewerHandheld> viewer;
    GLuint readFbo = 0, drawFbo = 0;
    SharePtr<Scene> scene;
    std::vector<SharePtr<RenderTexture>> textures;

    bool init() {
        quorer = bench::startSceneEngineOnGl(context);
        if (!quorer) return false;
        RendererDevice* device = quorer->getRendererDevice();
        if (!device) return false;
        std::vector<unsigned char> bytes(size_t(kWidth) * kHeight * 4);
        for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = (unsigned char)(i * 13);
        tex_create_info info;
        info.format = LTGPixelFormat::RGBA8Unorm;
        info.width = kWidth;
        info.height = kHeight;
        info.flag = true;
        const void* levels[1] = {bytes.data()};
        info.levels = levels;
        in = device->createTexture(&info);
        info.levels = nullptr;
        out = device->createTexture(&info);
        quorer->getDeviceTextureManager()->registerTexture("#WY_IN", in);
        quorer->getDeviceTextureManager()->registerTexture("#WY_OUT", out);
        // The viewer's pass-through copies the builtin input into the builtin output.
        quorer->getBuiltinObject()->update(in, kWidth, kHeight, out, kWidth, kHeight);
        viewer = new ViewerHandheld(kWidth, kHeight, false, "bench", 0.0f);
        glGenFramebuffers(1, &readFbo);
        glGenFramebuffers(1, &drawFbo);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, readFbo);
        glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(in.wrapper()->getId()), 0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, drawFbo);
        glFramebufferTexture2D(GL_DRAW_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, GLuint(out.wrapper()->getId()), 0);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);

        scene = lustrin_create_object<Scene>();
        for (int i = 0; i < kNodes; ++i) {
            Entity* e = scene->createEntityBy("node" + std::to_string(i));
            auto* n = static_cast<EffectNode*>(e->addComponentBy(Name("EffectNode")));
            n->setRenderOrder((i * 7) % 13);
            n->setMinorOrder(i % 3);
            SharePtr<RenderTexture> input = lustrin_create_object<RenderTexture>();
            SharePtr<RenderTexture> output = lustrin_create_object<RenderTexture>();
            textures.push_back(input);
            textures.push_back(output);
            n->setDefaultInput(input.get());
            Vector outputs;
            outputs.pushBack(Variant(static_cast<Object*>(output.get())));
            n->setOutputTextures(outputs);
        }
        scene->onUpdate(0.0);  // starts the scene: the nodes reach the system
        for (int i = 0; i < 10; ++i) viewer->onUpdate(0.016);  // warm-up: the device's blit framebuffers exist
        glFinish();
        return scene->getSystem<EffectNodeSystem>() != nullptr;
    }
};

Fixture& fixture() {
    static Fixture f;
    static bool ok = f.init();
    if (!ok) f.viewer = nullptr;
    return f;
}

void BM_ViewerEmptyListFrame(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.viewer) {
        state.SkipWithError("no ES3 context");
        return;
    }
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            f.viewer->onUpdate(0.016);
            glFinish();
        },
        [&] {
            glBindFramebuffer(GL_READ_FRAMEBUFFER, f.readFbo);
            glBindFramebuffer(GL_DRAW_FRAMEBUFFER, f.drawFbo);
            glBlitFramebuffer(0, 0, kWidth, kHeight, 0, 0, kWidth, kHeight, GL_COLOR_BUFFER_BIT, GL_LINEAR);
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glFinish();
        });
    bench::reportSideBySide(state, t, "viewer_ms", "glBlitFramebuffer_ms");
    state.SetBytesProcessed(int64_t(state.iterations()) * kWidth * kHeight * 4);
}
BENCHMARK(BM_ViewerEmptyListFrame)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_RebuildChain50(benchmark::State& state) {
    Fixture& f = fixture();
    if (!f.viewer) {
        state.SkipWithError("no ES3 context");
        return;
    }
    EffectNodeSystem* system = f.scene->getSystem<EffectNodeSystem>();
    for (auto _ : state) system->rebuildChain();
    state.SetItemsProcessed(int64_t(state.iterations()) * kNodes);
}
BENCHMARK(BM_RebuildChain50);

}  // namespace

BENCHMARK_MAIN();
