#pragma once
// Where a draw lands: a texture (so the next filter can sample it) or a GL
// render buffer (depth, stencil, or colour).  Each target carries the values
// it is cleared with.  Reference counted; GL thread only.
#include "render_core/core/Color.h"
#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Texture.h"

namespace VRC {

enum TargetType : int32_t { TARGET_NONE = 0, TARGET_RENDER_BUFFER = 1, TARGET_TEXTURE = 2 };

enum BufferKind : int32_t {
    BUFFER_NONE = 0,
    BUFFER_COLOR = 1,
    BUFFER_DEPTH = 2,
    BUFFER_STENCIL = 4,
    BUFFER_DEPTH_STENCIL = 6,
};

class RenderTarget : public Resource {
public:
    explicit RenderTarget(const std::string& name) : Resource(name) {}
    virtual PixelFormat getColorFormat() const = 0;
    virtual DepthFormat getDepthFormat() const { return DEPTH_NONE; }

    TargetType getType() const { return m_type; }
    unsigned getWidth() const { return m_width; }
    unsigned getHeight() const { return m_height; }
    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty) { m_dirty = dirty; }

    unsigned m_width = 0;
    unsigned m_height = 0;
    TargetType m_type = TARGET_NONE;
    bool m_dirty = true;
    Color m_clearColor{0.0f, 0.0f, 0.0f, 0.0f};
    float m_clearDepth = 1.0f;
    signed char m_clearStencil = 0;
    unsigned m_clearMask = 3;  // bit 0 colour, bit 1 depth, bit 2 stencil
};

class RenderBufferTarget : public RenderTarget {
public:
    RenderBufferTarget(const std::string& name, bool ownsBuffer)
        : RenderTarget(name), m_ownsBuffer(ownsBuffer) {
        m_type = TARGET_RENDER_BUFFER;
    }
    PixelFormat getColorFormat() const override { return m_colorFormat; }
    DepthFormat getDepthFormat() const override { return m_depthFormat; }
    StencilFormat getStencilFormat() const { return m_stencilFormat; }
    BufferKind getStorageKind() const { return m_kind; }

    virtual bool setRange(unsigned width, unsigned height) = 0;
    virtual unsigned getBuffer() const = 0;
    virtual bool setColorFormat(PixelFormat format) = 0;
    virtual bool setDepthFormat(DepthFormat format) = 0;
    virtual bool setStencilFormat(StencilFormat format) = 0;
    virtual void StorageBuffer() = 0;

protected:
    BufferKind m_kind = BUFFER_NONE;
    // No format until one is asked for, so the first request (RGBA8 included) is honoured.
    PixelFormat m_colorFormat = PF_UNKNOWN;
    DepthFormat m_depthFormat = DEPTH_NONE;
    StencilFormat m_stencilFormat = STENCIL_NONE;
    unsigned m_samples = 4;
    bool m_ownsBuffer;
};

class TextureTarget : public RenderTarget {
public:
    explicit TextureTarget(const std::string& name) : RenderTarget(name) {
        m_type = TARGET_TEXTURE;
    }
    PixelFormat getColorFormat() const override {
        return m_texture ? m_texture->getPixelFormat() : PF_UNKNOWN;
    }
    // Null changes nothing; the same texture at the same size keeps the target clean.
    void setTexture(Texture* texture);
    Texture* getTexture() const { return m_texture.get(); }
    unsigned getLevel() const { return m_level; }
    void setLevel(unsigned level) { m_level = level; }

private:
    SharePtr<Texture> m_texture;
    unsigned m_level = 0;
};

}  // namespace VRC
