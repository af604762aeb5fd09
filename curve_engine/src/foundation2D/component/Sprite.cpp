#include "curve_engine/src/foundation2D/component/Sprite.h"

#include <cctype>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/component/ResManagerInterface.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "curve_engine/src/foundation2D/component/SpriteSystem.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureManager.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"
#include "render_core/util/gif_movie/GifMovie.h"

namespace CurveEngine {

namespace {

bool endsWithGif(const std::string& path) {
    if (path.size() < 4) return false;
    const std::string tail = path.substr(path.size() - 4);
    std::string lower;
    for (char c : tail) lower.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
    return lower == ".gif";
}

}  // namespace

Sprite::Sprite() : m_mesh(new VRC::MeshRectangle()) {
    setGeometry(VRC::Rectangle::create(1.0f, 1.0f, VRC::Vec2(0.0f, 0.0f)));
}

Sprite::~Sprite() {
    if (m_hasGif) releaseGifTexture();
    m_gif.reset();
}

Scene2D* Sprite::scene() const {
    Entity2D* e = m_renderer ? m_renderer->getAttachedEntity() : nullptr;
    return e ? e->getScene() : nullptr;
}

void Sprite::setGeometry(VRC::Geometry* geometry) {
    VRC::SharePtr<VRC::Geometry> keep(geometry);
    m_mesh->setGeometry(geometry);
    if (geometry) geometry->setDirty(true);
    m_geometryChanged = true;
}

void Sprite::setMesh(VRC::MeshRectangle* mesh) {
    if (!mesh) return;
    m_mesh = mesh;
    m_geometryChanged = true;
}

int Sprite::getType() const {
    VRC::Geometry* g = m_mesh ? m_mesh->getGeometry() : nullptr;
    if (!g) return 0;
    return g->getClassType() == VRC::Rectangle::classTypeStatic() ? 3 : 1;
}

VRC::RenderObject* Sprite::getRenderObject() {
    VRC::Geometry* g = m_mesh->getGeometry();
    if (g && g->isDirty()) {
        m_mesh->updateMesh();
        g->setDirty(false);
    }
    return m_mesh.get();
}

void Sprite::onUpdateDefaultGeometry(unsigned width, unsigned height) {
    if (getType() != 3) return;
    auto* rect = static_cast<VRC::Rectangle*>(m_mesh->getGeometry());
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    if (rect->getWidth() == w && rect->getHeight() == h) return;
    rect->setWidth(w);
    rect->setHeight(h);
    // An anchor other than the centre is placed by the content box, which just changed.
    Entity2D* e = m_renderer ? m_renderer->getAttachedEntity() : nullptr;
    if (e && e->getTransform()) e->getTransform()->onContentChanged();
}

void Sprite::setTexture(VRC::Texture* texture) {
    if (!texture) {
        VQE_LOGE("Sprite::setTexture: no texture given, the sprite keeps its own.");
        return;
    }
    m_texture = texture;
    if (texture->getFrameCount() > 0) {
        setAtlasFrame(0);
        if (m_renderer) m_renderer->setupMaterialProperties();
    } else {
        onUpdateDefaultGeometry(texture->getWidth(), texture->getHeight());
    }
}

void Sprite::setTexture(const std::vector<VRC::SharePtr<VRC::Texture>>& textures) {
    if (textures.empty() || !textures.front()) {
        VQE_LOGE("Sprite::setTexture: empty texture list, the sprite keeps its own.");
        return;
    }
    setTexture(textures.front().get());
    m_textures.insert(m_textures.end(), textures.begin(), textures.end());
}

void Sprite::setAtlasFrame(unsigned short index) {
    if (!m_texture || index >= m_texture->getFrameCount()) return;
    const VRC::Texture::Frame frame = m_texture->getFrame(index);
    if (m_renderer) {
        VRC::Material* material = m_renderer->getDefaultSpriteMaterial();
        VRC::Technique* technique = material ? material->getTechnique(0) : nullptr;
        VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr;
        if (state) {
            if (VRC::ShaderUniform* u = state->getShaderUniform("atlasFrame"))
                u->setData(frame.toVec4());
            else
                state->addUniform(VRC::ShaderUniform::create("atlasFrame", frame.toVec4()));
        }
    }
    m_atlasFrame = index;
    Transform2D* extra = m_renderer ? m_renderer->getExtraTransform() : nullptr;
    if (extra) extra->setRotation(frame.rotated ? 90.0f : 0.0f);
    const VRC::Vec2 v = frame.sourceSize;
    if (v.x == 0.0f && v.y == 0.0f) {
        const VRC::Vec2 size = m_texture->getFrameSize(index);
        onUpdateDefaultGeometry(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
        return;
    }
    const VRC::Vec2 s = frame.size, o = frame.offset;
    if (extra) {
        extra->setScale(frame.rotated ? VRC::Vec2(s.y / v.x, s.x / v.y) : VRC::Vec2(s.x / v.x, s.y / v.y));
        extra->setPosition(VRC::Vec2(o.x - v.x / 2 + s.x / 2, -(o.y - v.y / 2 + s.y / 2)));
    }
    onUpdateDefaultGeometry(static_cast<unsigned>(v.x), static_cast<unsigned>(v.y));
}

std::string Sprite::getGifTextureName(unsigned short index) const {
    if (index >= m_gifFrameCount || m_gifPath.empty()) return std::string();
    return m_gifPath + "_" + std::to_string(index);
}

VRC::Texture* Sprite::gifFrameTexture(const std::string& name) {
    VRC::TextureManager* textures = m_gifEngine ? m_gifEngine->getTextureManager() : nullptr;
    if (!textures || !m_gif) return nullptr;
    if (m_cacheGifTextures) {
        if (VRC::Texture* cached = textures->getTexture(name)) return cached;
    }
    VRC::ImageFrame* frame = m_gif->getCurrImageFrame();
    VRC::Bitmap* bitmap = frame ? frame->getBitmap() : nullptr;
    if (!bitmap || !bitmap->isValid()) return nullptr;
    VRC::Texture* texture = textures->createTexture(name, VRC::TT_2D, static_cast<unsigned>(bitmap->getWidth()),
                                                    static_cast<unsigned>(bitmap->getHeight()), 0, VRC::PF_RGBA8,
                                                    bitmap->getBuffer(), false);
    if (texture && m_cacheGifTextures) textures->addTexture(VRC::SharePtr<VRC::Texture>(texture));
    return texture;
}

int Sprite::setGifFile(const std::string& path, VRC::RenderEngine* engine, bool cacheTextures) {
    if (!engine) {
        VQE_LOGE("Sprite::setGifTexture: engine environment error!");
        return kGifError;
    }
    if (path.empty() || !endsWithGif(path)) {
        VQE_LOGE("Sprite::setGifTexture: Gif file error!");
        m_lastError = kGifError;
        return m_lastError;
    }
    auto decoder = std::make_unique<VRC::GifMovie>(path.c_str(), 0);
    if (!decoder->isValid()) {
        m_lastError = decoder->getError() != 0 ? decoder->getError() : kGifError;
        return m_lastError;
    }
    if (m_hasGif) {
        releaseGifTexture();
        m_gif.reset();
    }
    m_cacheGifTextures = cacheTextures;
    m_gif = std::move(decoder);
    m_gifPath = path;
    m_hasGif = true;
    m_gifEngine = engine;
    m_gifFrameCount = static_cast<unsigned short>(m_gif->getFrameCounts());
    VRC::ImageFrame* frame = m_gif->getCurrImageFrame();
    if (!frame) {
        m_lastError = kGifError;
        return m_lastError;
    }
    VRC::Bitmap* bitmap = frame->getBitmap();
    const int w = bitmap ? bitmap->getWidth() : 0, h = bitmap ? bitmap->getHeight() : 0;
    if (!bitmap || !bitmap->isValid()) {
        m_lastError = kGifError;
        VQE_LOGE("%s: gif frame data is invalid, gifWidth: %d, gifHeight: %d.", "setGifFile", w, h);
        return kGifError;
    }
    VRC::Texture* texture = gifFrameTexture(getGifTextureName(frame->getIndex()));
    if (!texture) {
        m_lastError = kGifError;
        return m_lastError;
    }
    setTexture(texture);
    m_lastError = 0;
    return 0;
}

void Sprite::releaseGifTexture() {
    if (!m_cacheGifTextures || !m_gif || m_gif->sharedDataUseCount() != 1) return;
    VRC::TextureManager* textures = m_gifEngine ? m_gifEngine->getTextureManager() : nullptr;
    if (!textures) return;
    for (unsigned short i = 0; i < m_gifFrameCount; ++i) textures->removeTexture(getGifTextureName(i));
}

void Sprite::setAlpha(float alpha) {
    Entity2D* e = m_renderer ? m_renderer->getAttachedEntity() : nullptr;
    if (!e) {
        if (m_renderer) m_renderer->setAlpha(alpha);
        return;
    }
    // Depth first through the transform hierarchy.
    std::vector<Transform2D*> stack{e->getTransform()};
    while (!stack.empty()) {
        Transform2D* t = stack.back();
        stack.pop_back();
        if (!t) continue;
        Entity2D* owner = t->getAttachedEntity();
        if (auto* r = owner ? owner->getComponent<SpriteRenderer>() : nullptr) r->setAlpha(alpha);
        for (size_t i = t->getChildCount(); i-- > 0;) stack.push_back(t->getChild(i));
    }
}

void Sprite::setAssetPath(const std::string& path) {
    Scene2D* s = scene();
    SpriteSystem* system = s ? s->getSystem<SpriteSystem>() : nullptr;
    ResManagerInterface* resources = system ? system->m_resourceInterface : nullptr;
    if (!resources) return;
    resources->loadTextureAsync(resources->getAbsPath(path));
    m_assetPath = path;
}

void Sprite::onUpdate(double time) {
    if (!m_texture) {
        Scene2D* s = scene();
        SpriteSystem* system = s ? s->getSystem<SpriteSystem>() : nullptr;
        ResManagerInterface* resources = system ? system->m_resourceInterface : nullptr;
        if (resources && !m_assetPath.empty()) {
            if (VRC::Texture* loaded = resources->getTexture(m_assetPath)) setTexture(loaded);
        }
    }
    if (m_texture) {
        if (m_texture->getFrameCount() > 0) {
            const VRC::Vec2 size = m_texture->getFrameSize(m_atlasFrame);
            const VRC::Texture::Frame frame = m_texture->getFrame(m_atlasFrame);
            // A trimmed frame keeps the untrimmed quad setAtlasFrame gave it.
            if (frame.sourceSize.x == 0.0f && frame.sourceSize.y == 0.0f)
                onUpdateDefaultGeometry(static_cast<unsigned>(size.x), static_cast<unsigned>(size.y));
        } else {
            onUpdateDefaultGeometry(m_texture->getWidth(), m_texture->getHeight());
        }
    }
    if (!m_hasGif || !m_gif) return;
    // A paused animation system holds the GIF on its frame; the frame follows
    // the scene time again once it resumes.
    if (Scene2D* s = scene()) {
        if (auto* animations = s->getSystem<Animation2DSystem>(); animations && animations->isPaused()) return;
    }
    const double ms = (time - static_cast<double>(m_gifStartTime)) * 1000.0;
    m_gif->setTime(ms > 0.0 ? static_cast<unsigned>(ms) : 0u);
    if (m_gif->isSameAsPreFrame()) return;
    VRC::ImageFrame* frame = m_gif->getCurrImageFrame();
    if (!frame) return;
    if (VRC::Texture* texture = gifFrameTexture(getGifTextureName(frame->getIndex()))) setTexture(texture);
}

}  // namespace CurveEngine
