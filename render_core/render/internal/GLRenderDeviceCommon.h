#pragma once
// The GL primitives of the GLES 2 and GLES 3 render devices (internal to the
// back ends).  The abstract device decides when a primitive runs; these issue
// their GL calls unconditionally.
#include <memory>

#include "render_core/core/RenderDevice.h"

namespace platform {
class GLContext;
}

namespace VRC {

class GLRenderDeviceCommon : public RenderDevice {
public:
    GLRenderDeviceCommon(RenderEngine* engine, bool gles3);
    ~GLRenderDeviceCommon() override;

    void readPixels(const Viewport& viewport, PixelFormat format, void* out,
                    Texture* source) override;
    bool createSharedContext() override;
    void getEnvContext() override;
    bool checkEnvContext() override;
    bool makeShareContextCurrent() override;
    bool doneShareContextCurrent() override;
    void releaseShareContext() override;
    bool checkTextureId(unsigned id) override;
    void flush() override;
    void finish() override;
    int getMaxTextureUnits() override;
    void applyClearData(const Color& color, float depth, signed char stencil) override;
    void applyViewport() override;
    void clear(unsigned mask) override;
    void drawArrays(BeginMode mode, int first, unsigned count) override;
    void drawElements(BeginMode mode, unsigned count, DataType type, const void* indices) override;
    void applyUniform(ShaderUniform* uniform, Program* program) override;
    void activeTexture(unsigned unit) override;
    void applyTexture(TextureType type, unsigned id, int unit) override;
    void applyTextureSampler(int unit, int location) override;
    void applyTextureWrapping(TextureType type, WrapMode s, WrapMode t, WrapMode r) override;
    void applyTextureFilter(TextureType type, FilterMode min, FilterMode mag,
                            FilterMode mip) override;
    void applyBlendState(const GraphicsState& state) override;
    void applyDepthState(const GraphicsState& state) override;
    void applyCullState(const GraphicsState& state) override;
    void applyStencilState(const GraphicsState& state) override;
    void getGLState(GraphicsState& state) override;

    platform::GLContext* sharedContext() const { return m_sharedContext.get(); }

protected:
    SharePtr<FrameBuffer> newFrameBuffer(bool multisample) override;
    unsigned textureTarget(TextureType type) const;
    // Attaches `texture` to the scratch read frame buffer; returns the saved binding.
    int bindTextureForRead(unsigned texture);

    bool m_gles3;
    platform::GLContext* m_envContext = nullptr;
    std::unique_ptr<platform::GLContext> m_sharedContext;
    unsigned m_fbo[2] = {0, 0};  // scratch read and draw frame buffers
};

}  // namespace VRC
