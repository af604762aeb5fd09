#pragma once
// Texture2DArray: a view over a list of textures that forwards size, format
// and handle questions to the element at its index (an empty list, an index
// outside it or an element that is no texture answers zeros and the null
// handle, logged).  TextureCube: six face images uploaded to a cube device
// texture on the render thread; faces come directly, from script data or
// from an image provider when loading ends.

#include <map>

#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ImageProvider.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

class Texture2DArray : public Texture {
    LTG_DECLARE_RTTI(Texture2DArray)
public:
    Texture2DArray() { m_type = LTGTextureType::TEXTURE2D; }

    int getTextureIndex() const { return m_index; }
    void setTextureIndex(int i) { m_index = i; }
    const Vector& getTextures() const { return m_textures; }
    void setTextures(const Vector& list) { m_textures = list; }

    void releaseHandles() override;
    LTGTextureType getType() const override;
    DeviceTexture getHandle() override;
    int getWidth() const override;
    int getHeight() const override;
    int getDepth() const override;
    LTGInternalFormat getInternalFormat() const override;
    LTGDataType getDataType() const override;
    int getTextureTotalMemory() const override;
    // At least 1.
    int getMipMapLevelCount() const override;
    void setWidth(int w) override;
    void setHeight(int h) override;
    void setDepth(int d) override;
    void setInternalFormat(LTGInternalFormat f) override;
    void setDataType(LTGDataType t) override;
    void setHandle(DeviceTexture handle) override;

protected:
    ~Texture2DArray() override;

private:
    // The element at the index; null (logged) when there is none.
    Texture* current() const;

    int m_index = 0;
    Vector m_textures;
};

class TextureCube : public Texture {
    LTG_DECLARE_RTTI(TextureCube)
public:
    TextureCube() { m_type = LTGTextureType::TEXTURECUBE; }

    void setImage(LTGCubeMapTexType face, Image* image);
    Image* getFaceImage(LTGCubeMapTexType face) const;
    // The side information comes from POSITIVE_X, which must be there.
    void setAllImages(Image* const images[6]);
    bool setMipmapData(const std::map<int, std::vector<Vector>>& faces);
    ImageProvider* getImageProvider() const { return m_provider.get(); }
    void setImageProvider(ImageProvider* p);
    uint8_t getDirtyFaces() const { return m_dirtyFaces; }

    void onLoadEnd() override;
    DeviceTexture getHandle() override;
    void syncResource() override;
    void onMipmapCountUpdated() override { m_dirty = true; }
    bool shouldAutoGenerateMipmap() const;

protected:
    ~TextureCube() override;

private:
    void createDeviceTexture(RendererDevice* device);
    void updateDeviceTexture(RendererDevice* device);

    SharePtr<Image> m_faces[6];
    uint8_t m_dirtyFaces = 0;
    SharePtr<ImageProvider> m_provider;
};

}  // namespace LustrinEngine
