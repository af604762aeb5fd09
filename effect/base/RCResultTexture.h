#pragma once
// A texture result of the render cache: the render-core texture a feature
// rendered, the region of it that holds the result and the result's size.
//
// Frame thread only.  The result holds a reference on its texture and drops it
// when it dies.  While the effect instance uses the scene engine, the texture
// is also registered with the engine under the result's name (a device
// wrapper of its GL name), and a texture the engine registers under that name
// later replaces what features read: the render-core texture is re-pointed at
// the engine's GL name, which it never deletes.  Without the engine these
// operations only store and answer the render-core texture.

#include <cstdint>
#include <string>

#include "effect/base/RCResultBase.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class Texture;
}

namespace VQE {

struct vqe_rectf_t {
    float x = 0.f;
    float y = 0.f;
    float width = 0.f;
    float height = 0.f;
};

class RCResultTexture : public RCResultBase {
public:
    RCResultTexture(const std::string& name, const vqe_rectf_t& region, float width, float height);
    ~RCResultTexture() override;

    // A new reference to the texture (null when there is none).
    VRC::SharePtr<VRC::Texture> getTexturePtr();
    void setTexture(VRC::Texture* texture, VRC::PixelFormat format);
    // Releases the engine's view of the texture; the render-core texture stays.
    void releaseTexture();
    // Renames the result for the scene engine; nothing without the engine.
    void aliasRCResult(const std::string& newName);

    const vqe_rectf_t& getRegion() const { return m_region; }
    void setRegion(const vqe_rectf_t& region) { m_region = region; }
    float getWidth() const { return m_width; }
    float getHeight() const { return m_height; }
    void setSize(float width, float height) {
        m_width = width;
        m_height = height;
    }
    const VRC::Mat4& getTransform() const { return m_transform; }
    void setTransform(const VRC::Mat4& m) { m_transform = m; }
    VRC::PixelFormat getPixelFormat() const { return m_format; }
    bool isRegistered() const { return m_registered; }
    // The engine's device texture held for the result; 0 for none.
    uint64_t getDeviceTexture() const { return m_deviceTexture; }
    bool getUserTextureFlag() const { return m_userTexture; }
    void setUserTextureFlag(bool value) { m_userTexture = value; }

    // Render-core pixel format <-> the graphics device's format codes.
    static int toDeviceFormat(int renderCoreFormat);
    static int fromDeviceFormat(int deviceFormat);

private:
    vqe_rectf_t m_region;
    float m_width;
    float m_height;
    VRC::Mat4 m_transform = VRC::Mat4::IDENTITY;
    VRC::SharePtr<VRC::Texture> m_texture;
    VRC::PixelFormat m_format = VRC::PF_RGBA8;
    uint64_t m_deviceTexture = 0;
    bool m_registered = false;
    bool m_userTexture = true;
};

}  // namespace VQE
