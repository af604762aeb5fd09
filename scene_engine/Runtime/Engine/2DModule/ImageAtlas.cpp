#include "scene_engine/Runtime/Engine/2DModule/ImageAtlas.h"

#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture2D.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/TextureArrayCube.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(RotateType, LTGRotateType, "RotateType", "LTGRotateType", addEnum("ROTATE_0", 0);
              addEnum("ROTATE_90", 1);)

LTG_CLASS_RTTI(ImageFrame, Object, "ImageFrame", "LustrinEngine::ImageFrame",
               Property::bind("rotate", &ImageFrame::getRotateType, &ImageFrame::setRotateType, 7);
               Property::bind("trimed", &ImageFrame::isTrimed, &ImageFrame::setTrimed, 7);
               Property::bind("tilingoffset", nullptr, &ImageFrame::setInnerRect, 1);
               Property::bind("srctilingoffset", nullptr, &ImageFrame::setOuterRect, 1);
               Property::bind("outerRect", &ImageFrame::getOuterRect, &ImageFrame::setOuterRect, 1);
               Property::bind("innerRect", &ImageFrame::getInnerRect, &ImageFrame::setInnerRect, 1);)
LTG_CLASS_RTTI(ImageAtlasBase, Object, "ImageAtlasBase", "LustrinEngine::ImageAtlasBase",
               Property::bind("frames", &ImageAtlasBase::getFrames, &ImageAtlasBase::setFrames, 7);
               Property::bind("texture", &ImageAtlasBase::getTexture, &ImageAtlasBase::setTexture, 2);
               Method::bind(Method::sig("addFrame", "frame"), &ImageAtlasBase::addFrame);
               Method::bind(Method::sig("getFrameCount"), &ImageAtlasBase::getFrameCount);)
LTG_CLASS_RTTI(ImageAtlas, ImageAtlasBase, "ImageAtlas", "LustrinEngine::ImageAtlas",
               Property::bind("uri", &ImageAtlas::getUri, &ImageAtlas::setUri, 7);)
LTG_CLASS_RTTI(ImageCubeAtlas, ImageAtlasBase, "ImageCubeAtlas", "LustrinEngine::ImageCubeAtlas",
               Property::bind("uris", &ImageCubeAtlas::getUris, &ImageCubeAtlas::setUris, 7);)
LTG_CLASS_RTTI(TextureFrame, Object, "TextureFrame", "LustrinEngine::TextureFrame",
               Property::bind("pixelRect", &TextureFrame::getPixelRect, &TextureFrame::setPixelRect, 7);
               Property::bind("rotated", &TextureFrame::m_rotated, 7);)
LTG_CLASS_RTTI(TextureAtlas, Object, "TextureAtlas", "LustrinEngine::TextureAtlas",
               Property::bind("texUri", &TextureAtlas::getTextureUri, &TextureAtlas::setTextureUri, 7);
               Property::bind("frames", &TextureAtlas::getFrames, &TextureAtlas::setFrames, 7);)

// ---------------------------------------------------------------- image atlases

ImageAtlasBase::ImageAtlasBase() = default;
ImageAtlasBase::~ImageAtlasBase() = default;

void ImageAtlasBase::addFrame(ImageFrame* frame) { m_frames.pushBack(Variant(static_cast<Object*>(frame))); }

void ImageAtlasBase::insertFrame(int index, ImageFrame* frame) {
    if (index >= 0 && index < m_frames.size())
        m_frames.insert(index, Variant(static_cast<Object*>(frame)));
    else
        addFrame(frame);
}

int ImageAtlasBase::getFrameCount() const { return m_frames.size() > 1 ? m_frames.size() : 1; }

void ImageAtlasBase::setTexture(Texture* texture) { m_texture = texture; }

void ImageAtlasBase::releaseTexture() { m_texture = nullptr; }

Texture* ImageAtlasBase::getOrLoadTexture(AssetManager*) { return m_texture.get(); }

SharePtr<AsyncLoadHandle> ImageAtlasBase::getAsyncLoadHandle(AssetManager*) { return SharePtr<AsyncLoadHandle>(); }

void ImageAtlasBase::clearTexture() {
    m_texture = nullptr;
    m_needsLoad = true;
}

