#pragma once
// Images cut into frames.  Image atlases hold frames in normalised texture
// coordinates (tiling-and-offset vectors: width, height, x, y) and load
// their texture lazily through the asset manager: one image, or six images
// assembled into a cube.  Texture atlases hold frames in pixel rectangles of
// one texture.  Atlas paths are package paths, confined by the asset manager.

#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"

namespace LustrinEngine {

class AssetManager;
class AsyncLoadHandle;
class Texture;

// ROTATE_90: the frame is stored turned by 90 degrees (width and height swapped).
enum class LTGRotateType : int { ROTATE_0 = 0, ROTATE_90 = 1 };
RTTI* _RTTIOf(const LTGRotateType*);

class ImageFrame : public Object {
    LTG_DECLARE_RTTI(ImageFrame)
public:
    ImageFrame() = default;
    ImageFrame(const Vector4f& outerRect, bool trimed, const Vector4f& innerRect, LTGRotateType rotate, bool, bool)
        : m_outerRect(outerRect), m_innerRect(innerRect), m_rotate(rotate), m_trimed(trimed) {}

    const Vector4f& getOuterRect() const { return m_outerRect; }
    void setOuterRect(const Vector4f& r) { m_outerRect = r; }
    const Vector4f& getInnerRect() const { return m_innerRect; }
    void setInnerRect(const Vector4f& r) { m_innerRect = r; }
    LTGRotateType getRotateType() const { return m_rotate; }
    void setRotateType(LTGRotateType r) { m_rotate = r; }
    bool isTrimed() const { return m_trimed; }
    void setTrimed(bool t) { m_trimed = t; }

private:
    Vector4f m_outerRect{1, 1, 0, 0};
    Vector4f m_innerRect{1, 1, 0, 0};
    LTGRotateType m_rotate = LTGRotateType::ROTATE_0;
    bool m_trimed = false;
};

class ImageAtlasBase : public Object {
    LTG_DECLARE_RTTI(ImageAtlasBase)
public:
    ImageAtlasBase();
    void addFrame(ImageFrame* frame);
    void insertFrame(int index, ImageFrame* frame);
    // At least 1: an atlas without frames shows its whole image.
    int getFrameCount() const;
    const Vector& getFrames() const { return m_frames; }
    void setFrames(const Vector& frames) { m_frames = frames; }
    Texture* getTexture() const { return m_texture.get(); }
    void setTexture(Texture* texture);
    int getType() const { return m_type; }

    // Drops the texture (the cube atlas then answers null until reset).
    virtual void releaseTexture();
    // The texture, loaded first when needed; the base only answers it.
    virtual Texture* getOrLoadTexture(AssetManager* assets);
    // A background load of the atlas image; null here and for cube atlases.
    virtual SharePtr<AsyncLoadHandle> getAsyncLoadHandle(AssetManager* assets);
    // Drops the texture and asks for a reload.
    virtual void clearTexture();
    bool needsLoad() const { return m_needsLoad; }

protected:
    ~ImageAtlasBase() override;

    Vector m_frames;
    SharePtr<Texture> m_texture;
    bool m_needsLoad = true;
    int m_type = 0;
};

class ImageAtlas : public ImageAtlasBase {
    LTG_DECLARE_RTTI(ImageAtlas)
public:
    const std::string& getUri() const { return m_uri; }
    void setUri(const std::string& uri);
    void releaseTexture() override;
    // Loads once per request of a reload, whether or not the load succeeds.
    Texture* getOrLoadTexture(AssetManager* assets) override;
    // The asset manager's asynchronous load of the image; null without one.
    SharePtr<AsyncLoadHandle> getAsyncLoadHandle(AssetManager* assets) override;

private:
    std::string m_uri;
};

class ImageCubeAtlas : public ImageAtlasBase {
    LTG_DECLARE_RTTI(ImageCubeAtlas)
public:
    ImageCubeAtlas() { m_type = 1; }
    const Vector& getUris() const { return m_uris; }
    void setUris(const Vector& uris);
    // Null (and retried next time) unless six faces load as 2D textures.
    Texture* getOrLoadTexture(AssetManager* assets) override;

private:
    Vector m_uris;
};

class TextureFrame : public Object {
    LTG_DECLARE_RTTI(TextureFrame)
public:
    const Rect& getPixelRect() const { return m_pixelRect; }
    // Also sets rect to (x, y, x + width, y + height).
    void setPixelRect(const Rect& r);
    // minX, minY, maxX, maxY in pixels.
    const Vector4f& getRect() const { return m_rect; }
    void setRect(const Vector4f& r) { m_rect = r; }
    const Vector2f& getSourceSize() const { return m_sourceSize; }
    void setSourceSize(const Vector2f& s) { m_sourceSize = s; }

    Vector4f m_rect{0, 0, 1, 1};
    bool m_rotated = false;
    Rect m_pixelRect;
    Vector2f m_sourceSize;
};

class TextureAtlas : public Object {
    LTG_DECLARE_RTTI(TextureAtlas)
public:
    TextureAtlas();
    // Stores a copy; before `index` when inside the list, else appended.
    void addFrame(unsigned short index, const TextureFrame* frame);
    TextureFrame* getFrame(int index) const;
    unsigned short getFrameCount() const;
    Vector2f getFrameSize(int index) const;
    // The frame's rect over the atlas size (or the texture's size).
    Vector4f getUnitFrameSize(int index) const;
    Vector2f getTextureSize() const;
    Texture* getTexture() const { return m_texture.get(); }
    void setTexture(Texture* texture);
    const Name& getTextureUri() const { return m_texUri; }
    void setTextureUri(const Name& uri) { m_texUri = uri; }
    const Vector& getFrames() const { return m_frames; }
    void setFrames(const Vector& frames) { m_frames = frames; }
    const Vector2f& getAtlasSize() const { return m_atlasSize; }
    void setAtlasSize(const Vector2f& s) { m_atlasSize = s; }

protected:
    ~TextureAtlas() override;

private:
    SharePtr<Texture> m_texture;
    Name m_texUri;
    Vector m_frames;
    Vector2f m_atlasSize;
};

}  // namespace LustrinEngine
