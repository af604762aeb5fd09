#pragma once
// A texture that is drawn into: an empty device texture of a size and a
// colour format, recreated lazily at the next getHandle after any change.
// Each accepted change is announced to listeners (event 1000) so that the
// render texture that attaches it can follow.

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

// The capability word of the device serving `type`: the renderer device
// manager's table in multi renderer device mode, the device's own otherwise;
// 0 without either.
uint32_t textureDeviceCaps(RendererType type);
// The colour format a device with `caps` can render to, for a requested
// one already mapped from RGBA8Unorm by the internal format.
LTGPixelFormat fallbackColorFormat(LTGPixelFormat format, uint32_t caps);

class DrawTexture : public Texture {
    LTG_DECLARE_RTTI(DrawTexture)
public:
    DrawTexture();

    DeviceTexture getHandle() override;
    void setWidth(int w) override;
    void setHeight(int h) override;
    void setDepth(int d) override;
    // A drawable texture never becomes a builtin texture.
    void setBuiltInTextureType(LTGBuiltInTextureType) override {}
    virtual LTGPixelFormat getColorFormat() const { return m_colorFormat; }
    virtual void setColorFormat(LTGPixelFormat format);
    LTGPixelFormat getRealColorFormat() const { return m_realColorFormat; }

protected:
    ~DrawTexture() override;

private:
    friend class DrawTextureRTTI;
    bool acceptChange();
    void changed();
    void renewTexture(RendererDevice* device);

    LTGPixelFormat m_colorFormat = LTGPixelFormat::RGBA8Unorm;
    LTGPixelFormat m_realColorFormat = LTGPixelFormat::RGBA8Unorm;
};

}  // namespace LustrinEngine