void ImageAtlas::setUri(const std::string& uri) {
    m_uri = uri;
    m_needsLoad = true;
}

void ImageAtlas::releaseTexture() {
    m_texture = nullptr;
    m_needsLoad = true;
}

Texture* ImageAtlas::getOrLoadTexture(AssetManager* assets) {
    if (m_needsLoad) {
        Object* loaded = assets && !m_uri.empty() ? assets->SyncLoad(m_uri) : nullptr;
        m_texture = dynamic_cast<Texture*>(loaded);
        m_needsLoad = false;
    }
    return m_texture.get();
}

SharePtr<AsyncLoadHandle> ImageAtlas::getAsyncLoadHandle(AssetManager* assets) {
    if (!assets) return SharePtr<AsyncLoadHandle>();
    return assets->AsyncLoad(m_uri, 1, nullptr);
}

void ImageCubeAtlas::setUris(const Vector& uris) {
    m_uris = uris;
    m_needsLoad = true;
}

Texture* ImageCubeAtlas::getOrLoadTexture(AssetManager* assets) {
    if (!m_needsLoad) return m_texture.get();
    if (m_uris.size() != 6 || !assets) return nullptr;
    SharePtr<TextureCube> cube(lustrin_create_object<TextureCube>());
    for (int i = 0; i < 6; ++i) {
        // Holds the face while its image is handed over.
        SharePtr<Object> loaded(assets->SyncLoad(m_uris.get(i).toString()));
        Texture2D* face = dynamic_cast<Texture2D*>(loaded.get());
        if (!face) return nullptr;
        cube->setImage(LTGCubeMapTexType(i), face->getSourceImage());
    }
    m_texture = cube.get();
    m_needsLoad = false;
    return m_texture.get();
}

// ---------------------------------------------------------------- texture atlases

void TextureFrame::setPixelRect(const Rect& r) {
    m_pixelRect = r;
    m_rect = Vector4f(r.x, r.y, r.x + r.width, r.y + r.height);
}

TextureAtlas::TextureAtlas() = default;
TextureAtlas::~TextureAtlas() = default;

void TextureAtlas::addFrame(unsigned short index, const TextureFrame* frame) {
    if (!frame) return;
    SharePtr<TextureFrame> copy(lustrin_create_object<TextureFrame>());
    copy->m_rect = frame->m_rect;
    copy->m_rotated = frame->m_rotated;
    copy->m_pixelRect = frame->m_pixelRect;
    copy->m_sourceSize = frame->m_sourceSize;
    const Variant v(static_cast<Object*>(copy.get()));
    if (index < m_frames.size())
        m_frames.insert(index, v);
    else
        m_frames.pushBack(v);
}

TextureFrame* TextureAtlas::getFrame(int index) const {
    if (index < 0 || index >= m_frames.size()) return nullptr;
    return m_frames.get(index).cast<TextureFrame>();
}

unsigned short TextureAtlas::getFrameCount() const {
    return m_frames.size() == 0 ? 1 : (unsigned short)(m_frames.size());
}

Vector2f TextureAtlas::getFrameSize(int index) const {
    const TextureFrame* f = getFrame(index);
    if (!f) return Vector2f();
    return Vector2f(f->m_rect.z - f->m_rect.x, f->m_rect.w - f->m_rect.y);
}

Vector4f TextureAtlas::getUnitFrameSize(int index) const {
    const TextureFrame* f = getFrame(index);
    Vector2f size = m_atlasSize;
    if (size.x == 0.0f && size.y == 0.0f) {
        if (!m_texture) return Vector4f(0, 0, 1, 1);
        size = getTextureSize();
    }
    // A zero side would divide by zero: the whole texture stands in.
    if (!f || size.x == 0.0f || size.y == 0.0f) return Vector4f(0, 0, 1, 1);
    return Vector4f(f->m_rect.x / size.x, f->m_rect.y / size.y, f->m_rect.z / size.x, f->m_rect.w / size.y);
}

Vector2f TextureAtlas::getTextureSize() const {
    if (!m_texture) return Vector2f();
    return Vector2f(float(m_texture->getWidth()), float(m_texture->getHeight()));
}

void TextureAtlas::setTexture(Texture* texture) { m_texture = texture; }

}  // namespace LustrinEngine
