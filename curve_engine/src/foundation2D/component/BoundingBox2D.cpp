#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"

#include <cmath>

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"
#include "curve_engine/src/foundation2D/component/Camera2D.h"
#include "curve_engine/src/foundation2D/component/GeneralEffectRenderer.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "render_core/core/Command.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"

namespace CurveEngine {

namespace {

VRC::Box2D originPoint() { return VRC::Box2D(VRC::Vec2(0.0f, 0.0f), VRC::Vec2(0.0f, 0.0f)); }

}  // namespace

BoundingBox2D::~BoundingBox2D() = default;

void BoundingBox2D::onNotifyAttachedToEntity() {
    if (Transform2D* t = getTransform()) t->addListener(this);
}

void BoundingBox2D::onNotifyDetachedToEntity() {
    if (Transform2D* t = getTransform()) t->removeListener(this);
}

const VRC::Box2D& BoundingBox2D::getOriginalBox2D() const {
    if (m_customBox) return m_originalBox;
    m_originalBox = originPoint();
    if (!m_entity) return m_originalBox;
    static const VRC::Name kSpriteRenderer("SpriteRenderer");
    for (const auto& c : m_entity->getComponents()) {
        if (c.get() == this) continue;
        if (c->getClassType() == GeneralEffectRenderer::classTypeStatic()) {
            // Its box is empty until a script gives it four vertices.
            const VRC::Box2D& own = static_cast<GeneralEffectRenderer*>(c.get())->getBoundingbox();
            if (own.isValid()) m_originalBox.merge(own);
            m_dirty |= 2;
            continue;
        }
        if (c->getClassType() != kSpriteRenderer && c->getBaseClassType() != kSpriteRenderer) continue;
        auto* renderer = dynamic_cast<SpriteRenderer*>(c.get());
        Sprite* sprite = renderer ? renderer->getSprite() : nullptr;
        if (!sprite) continue;
        VRC::DataBuffer* positions = sprite->getRenderObject()->getAttributeBuffer("attPosition");
        // Only two floats per vertex are read as points.
        if (!positions || positions->getType() != VRC::DT_FLOAT2V || !positions->getData()) continue;
        const auto* p = static_cast<const float*>(positions->getData());
        const size_t count = positions->getDataSize() / (2 * sizeof(float));
        for (size_t i = 0; i < count; ++i) m_originalBox.merge(VRC::Vec2(p[2 * i], p[2 * i + 1]));
        m_dirty |= 2;
    }
    return m_originalBox;
}

VRC::Box2D BoundingBox2D::mergedBox() const {
    VRC::Box2D box = getOriginalBox2D();
    if (m_customBox || !m_entity) return box;
    Transform2D* t = m_entity->getTransform();
    for (size_t i = 0; t && i < t->getChildCount(); ++i) {
        Entity2D* childEntity = t->getChild(i)->getAttachedEntity();
        BoundingBox2D* childBox = childEntity ? childEntity->getComponent<BoundingBox2D>() : nullptr;
        if (!childBox) continue;
        const VRC::Box2D& child = childBox->getLocalBox2D();
        if (child.isValid()) box.merge(child);
    }
    return box;
}

const VRC::Box2D& BoundingBox2D::getLocalBox2D() const {
    Transform2D* t = getTransform();
    const VRC::Box2D box = mergedBox();
    m_localBox = t ? box * t->getLocalMatrix() : box;
    m_dirty |= 2;
    return m_localBox;
}

const VRC::Box2D& BoundingBox2D::getLocalBox2DWithScale() const {
    Transform2D* t = getTransform();
    const VRC::Box2D box = mergedBox();
    m_localBoxWithScale = t ? box * t->getLocalMatrixS() : box;
    return m_localBoxWithScale;
}

const VRC::Box2D& BoundingBox2D::getWorldBox2d() const {
    if (m_dirty & 2) {
        m_worldBox = getLocalBox2D();
        Transform2D* t = getTransform();
        if (t && t->getParent()) m_worldBox = m_worldBox * t->getParent()->getWorldMatrix();
        m_dirty &= static_cast<uint8_t>(~2u);
    }
    return m_worldBox;
}

void BoundingBox2D::setLocalBox2D(const VRC::Box2D& box) {
    m_originalBox = box;
    m_customBox = true;
    m_dirty |= 2;
}

float BoundingBox2D::width() const {
    if (!m_localBox.isValid()) getLocalBox2D();
    return std::fabs(m_localBox.m_max.x - m_localBox.m_min.x);
}

float BoundingBox2D::height() const {
    if (!m_localBox.isValid()) getLocalBox2D();
    return std::fabs(m_localBox.m_max.y - m_localBox.m_min.y);
}

bool BoundingBox2D::isOutOfFrustum(Camera2D* camera) const {
    if (!camera) return false;
    const VRC::Box2D ndc = getWorldBox2d() * (camera->getProjectionMatrix() * camera->getViewMatrix());
    const VRC::Box2D screen(VRC::Vec2(-1.0f, -1.0f), VRC::Vec2(1.0f, 1.0f));
    return !screen.contain(ndc) && !screen.intersects(ndc) && !ndc.contain(screen);
}

void BoundingBox2D::displayRectangle() {
    const VRC::Box2D box = getWorldBox2d();
    const float w = box.m_max.x - box.m_min.x, h = box.m_max.y - box.m_min.y;
    const VRC::Vec2 centre = box.getCenter();
    if (m_sprite->getType() == 3 && m_sprite->getMesh()->getBeginMode() == VRC::BM_LINE_LOOP) {
        auto* rect = static_cast<VRC::Rectangle*>(m_sprite->getMesh()->getGeometry());
        if (rect->getWidth() == w && rect->getHeight() == h && rect->getCenter() == centre) return;
    }
    auto* mesh = new VRC::MeshRectangle();
    m_sprite->setMesh(mesh);
    mesh->setBeginMode(VRC::BM_LINE_LOOP);
    m_sprite->setGeometry(VRC::Rectangle::create(w, h, centre));
    m_sprite->getRenderObject();
}

void BoundingBox2D::onUpdate(const FrameContext2D&) {
    // A disabled box draws nothing, and its getters compute what they need:
    // every entity has one, so skipping the work here saves a box per entity.
    if (!m_enabled) return;
    const VRC::Box2D& local = getLocalBox2D();
    if (local.isValid() && m_enabled) displayRectangle();
}

void BoundingBox2D::onRender(const RenderContext2D& context) {
    if (!m_enabled || !m_localBox.isValid() || !context.renderEngine) return;
    if (!m_pass) {
        m_pass = new Pass2D();
        m_pass->m_program = getSpriteProgram(context.renderEngine, SpriteProgram::PURE_COLOR);
        m_pass->addUniform(VRC::ShaderUniform::create("diffuse", m_outlineColor));
        auto* mvp = UniformAutoBinding2D::create("mvpMatrix", UniformAutoBinding2D::MODEL_VIEW_PROJECTION_MATRIX);
        m_pass->addUniform(mvp);
        m_pass->addUniformAutoBinding2D(mvp);
    }
    m_pass->updateAutoBindingUniform(RenderData2D{context, VRC::Mat4::IDENTITY});
    if (VRC::ShaderUniform* diffuse = m_pass->getShaderUniform("diffuse")) diffuse->setData(m_outlineColor);
    VRC::RenderCommand command(m_pass.get(), m_sprite->getRenderObject(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

}  // namespace CurveEngine
