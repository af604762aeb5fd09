#pragma once
// Texture operations needed outside the filter chain: scaling the frame to
// the size CPU detection wants and reading it back, copying and scaling
// textures, and packing luma four pixels to one RGBA pixel for algorithms.
//
// Owned by the render manager; every call runs on the frame thread with the
// engine's GL context current.

#include <cstddef>
#include <memory>

#include "render_core/core/Color.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class GraphicsState;
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class VQEFilter;

class RenderUtils {
public:
    static constexpr int ERROR_WRAP_TEXTURE = -36;
    static constexpr int ERROR_BUFFER_TOO_SMALL = -1;

    explicit RenderUtils(VRC::RenderEngine* engine = nullptr) : m_engine(engine) {}
    virtual ~RenderUtils();
    RenderUtils(const RenderUtils&) = delete;
    RenderUtils& operator=(const RenderUtils&) = delete;

    void setRenderEngine(VRC::RenderEngine* engine) { m_engine = engine; }
    VRC::RenderEngine* getRenderEngine() const { return m_engine; }

    // Draws the GL texture `textureId` scaled into a target of the viewport's
    // size (read it back with getTexBuffer).  0, or ERROR_WRAP_TEXTURE.
    int scaleTexture(unsigned textureId, const VRC::Viewport& viewport);
    // Reads the viewport of the last scaled frame into `out` (`size` bytes).
    // 0, or ERROR_BUFFER_TOO_SMALL (nothing written) when it does not fit.
    int getTexBuffer(VRC::PixelFormat format, unsigned char* out, size_t size, const VRC::Viewport& viewport);
    int resetScaleTexBuffer();
    void release();
    // The texture the last scaleTexture drew into, or null.
    VRC::Texture* getScaledTexture() const;

    // Copies `source` into `destination` (made of the source's size and
    // format when null, and kept alive by the utilities until the next copy
    // that makes one) and renders at once.  An invalid viewport copies the
    // whole source.  Returns the destination (null source: nothing drawn).
    virtual VRC::Texture* copyTexture(VRC::Texture* source, VRC::Texture* destination, VRC::RenderEngine* engine,
                                      const VRC::Viewport& viewport, const VRC::GraphicsState* state, bool clear,
                                      const VRC::Color& clearColor);
    // Queues a scaling pass of `source` into `destination` (made of the
    // viewport's size when null); it draws with the engine's next render.
    virtual VRC::Texture* scaleTexture(VRC::Texture* source, const VRC::Viewport& viewport,
                                       VRC::Texture* destination);
    // Queues the luma packing of `source` into a quarter-width texture (made
    // when `destination` is null): each output pixel holds the luma of four
    // neighbouring source pixels as RGBA.
    VRC::Texture* extraGrayTexture(VRC::Texture* source, VRC::Texture* destination);
    // Packs the luma of the last scaled frame (see scaleTexture) into a
    // quarter-width target.  0; -1 before the first scaleTexture.
    int extractGrayChannel();
    // The gray target of extractGrayChannel, or null.
    VRC::Texture* getGrayTexture() const;

private:
    VRC::RenderEngine* m_engine;
    std::unique_ptr<VQEFilter> m_scaleFilter;
    std::unique_ptr<VQEFilter> m_grayFilter;
    VRC::SharePtr<VRC::Texture> m_copyDestination;
};

}  // namespace VQE
