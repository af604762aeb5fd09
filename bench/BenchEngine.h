#pragma once
// The filter side of the GL benchmark programs: a render engine with a
// frame-sized input texture, and one frame of a filter drawn through it.

#include <GLES3/gl3.h>

#include <memory>

#include "render_core/core/CBundle.h"
#include "render_core/core/RenderDevice.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/render/RenderFactory.h"

namespace bench {

// A GLES 3.0 render engine, initialised and prepared, with a width × height
// RGBA8 input texture "bench_input" of `pixels`.  Without a working engine
// ok is false and there is no input.
struct EngineInput {
    std::unique_ptr<VRC::RenderEngine> engine;
    VRC::SharePtr<VRC::Texture> input;
    bool ok = false;

    EngineInput(int width, int height, const void* pixels) {
        engine = VRC::RenderFactory::getInstance()->createRenderEngine(VRC::ER_GLES30, false);
        ok = engine && engine->init(true);
        if (!ok) return;
        engine->getRenderDevice()->prepare();
        input = engine->getTextureManager()->createTexture("bench_input", VRC::TT_2D, width, height, 0,
                                                           VRC::PF_RGBA8, pixels, false);
    }
    // The input goes before the engine that made it.
    ~EngineInput() {
        input.reset();
        engine.reset();
    }
    EngineInput(const EngineInput&) = delete;
    EngineInput& operator=(const EngineInput&) = delete;

    // One frame of `filter` over the input with `bundle`, finished (glFinish).
    template <class Filter>
    void frame(Filter& filter, VRC::CBundle& bundle) {
        engine->getRenderDevice()->prepare();
        filter.setInputTexture(input.get(), 0);
        filter.processNewFrame(bundle, 0);
        glFinish();
    }
};

}  // namespace bench
