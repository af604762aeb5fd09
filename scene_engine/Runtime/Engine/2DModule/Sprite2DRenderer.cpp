#include "scene_engine/Runtime/Engine/2DModule/Sprite2DRenderer.h"

#include <cmath>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Camera.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/DeviceTextureManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Mesh/Mesh.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

namespace LustrinEngine {

LTG_ENUM_RTTI(StretchMode, LTGStretchMode, "StretchMode", "LTGStretchMode", addEnum("fit", 0); addEnum("fill", 1);
              addEnum("stretch", 2); addEnum("fit_height", 3); addEnum("fit_width", 4); addEnum("fill_cut", 5);
              addEnum("texture_size", 6);)

LTG_CLASS_RTTI(
    Sprite2DRenderer, Renderer, "Sprite2DRenderer", "LustrinEngine::Sprite2DRenderer",
    Property::bind("stretchMode", &Sprite2DRenderer::getStretchMode, &Sprite2DRenderer::setStretchMode, 7);
    Property::bind("pivot", &Sprite2DRenderer::getPivot, &Sprite2DRenderer::setPivot, 7);
    Property::bind("flip", &Sprite2DRenderer::getFlip, &Sprite2DRenderer::setFlip, 7);
    Property::bind("mirror", &Sprite2DRenderer::getMirror, &Sprite2DRenderer::setMirror, 7);
    Property::bind("color", &Sprite2DRenderer::getColor, &Sprite2DRenderer::setColor, 7);
    Method::bind(Method::sig("getBaseTexture"), &Sprite2DRenderer::getBaseTexture);
    Method::bind(Method::sig("setBaseTexture", "tex", "outerRect", "rotate"), &Sprite2DRenderer::setBaseTexture,
                 Variant(Vector4f(1, 1, 0, 0)), Variant(LTGRotateType::ROTATE_0));
    Method::bind(Method::sig("getTextureSize"), &Sprite2DRenderer::getTextureSize);
    Method::bind(Method::sig("setTexFromKey", "key"), &Sprite2DRenderer::setTexFromKey);
    Method::bind(Method::sig("setTextureSize", ""), &Sprite2DRenderer::setTextureSize);)
LTG_CLASS_RTTI(Sprite2DRendererSystem, RendererSystem, "Sprite2DRendererSystem",
               "LustrinEngine::Sprite2DRendererSystem")

Sprite2DRenderer::Sprite2DRenderer() = default;
Sprite2DRenderer::~Sprite2DRenderer() = default;

void Sprite2DRenderer::setStretchMode(LTGStretchMode mode) {
    if (mode == m_stretchMode) return;
    m_stretchMode = mode;
    m_geometryDirty = m_boundsDirty = true;
}

void Sprite2DRenderer::setPivot(const Vector2f& pivot) {
    if (pivot == m_pivot) return;
    m_pivot = pivot;
    m_geometryDirty = m_boundsDirty = true;
}

void Sprite2DRenderer::setFlip(bool flip) {
    if (flip == m_flip) return;
    m_flip = flip;
    m_geometryDirty = true;
}

void Sprite2DRenderer::setMirror(bool mirror) {
    if (mirror == m_mirror) return;
    m_mirror = mirror;
    m_geometryDirty = true;
}

void Sprite2DRenderer::setColor(const Vector4f& color) {
    if (color == m_color) return;
    m_color = color;
    m_geometryDirty = true;
}

void Sprite2DRenderer::setBaseTexture(Texture* texture, const Vector4f& outerRect, LTGRotateType rotate) {
    if (!texture && !m_baseTexture) return;
    float aspect = 1.0f;
    if (texture) {
        const float w = float(texture->getWidth()), h = float(texture->getHeight());
        const Vector2f size = rotate == LTGRotateType::ROTATE_90 ? Vector2f(outerRect.y * h, outerRect.x * w)
                                                                 : Vector2f(outerRect.x * w, outerRect.y * h);
        if (size != m_textureSize) m_textureSize = size;
        // A frame of height 0 has no aspect of its own.
        aspect = m_textureSize.y != 0.0f ? m_textureSize.x / m_textureSize.y : 1.0f;
    }
    if (texture != m_baseTexture.get()) {
        m_baseTexture = texture;
        m_textureChanged = true;
    }
    if (aspect != m_aspect) {
        m_aspect = aspect;
        m_geometryDirty = m_boundsDirty = true;
    }
}

void Sprite2DRenderer::setTexFromKey(const Name& key) {
    Quorer* q = Quorer::current();
    DeviceTextureManager* textures = q ? q->getDeviceTextureManager() : nullptr;
    if (!textures) return;
    const DeviceTexture device = textures->getTexture(key.c_str());
    if (device.isNull()) return;
    SharePtr<Texture> wrapped(lustrin_create_object<Texture>());
    wrapped->setWidth(device.wrapper()->getWidth());
    wrapped->setHeight(device.wrapper()->getHeight());
    wrapped->setBuiltInTextureType(LTGBuiltInTextureType::EXTERNAL);
    wrapped->setHandle(device);
    setBaseTexture(wrapped.get(), Vector4f(1, 1, 0, 0), LTGRotateType::ROTATE_0);
}

Transform* Sprite2DRenderer::getExtraTransform() {
    if (!m_extraTransform) m_extraTransform = lustrin_create_object<Transform>();
    return m_extraTransform.get();
}

Matrix4x4f Sprite2DRenderer::getWorldMatrix(Camera* camera) {
    const Matrix4x4f base = Renderer::getWorldMatrix(camera);
    if (m_stretchMode != LTGStretchMode::texture_size) return base;
    Transform* extra = getExtraTransform();
    RenderTexture* target = camera ? camera->getRenderTexture() : nullptr;
    if (camera && camera->getCameraType() == LTGCameraType::ORTHO && target &&
        std::fabs(camera->getOrthoScale()) > 1e-6f && target->getHeight() > 0) {
        // Pixels per world unit; a target of height 0 keeps the last scale.
        const float p = float(target->getHeight()) * 0.5f / camera->getOrthoScale();
        const float s = m_textureSize.y * 0.5f / p;
        extra->setLocalScale(Vector3f(s, s, 1));
    }
    return base * extra->getLocalMatrix();
}

void Sprite2DRenderer::onUpdateSprite2D() {
    // The texture reaches the material's "_MainTex" through the render
    // framework's materials; until a material takes it the flag stays set.
    if (!m_geometryDirty) return;
    const float r = m_aspect;
    float x0 = -1, y0 = -1, w = 2, h = 2;
    float uL = 0, vB = 0, uw = 1, vh = 1;
    const bool wide = r > 1.0f;
    auto tall = [&] { x0 = -r, w = 2 * r; };      // quad (-r, -1, 2r, 2)
    auto flat = [&] { y0 = -1 / r, h = 2 / r; };  // quad (-1, -1/r, 2, 2/r)
    switch (m_stretchMode) {
        case LTGStretchMode::fit: wide ? flat() : tall(); break;
        case LTGStretchMode::fill: wide ? tall() : flat(); break;
        case LTGStretchMode::fit_height:
        case LTGStretchMode::texture_size: tall(); break;
        case LTGStretchMode::fit_width: flat(); break;
        case LTGStretchMode::fill_cut:
            if (wide)
                uL = 0.5f - 0.5f / r, uw = 1 / r;
            else
                vB = 0.5f - r / 2, vh = r;
            break;
        default: break;  // stretch, and any value outside the table
    }
    x0 += m_pivot.x;
    y0 += m_pivot.y;
    float uR = uL + uw, vT = vB + vh;
    if (m_mirror) std::swap(uL, uR);
    if (m_flip) std::swap(vB, vT);
    const PrimitiveVector<Vector2f> corners(
        {Vector2f(x0, y0), Vector2f(x0 + w, y0), Vector2f(x0 + w, y0 + h), Vector2f(x0, y0 + h)});
    const PrimitiveVector<Vector2f> uvs({Vector2f(uL, vB), Vector2f(uR, vB), Vector2f(uR, vT), Vector2f(uL, vT)});
    buildGeometryMesh(corners, uvs);
    m_geometryDirty = false;
}

void Sprite2DRenderer::buildGeometryMesh(const PrimitiveVector<Vector2f>& posArray,
                                         const PrimitiveVector<Vector2f>& uvArray) {
    LE_ASSERT_RETURN(posArray.size() == uvArray.size());
    SharePtr<Mesh> mesh = getMesh();
    if (!mesh) {
        mesh = lustrin_create_object<Mesh>();
        mesh->setClearAfterUpload(true);
    }
    PrimitiveVector<float> data;
    for (int i = 0; i < posArray.size(); ++i) {
        const Vector2f p = posArray.items()[size_t(i)], t = uvArray.items()[size_t(i)];
        data.items().insert(data.items().end(), {p.x, p.y, 0.0f, t.x, t.y, m_color.x, m_color.y, m_color.z, m_color.w});
    }
    mesh->setVertexData(data);
    const LTGVertexAttribType layout[] = {LTGVertexAttribType::POSITION, LTGVertexAttribType::TEXCOORD0,
                                          LTGVertexAttribType::COLOR};
    mesh->setVertexAttribDesc(Mesh::createVertexAttribLayout(layout, 3));
    if (mesh->getSubMeshes().size() == 0) {
        SharePtr<SubMesh> sub(lustrin_create_object<SubMesh>());
        sub->setMesh(mesh.get());
        mesh->addSubMesh(sub);
        sub->onLoadEnd();
    }
    SubMesh* first = mesh->getSubMesh(0);
    if (first && first->getIndices16().items().empty()) {
        if (first->getPrimitiveType() == LTGPrimitive::LINE_LOOP)
            first->setIndices16(PrimitiveVector<unsigned short>({0, 1, 2, 3}));
        else
            first->setIndices16(PrimitiveVector<unsigned short>({0, 1, 3, 1, 2, 3}));
    }
    if (m_boundsDirty) {
        m_localBox.dirty();
        for (const Vector2f& p : posArray.items()) m_localBox.expandBy(Vector3f(p.x, p.y, 0));
        m_boundsDirty = false;
    }
    setMesh(mesh.get());
}

RTTI* Sprite2DRendererSystem::getRendererRtti() const { return Sprite2DRenderer::getRTTIStatic(); }

void Sprite2DRendererSystem::onUpdate(double) {
    // Over a held copy: an update may remove renderers from the scene.
    for (const SharePtr<Object>& held : std::vector<SharePtr<Object>>(m_held)) {
        auto* r = static_cast<Sprite2DRenderer*>(held.get());
        if (r->isInheritedEnabled()) r->onUpdateSprite2D();
    }
}

}  // namespace LustrinEngine
