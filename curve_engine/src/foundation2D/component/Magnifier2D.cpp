#include "curve_engine/src/foundation2D/component/Magnifier2D.h"

#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Pass2D.h"
#include "curve_engine/src/foundation2D/Transform2D.h"
#include "curve_engine/src/foundation2D/UniformAutoBinding2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "render_core/core/Command.h"
#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/Quat.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"

namespace CurveEngine {

namespace {

const char* const kVertex =
    "attribute vec2 attPosition;\n"
    "attribute vec2 attUV;\n"
    "uniform mat4 mvpMatrix;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  uvCoord = attUV;\n"
    "  gl_Position = mvpMatrix * vec4(attPosition, 0.0, 1.0);\n"
    "}\n";

// A flat disc inscribed in the quad.
const char* const kPureFragment =
    "precision highp float;\n"
    "uniform vec4 diffuse;\n"
    "uniform float alpha;\n"
    "uniform float rabit;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  vec2 d = uvCoord - vec2(0.5, 0.5);\n"
    "  if (dot(d, d) > rabit * rabit) discard;\n"
    "  gl_FragColor = diffuse * clamp(alpha, 0.0, 1.0);\n"
    "}\n";

// Positions are in background-normalised units with the origin at the
// background's top-left; distances are corrected for its aspect so the circle
// stays round.  The ring colour is premultiplied: the draw blends one / one
// minus source alpha.
const char* const kDiffuseFragment =
    "precision highp float;\n"
    "uniform sampler2D bgDiffuseMap;\n"
    "uniform vec2 bgResolution;\n"
    "uniform vec2 magResolution;\n"
    "uniform vec2 magPosition;\n"
    "uniform float zoomScale;\n"
    "uniform vec4 borderColor;\n"
    "uniform float borderWidth;\n"
    "uniform vec4 outsideColor;\n"
    "uniform float alpha;\n"
    "varying vec2 uvCoord;\n"
    "void main() {\n"
    "  float a = clamp(alpha, 0.0, 1.0);\n"
    "  vec2 R = bgResolution;\n"
    "  vec2 M = magResolution;\n"
    "  vec2 c = magPosition / R;\n"
    "  vec2 corner = c - M / 2.0 / R;\n"
    "  vec2 b = corner + uvCoord * M / R;\n"
    "  vec2 d = (b - c) * vec2(1.0, R.y / R.x);\n"
    "  float dis = dot(d, d);\n"
    "  float outerRadius = (M.x / 2.0) / R.x;\n"
    "  float innerRadius = ((M.x - 2.0 * borderWidth) / 2.0) / R.x;\n"
    "  if (dis > outerRadius * outerRadius) discard;\n"
    "  float delta = sqrt(dis) - innerRadius;\n"
    "  float ringWidth = borderWidth / R.x;\n"
    "  float aa = 3.0 / R.x;\n"
    "  vec4 ringColour = vec4(borderColor.rgb * borderColor.a, borderColor.a);\n"
    "  vec4 c1 = vec4(0.0);\n"
    "  if (borderWidth >= 3.0 && delta > 0.0 && delta <= ringWidth) {\n"
    "    if (delta >= ringWidth - aa) {\n"
    "      gl_FragColor = ringColour * (1.0 - smoothstep(ringWidth - aa, ringWidth, delta)) * a;\n"
    "      return;\n"
    "    } else if (delta >= aa && delta < ringWidth - aa) {\n"
    "      gl_FragColor = ringColour * a;\n"
    "      return;\n"
    "    } else {\n"
    "      c1 = ringColour * smoothstep(0.0, aa, delta);\n"
    "    }\n"
    "  }\n"
    "  vec2 q = c + (b - c) / zoomScale;\n"
    "  q = vec2(q.x, 1.0 - q.y);\n"
    "  vec4 c2 = (q.x < 0.0 || q.x > 1.0 || q.y < 0.0 || q.y > 1.0) ? outsideColor\n"
    "                                                             : texture2D(bgDiffuseMap, q);\n"
    "  if (delta <= 0.0) {\n"
    "    gl_FragColor = c2 * a;\n"
    "    return;\n"
    "  }\n"
    "  gl_FragColor = (c1 + c2 * (1.0 - smoothstep(0.0, aa, delta))) * a;\n"
    "}\n";

// Sets a uniform, creating it with that value when the state has none.
template <class T>
void setOrCreate(VRC::RenderState* state, const char* name, const T& value) {
    if (VRC::ShaderUniform* u = state->getShaderUniform(name))
        u->setData(value);
    else
        state->addUniform(VRC::ShaderUniform::create(name, value));
}

}  // namespace

const char* const Magnifier2D::kPureProgram = "maganifier_pure";
const char* const Magnifier2D::kDiffuseProgram = "maganifier_diffuse";

bool MagnifierParams::operator==(const MagnifierParams& o) const {
    return borderColor == o.borderColor && borderWidth == o.borderWidth && outsideColor == o.outsideColor &&
           zoomScale == o.zoomScale && size == o.size && extendValue == o.extendValue;
}

Magnifier2D::Magnifier2D() = default;

Magnifier2D::~Magnifier2D() = default;

const char* Magnifier2D::programSource(bool diffuse, bool fragment) {
    if (!fragment) return kVertex;
    return diffuse ? kDiffuseFragment : kPureFragment;
}

float Magnifier2D::outerWidth() const { return m_params.size.x + 2.0f * static_cast<float>(m_params.borderWidth); }

float Magnifier2D::outerHeight() const {
    return m_params.size.y + 2.0f * static_cast<float>(m_params.borderWidth);
}

void Magnifier2D::setParams(const MagnifierParams& params) {
    if (params == m_params) return;
    m_params = params;
    updateSize();
}

void Magnifier2D::setBgTexture(VRC::Texture* texture) {
    if (texture == m_bgTexture) return;
    m_bgTexture = texture;
    m_programDirty = true;
}

void Magnifier2D::updateSize() {
    const float w = outerWidth(), h = outerHeight();
    if (m_sprite && m_sprite->getType() == 3) {
        auto* rect = static_cast<VRC::Rectangle*>(m_sprite->getMesh()->getGeometry());
        rect->setWidth(w);
        rect->setHeight(h);
        m_sprite->getRenderObject();
    }
    if (!m_entity) return;
    if (BoundingBox2D* box = m_entity->getComponent<BoundingBox2D>()) {
        const float hx = w / 2.0f + m_params.extendValue, hy = h / 2.0f + m_params.extendValue;
        box->setLocalBox2D(VRC::Box2D(VRC::Vec2(-hx, -hy), VRC::Vec2(hx, hy)));
    }
}

const VRC::Mat4& Magnifier2D::getMagnifierLocalMatrix() {
    if (!m_localMatrixDirty) return m_localMatrix;
    Transform2D* t = getTransform();
    if (!t) return m_localMatrix;
    const VRC::Vec2& p = t->getPosition();
    const VRC::Vec2& s = t->getScale();
    m_localMatrix = VRC::Mat4::transform(VRC::Vec3(p.x, p.y, 0.0f), VRC::Vec3(s.x, s.y, 1.0f), VRC::Quat::IDENTITY);
    m_localMatrixDirty = false;
    return m_localMatrix;
}

void Magnifier2D::onNotifyAttachedToEntity() {
    if (Transform2D* t = getTransform()) t->addListener(this);
    m_localMatrixDirty = true;
    updateSize();
}

void Magnifier2D::onNotifyDetachedToEntity() {
    if (Transform2D* t = getTransform()) t->removeListener(this);
}

void Magnifier2D::onNotify() {
    m_localMatrixDirty = true;
    updateSize();
}

VRC::Material* Magnifier2D::getDefaultSpriteMaterial() {
    if (m_material) return m_material.get();
    VRC::Material* material = createBaseMaterial();
    material->getTechnique(0)->getRenderState(0)->addUniform(VRC::ShaderUniform::create("alpha", 1.0f));
    return material;
}

void Magnifier2D::onRender(const RenderContext2D& context) {
    if (!m_material || !m_sprite || !m_entity || !context.renderEngine) return;
    VRC::Technique* technique = m_material->getTechnique(0);
    VRC::RenderState* state = technique ? technique->getRenderState(0) : nullptr;
    if (!state) return;
    Transform2D* t = getTransform();
    if (!t) return;
    // A texture of no area counts as none: the diffuse stage divides by its size.
    VRC::Texture* bg =
        m_bgTexture && m_bgTexture->getWidth() > 0 && m_bgTexture->getHeight() > 0 ? m_bgTexture : nullptr;
    VRC::ProgramManager* programs = context.renderEngine->getProgramManager();
    if (m_programDirty && programs) {
        if (bg) {
            state->m_program = programs->getOrCreateProgram(kDiffuseProgram, kVertex, kDiffuseFragment);
        } else {
            state->m_program = programs->getOrCreateProgram(kPureProgram, kVertex, kPureFragment);
            setOrCreate(state, "diffuse", VRC::Vec4(1.0f, 1.0f, 1.0f, 1.0f));
            setOrCreate(state, "rabit", 0.5f);
        }
    }
    if (bg) {
        const double tw = bg->getWidth(), th = bg->getHeight();
        const VRC::Vec2& p = t->getPosition();
        const VRC::Vec2& s = t->getScale();
        setOrCreate(state, "bgResolution", VRC::Vec2(static_cast<float>(tw), static_cast<float>(th)));
        setOrCreate(state, "magResolution", VRC::Vec2(s.x * outerWidth(), s.y * outerHeight()));
        setOrCreate(state, "magPosition",
                    VRC::Vec2(static_cast<float>(p.x + tw / 2.0), static_cast<float>(p.y + th / 2.0)));
        setOrCreate(state, "zoomScale", m_params.zoomScale);
        setOrCreate(state, "borderColor", m_params.borderColor);
        setOrCreate(state, "borderWidth", static_cast<float>(m_params.borderWidth));
        setOrCreate(state, "outsideColor", m_params.outsideColor);
    }
    const VRC::Mat4 model =
        t->getParent() ? t->getParent()->getWorldMatrix() * getMagnifierLocalMatrix() : getMagnifierLocalMatrix();
    if (auto* pass = dynamic_cast<Pass2D*>(state)) pass->updateAutoBindingUniform(RenderData2D{context, model});
    if (bg && m_programDirty) {
        VRC::TextureState* map = state->getTextureState("bgDiffuseMap");
        if (!map) {
            map = VRC::TextureState::create(bg, "bgDiffuseMap");
            state->addUniform(map);
        }
        map->setTexture(bg);
    }
    m_programDirty = false;
    VRC::RenderCommand command(state, m_sprite->getRenderObject(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

}  // namespace CurveEngine
