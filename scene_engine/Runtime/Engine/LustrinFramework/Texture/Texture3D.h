#pragma once
// The engine's volume texture: keeps the volume as an image until it is
// uploaded on the render thread, answers pixel reads while the image is in
// memory, accepts pixels from scripts, and asks its provider to fill it when
// loading ends.

#include "foundation/Math/Vector4f.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ImageProvider.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

class Texture3D : public Texture {
    LTG_DECLARE_RTTI(Texture3D)
public:
    Texture3D() { m_type = LTGTextureType::TEXTURE3D; }

    void storage(Image* image);
    Image* getSourceImage() const { return m_image.get(); }
    Texture3DProvider* getTex3DProvider() const { return m_provider.get(); }
    void setTex3DProvider(Texture3DProvider* p) { m_provider = p; }
    // Exactly width x height x depth colours, x fastest; stored as RGBA8.
    virtual void setPixels(const Vector& pixels);
    // Coordinates are clamped into the volume; zeros (logged) once uploaded.
    Vector4f getPixel(int x, int y, int z);
    bool isImageDirty() const { return m_imageDirty; }

    void onLoadEnd() override;
    DeviceTexture getHandle() override;
    void syncResource() override;

protected:
    ~Texture3D() override;

private:
    SharePtr<Image> m_image;
    bool m_imageDirty = false;
    SharePtr<Texture3DProvider> m_provider;
};

}  // namespace LustrinEngine
