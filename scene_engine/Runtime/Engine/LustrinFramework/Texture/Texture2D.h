#pragma once
// A texture over one CPU image: storage records the image, syncResource (or
// getHandle) creates or updates the device texture on the render thread and
// then drops the image unless the texture is readable.  Until a device took
// the upload, the image and the upload flag are kept.

#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

class Texture2D : public Texture {
    LTG_DECLARE_RTTI(Texture2D)
public:
    Texture2D();

    void storage(Image* image);
    Image* getSourceImage() const { return m_image.get(); }
    // Readable textures only; coordinates are clamped into the image.
    Vector4f getPixel(int x, int y);
    // One list of colours per level, converted to RGBA8.
    bool setMipmapData(const std::vector<Vector>& levels);
    bool setMipmapDataVector(const Vector& levels);
    bool isReadable() const { return m_readable; }
    void setReadable(bool on) { m_readable = on; }
    bool isColorTexture() const { return m_isColorTexture; }
    void setIsColorTexture(bool on) { m_isColorTexture = on; }
    bool isEmpty() const { return !m_image && m_handle.isNull(); }
    bool needsUpload() const { return m_needsUpload; }

    DeviceTexture getHandle() override;
    void syncResource() override;
    void onMipmapCountUpdated() override { m_dirty = true; }
    bool shouldAutoGenerateMipmap() const;

protected:
    ~Texture2D() override;

private:
    void createDeviceTexture(RendererDevice* device);
    void updateDeviceTexture(RendererDevice* device);
    bool memoryOptimaize();

    SharePtr<Image> m_image;
    bool m_needsUpload = false;
    bool m_readable = false;
    bool m_isColorTexture = false;
};

}  // namespace LustrinEngine
