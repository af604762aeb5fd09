#include "second_engine/Foundation3DModule/Component/Strand.h"

#include <cmath>

#include "foundation/log/VQELog.h"
#include "second_engine/Camera.h"
#include "second_engine/ForwardRenderSystem.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"

namespace QuorEngine {


void writeBandPair(StrandRenderer::StrandVertex* vertices, size_t i, const VRC::Vec3& p, const VRC::Vec3& q,
                   const VRC::Vec3& axis, float w, size_t last) {
    VRC::Vec3 d = q - p;
    d.normalize();
    const VRC::Vec3 side = d.crossProduct(axis) * w;
    const float v = 1.0f - static_cast<float>(i) / static_cast<float>(last);
    vertices[2 * i].position = p - side;
    vertices[2 * i].uv = VRC::Vec2(1.0f, v);
    vertices[2 * i + 1].position = p + side;
    vertices[2 * i + 1].uv = VRC::Vec2(0.0f, v);
}

void finishBandFrames(StrandRenderer::StrandVertex* vertices, size_t count) {
    for (size_t k = 0; k + 3 < count; k += 4) {
        VRC::Vec3 across = vertices[k + 1].position - vertices[k].position;
        across.normalize();
        VRC::Vec3 along = vertices[k + 2].position - vertices[k].position;
        along.normalize();
        const VRC::Vec3 normal = across.crossProduct(along);
        for (size_t j = k; j < k + 4; ++j) {
            vertices[j].normal += normal;
            vertices[j].tangent += along;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        StrandRenderer::StrandVertex& v = vertices[i];
        v.normal.normalize();
        v.tangent.normalize();
        v.bitangent = v.normal.crossProduct(v.tangent);
    }
}

VRC::Vec3 cameraAxis(const RenderContext& context) {
    if (!context.camera || !context.camera->getEntity()) return VRC::Vec3(0, 0, 1);
    const VRC::Mat4& m = context.camera->getEntity()->getTransform().getWorldMatrix();
    return VRC::Vec3(m.m[8], m.m[9], m.m[10]);
}

const std::vector<DynamicAttribute>& bandAttributes() {
    static const std::vector<DynamicAttribute> attributes = {{"attPosition", 0, 3, 0},
                                                             {"attNormal", 1, 3, 12},
                                                             {"attTangent", 2, 3, 24},
                                                             {"attBigTangent", 3, 3, 36},
                                                             {"attUV", 4, 2, 48}};
    return attributes;
}

bool StrandRenderer::setSamplingFactor(float factor) {
    if (!(factor > 0.0f) || !std::isfinite(factor)) {
        VQE_LOGE("StrandRenderer::setSamplingFactor: %f refused, %f kept", static_cast<double>(factor),
                 static_cast<double>(m_samplingFactor));
        return false;
    }
    m_samplingFactor = factor;
    return true;
}

void StrandRenderer::computeGeometry(const VRC::Vec3& axis, float width) {
    const size_t points = m_spline.getNumPoints();
    if (points < 2) return;
    // Two samples at least: the parameter step divides by N - 1.
    const double wanted = std::floor(static_cast<double>(m_samplingFactor) * static_cast<double>(points));
    const size_t n = wanted < 2.0 ? 2 : static_cast<size_t>(wanted);
    m_samples.resize(n);
    for (size_t i = 0; i < n; ++i)
        m_samples[i] = m_spline.interpolate(static_cast<float>(i) / static_cast<float>(n - 1));
    m_vertices.resize(2 * n);
    m_sampleCount = n;
    m_vertexCount = 2 * n;
    const float half = width * 0.5f;
    for (size_t i = 0; i + 1 < n; ++i) writeBandPair(m_vertices.data(), i, m_samples[i], m_samples[i + 1], axis, half, n - 1);
    writeBandPair(m_vertices.data(), n - 1, m_samples[n - 1], m_samples[n - 2], axis, -half, n - 1);
    finishBandFrames(m_vertices.data(), 2 * n);
}

void StrandRenderer::render(const RenderContext& context, Pass* pass) {
    if (!pass || !m_owner) return;
    computeGeometry(cameraAxis(context), m_owner->getWidth());
    if (m_vertexCount == 0) return;
    if (!m_geometry.upload(context, VRC::BM_TRIANGLE_STRIP, sizeof(StrandVertex), bandAttributes(),
                           m_vertices.data(), m_vertexCount, nullptr, 0))
        return;
    m_geometry.draw(context, pass);
}

void Strand::collect(Transform* transform) {
    m_transforms.push_back(transform);
    m_followed.emplace_back(transform->getEntity());
    for (Transform* child : transform->getChildren()) collect(child);
}

void Strand::onStarted(const FrameContext& context) {
    (void)context;
    if (Transform* own = getTransform()) collect(own);
    for (Transform* t : m_transforms) m_renderer.getSpline().addPoint(t->getWorldPosition());
}

void Strand::onUpdate(const FrameContext& context) {
    (void)context;
    bool dropped = false;
    for (size_t i = 0; i < m_transforms.size();) {
        if (!m_followed[i].follow("Strand")) {
            m_transforms.erase(m_transforms.begin() + static_cast<std::ptrdiff_t>(i));
            m_followed.erase(m_followed.begin() + static_cast<std::ptrdiff_t>(i));
            dropped = true;
        } else {
            ++i;
        }
    }
    VRC::Spline& spline = m_renderer.getSpline();
    if (dropped) spline.clear();
    m_box.dirty();
    for (size_t i = 0; i < m_transforms.size(); ++i) {
        const VRC::Vec3 p = m_transforms[i]->getWorldPosition();
        m_box.expandBy(p);
        if (dropped)
            spline.addPoint(p);
        else
            spline.updatePoint(i, p);
    }
}

Component* Strand::clone() { return QuorRegistry::create<Strand>(); }

void StrandSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == Strand::classTypeStatic()) m_strands.add(Strand::cast(component));
}

void StrandSystem::onNotifyComponentRemoved(Component* component) {
    if (component && component->getClassType() == Strand::classTypeStatic())
        m_strands.remove(Strand::cast(component));
}

void StrandSystem::onUpdate(unsigned int layer, double deltaTime) {
    const FrameContext context{deltaTime, m_scene};
    m_strands.forEach([&](Strand* strand) {
        if (!strand->isActiveOn(layer)) return;
        if (!strand->isStarted()) {
            strand->onStarted(context);
            strand->markStarted();
        }
        strand->onUpdate(context);
    });
}

void StrandSystem::onRender(unsigned int layer, const RenderContext& context) {
    auto* forward = m_scene ? m_scene->getSystem<ForwardRenderSystem>() : nullptr;
    if (!forward) return;
    VRC::Vec3 eye;
    if (context.camera && context.camera->getEntity())
        eye = context.camera->getEntity()->getTransform().getWorldPosition();
    m_strands.forEach([&](Strand* strand) {
        if (!strand->isActiveOn(layer)) return;
        auto* material = strand->getEntity()->getComponent<MaterialComponent>();
        if (!material || !material->getMaterial()) return;
        if (context.camera && context.camera->isOutOfFrustum(strand->getBoundingBox())) return;
        queueMaterialPasses(forward, layer, strand->getRenderer(), material->getMaterial(), eye,
                            strand->getBoundingBox());
    });
}

}  // namespace QuorEngine
