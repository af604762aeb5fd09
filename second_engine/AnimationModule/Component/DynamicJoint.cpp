#include "second_engine/AnimationModule/Component/DynamicJoint.h"

#include <algorithm>
#include <cmath>

#include "render_core/core/Command.h"
#include "render_core/core/Math.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/RenderObject.h"
#include "render_core/framework/value/Value.h"
#include "second_engine/Pass.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/RenderContext.h"
#include "second_engine/RenderData.h"
#include "second_engine/Transform.h"
#include "second_engine/UniformAutoBinding.h"

namespace QuorEngine {

namespace {

const char* const kColliderProgramName = "ColliderRenderer::Program";
const char* const kColliderVertex =
    "\nattribute vec3 attPosition;\n//attribute vec3 attNormal;\n//attribute vec2 attUV;\nuniform mat4 "
    "u_ModelViewProjectMat;\nvoid main()\n{\n    vec4 finalPosition = vec4(attPosition, 1.0);\n    "
    "gl_Position = u_ModelViewProjectMat * finalPosition;\n}\n";
const char* const kColliderFragment =
    "\n#ifdef GL_ES\nprecision highp float;\n#endif\nvoid main() {\ngl_FragColor = vec4(0.0, 1.0, 0.0, 1.0);\n}\n";

// Outline arcs: 20 points in steps of 0.05 of the turn given.
constexpr int kArcPoints = 20;

VRC::Value* fixedZero() {
    auto* value = VRC::ValueFixed::create();
    value->setValue(0.0f);
    return value;
}

float valueAt(const VRC::SharePtr<VRC::Value>& value, float t) { return value ? value->getValue(t) : 0.0f; }

VRC::Value* cloneOf(const VRC::SharePtr<VRC::Value>& value) { return value ? value->clone() : fixedZero(); }

VRC::Vec3 axisVector(int32_t direction) {
    switch (direction) {
        case 0: return VRC::Vec3(1.0f, 0.0f, 0.0f);
        case 1: return VRC::Vec3(0.0f, 1.0f, 0.0f);
        case 2: return VRC::Vec3(0.0f, 0.0f, 1.0f);
        default: return VRC::Vec3(0.0f, 0.0f, 0.0f);
    }
}

}  // namespace

// ---- colliders ----

DynamicJointCollider::DynamicJointCollider() : m_renderer(std::make_unique<ColliderRenderer>(this)) {}

DynamicJointCollider::~DynamicJointCollider() = default;

Component* DynamicJointCollider::clone() {
    auto* copy = QuorRegistry::create<DynamicJointCollider>();
    if (!copy) return nullptr;
    copy->m_center = m_center;
    copy->m_radius = m_radius;
    copy->m_height = m_height;
    copy->m_direction = m_direction;
    return copy;
}

void DynamicJointCollider::capsuleEnds(VRC::Vec3& c0, VRC::Vec3& c1) const {
    const float h = m_height * 0.5f - m_radius;
    c0 = m_center;
    c1 = m_center;
    if (h <= 0.0f) return;
    const VRC::Vec3 axis = axisVector(m_direction) * h;
    c0 -= axis;
    c1 += axis;
}

void DynamicJointCollider::collide(VRC::Vec3& position, float particleRadius) const {
    const Transform* transform = getTransform();
    if (!transform) return;
    const float k = transform->getWorldScale().x;
    const float r = m_radius;
    const float h = m_height * 0.5f - r;
    const VRC::Mat4& m = transform->getWorldMatrix();
    if (h <= 0.0f) {
        sphere(position, particleRadius, m * m_center, r * k);
        return;
    }
    VRC::Vec3 c0, c1;
    capsuleEnds(c0, c1);
    capsule(position, particleRadius, m * c0, m * c1, r * k);
}

void DynamicJointCollider::sphere(VRC::Vec3& position, float particleRadius, const VRC::Vec3& center,
                                  float radius) {
    const VRC::Vec3 d = position - center;
    const float r = particleRadius + radius;
    const float len2 = d.squaredLength();
    if (len2 > 0.0f && len2 < r * r) position = center + d * (r / std::sqrt(len2));
}

void DynamicJointCollider::capsule(VRC::Vec3& position, float particleRadius, const VRC::Vec3& c0,
                                   const VRC::Vec3& c1, float radius) {
    const VRC::Vec3 axis = c1 - c0;
    const VRC::Vec3 d = position - c0;
    const float r = particleRadius + radius;
    const float t = d.dotProduct(axis);
    if (t <= 0.0f) {
        sphere(position, particleRadius, c0, radius);
        return;
    }
    const float a = axis.squaredLength();
    if (t >= a) {
        sphere(position, particleRadius, c1, radius);
        return;
    }
    if (!(a > 0.0f)) return;
    const VRC::Vec3 e = d - axis * (t / a);
    const float len2 = e.squaredLength();
    if (len2 > 0.0f && len2 < r * r) {
        const float len = std::sqrt(len2);
        position += e * ((r - len) / len);
    }
}

// ---- collider outlines ----

ColliderRenderer::ColliderRenderer(DynamicJointCollider* collider) : m_collider(collider) {
    m_renderObject = new VRC::RenderObject();
    m_renderObject->setBeginMode(VRC::BM_LINE_LOOP);
}

ColliderRenderer::~ColliderRenderer() = default;

void ColliderRenderer::buildPrimitiveList() {
    m_points.clear();
    if (!m_collider) return;
    if (m_collider->m_height * 0.5f - m_collider->m_radius <= 0.0f)
        buildSphere();
    else
        buildCapsule();
}

void ColliderRenderer::buildSphere() {
    const VRC::Vec3 c = m_collider->m_center;
    const float r = m_collider->m_radius;
    for (int i = 0; i < kArcPoints; ++i) {
        const float theta = VRC::Math::TWO_PI * 0.05f * static_cast<float>(i);
        for (int j = 0; j < kArcPoints; ++j) {
            const float phi = VRC::Math::TWO_PI * 0.05f * static_cast<float>(j);
            m_points.push_back(c + VRC::Vec3(r * std::sin(theta) * std::cos(phi),
                                             r * std::sin(theta) * std::sin(phi), r * std::cos(theta)));
        }
    }
}

void ColliderRenderer::buildCapsule() {
    VRC::Vec3 c0, c1;
    m_collider->capsuleEnds(c0, c1);
    const float r = m_collider->m_radius;
    // An unknown direction has both ends at the centre; its outline is drawn
    // in the planes of the default y axis.
    const int32_t dir = m_collider->m_direction >= 0 && m_collider->m_direction <= 2 ? m_collider->m_direction : 1;
    const VRC::Vec3 along = axisVector(dir);
    const VRC::Vec3 across[2] = {axisVector((dir + 1) % 3), axisVector((dir + 2) % 3)};
    // In each plane through the axis: the cap around c1, then the cap around
    // c0; the loop's joins between them are the capsule's sides.
    for (const VRC::Vec3& side : across) {
        for (int i = 0; i < kArcPoints; ++i) {
            const float a = VRC::Math::PI * 0.05f * static_cast<float>(i);
            m_points.push_back(c1 + side * (r * std::cos(a)) + along * (r * std::sin(a)));
        }
        for (int i = 0; i < kArcPoints; ++i) {
            const float a = VRC::Math::PI * (1.0f + 0.05f * static_cast<float>(i));
            m_points.push_back(c0 + side * (r * std::cos(a)) + along * (r * std::sin(a)));
        }
    }
    // Rings across the axis at both ends.
    for (const VRC::Vec3& center : {c0, c1}) {
        for (int i = 0; i < kArcPoints; ++i) {
            const float a = VRC::Math::TWO_PI * 0.05f * static_cast<float>(i);
            m_points.push_back(center + across[0] * (r * std::cos(a)) + across[1] * (r * std::sin(a)));
        }
    }
}

void ColliderRenderer::render(const RenderContext& context) {
    if (!m_collider || !m_renderEnable) return;
    buildPrimitiveList();
    if (m_points.empty() || !context.renderEngine) return;
    m_renderObject->setAttributeArray("attPosition", m_points, VRC::BU_DYNAMIC);
    if (!m_pass) {
        VRC::ProgramManager* programs = context.renderEngine->getProgramManager();
        if (!programs) return;
        VRC::SharePtr<VRC::Program> program =
            programs->getOrCreateProgram(kColliderProgramName, kColliderVertex, kColliderFragment);
        if (!program) return;
        VRC::SharePtr<Pass> pass(new Pass());
        VRC::GraphicsState& state = pass->m_graphicsState;
        state.m_depthTest = false;
        state.m_depthWrite = false;
        state.m_blend = false;
        state.m_srcBlend = VRC::BF_SRC_ALPHA;
        state.m_dstBlend = VRC::BF_ONE_MINUS_SRC_ALPHA;
        pass->m_program = program;
        pass->addUniform(UniformAutoBinding::create("u_ModelViewProjectMat", BT_MODEL_VIEW_PROJECTION_MATRIX));
        m_pass = pass;
    }
    const Transform* transform = m_collider->getTransform();
    RenderData data;
    data.context = &context;
    data.modelMatrix = transform ? transform->getWorldMatrix() : VRC::Mat4::IDENTITY;
    m_pass->apply(data);
    VRC::RenderCommand command(m_pass.get(), m_renderObject.get(), context.pipeline);
    context.renderEngine->pushCommand(&command, VRC::RenderCommandQueue::RT_OPAQUE);
}

// ---- joints ----

DynamicJoint::DynamicJoint()
    : m_damping(fixedZero()),
      m_elasticity(fixedZero()),
      m_stiffness(fixedZero()),
      m_inert(fixedZero()),
      m_radius(fixedZero()) {}

DynamicJoint::~DynamicJoint() = default;

Component* DynamicJoint::clone() {
    auto* copy = QuorRegistry::create<DynamicJoint>();
    if (!copy) return nullptr;
    copy->m_damping = cloneOf(m_damping);
    copy->m_elasticity = cloneOf(m_elasticity);
    copy->m_stiffness = cloneOf(m_stiffness);
    copy->m_inert = cloneOf(m_inert);
    copy->m_radius = cloneOf(m_radius);
    copy->setEnable(isEnabled());
    copy->m_force = m_force;
    copy->m_updateRate = m_updateRate;
    return copy;
}

void holdCollider(ColliderList& list, DynamicJointCollider* collider) {
    if (!collider) return;
    for (const auto& held : list) {
        if (held.get() == collider) return;
    }
    list.emplace_back(collider);
}

void dropDetachedColliders(ColliderList& list) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [](const VRC::SharePtr<DynamicJointCollider>& c) { return !c || !c->getEntity(); }),
               list.end());
}

void DynamicJoint::addCollider(DynamicJointCollider* collider) { holdCollider(m_colliders, collider); }

void DynamicJoint::removeCollider(DynamicJointCollider* collider) {
    for (auto it = m_colliders.begin(); it != m_colliders.end(); ++it) {
        if (it->get() == collider) {
            m_colliders.erase(it);
            return;
        }
    }
}

void DynamicJoint::appendJoint(Transform* transform, int parentIndex, float& totalLength) {
    if (!transform) return;
    Joint joint;
    joint.transform = transform;
    joint.parentIndex = parentIndex;
    joint.initLocalPosition = transform->getPosition();
    joint.initLocalRotation = transform->getOrientation();
    joint.position = transform->getWorldPosition();
    joint.previousPosition = joint.position;
    joint.followed.reset(transform->getEntity());
    if (parentIndex != -1) {
        totalLength += transform->getWorldPosition().distance(
            m_joints[static_cast<size_t>(parentIndex)].transform->getWorldPosition());
        joint.length = totalLength;
    }
    const int index = static_cast<int>(m_joints.size());
    m_joints.push_back(joint);
    const std::vector<Transform*> children = transform->getChildren();
    for (Transform* child : children) appendJoint(child, index, totalLength);
}

void DynamicJoint::onStarted(const FrameContext& context) {
    (void)context;
    Transform* own = getTransform();
    if (!own) return;
    m_joints.clear();
    m_totalLength = 0.0f;
    appendJoint(own, -1, m_totalLength);
    m_prevObjectPosition = own->getWorldPosition();
    m_initWorldScale = own->getWorldScale();
}

void DynamicJoint::onNotifyEnabled() {
    for (Joint& joint : m_joints) {
        if (!joint.followed.get()) continue;
        joint.initLocalPosition = joint.transform->getPosition();
        joint.initLocalRotation = joint.transform->getOrientation();
        joint.position = joint.transform->getWorldPosition();
        joint.previousPosition = joint.position;
    }
}

void DynamicJoint::dropRemovedPoints() {
    bool any = false;
    for (const Joint& joint : m_joints) any = any || !joint.followed.get();
    if (!any) return;
    // Parents come before children, so one pass marks whole removed subtrees.
    std::vector<int> newIndex(m_joints.size(), -1);
    std::vector<Joint> kept;
    for (size_t i = 0; i < m_joints.size(); ++i) {
        Joint& joint = m_joints[i];
        const bool parentGone = joint.parentIndex >= 0 && newIndex[static_cast<size_t>(joint.parentIndex)] < 0;
        if (!joint.followed.follow("DynamicJoint") || parentGone) continue;
        newIndex[i] = static_cast<int>(kept.size());
        kept.push_back(joint);
        if (joint.parentIndex >= 0) kept.back().parentIndex = newIndex[static_cast<size_t>(joint.parentIndex)];
    }
    m_joints.swap(kept);
}

void DynamicJoint::onPreUpdate(const FrameContext& context) {
    (void)context;
    dropRemovedPoints();
    if (m_joints.size() < 2) return;
    for (Joint& joint : m_joints) {
        // A chain of zero length evaluates its curves at their start.
        const float t = m_totalLength > 0.0f ? joint.length / m_totalLength : 0.0f;
        joint.damping = valueAt(m_damping, t);
        joint.elasticity = valueAt(m_elasticity, t);
        joint.stiffness = valueAt(m_stiffness, t);
        joint.inert = valueAt(m_inert, t);
        joint.radius = valueAt(m_radius, t);
        joint.transform->setPosition(joint.initLocalPosition);
        joint.transform->setOrientation(joint.initLocalRotation);
    }
}

void DynamicJoint::onUpdate(const FrameContext& context) {
    m_lastSteps = 0;
    dropRemovedPoints();
    Transform* own = getTransform();
    if (m_joints.size() < 2 || !own) return;
    dropDetachedColliders(m_colliders);

    // Started at scale 0 (a hidden model): scale 1, not a division by zero.
    const float s = m_initWorldScale.x != 0.0f ? own->getWorldScale().x / m_initWorldScale.x : 1.0f;
    VRC::Vec3 force = m_force * s;
    if (m_localForce) force = own->getWorldOrientation() * force;
    const double step = m_updateRate ? 1.0 / static_cast<double>(m_updateRate) : 0.0;

    // A nanosecond of slack: frames of exactly two steps' time would otherwise
    // leave a rounding residue just above one step, run a third step and
    // drop the time of the next frame.
    constexpr double kSlack = 1e-9;
    int steps = 0;
    while (step > 0.0 && steps < 3 && step + kSlack < m_timeAccumulator) {
        const VRC::Vec3 objectPosition = own->getWorldPosition();
        const VRC::Vec3 objectMove = objectPosition - m_prevObjectPosition;
        m_prevObjectPosition = objectPosition;
        Joint& root = m_joints[0];
        root.previousPosition = root.position;
        root.position = objectPosition;
        for (size_t i = 1; i < m_joints.size(); ++i) {
            Joint& p = m_joints[i];
            const VRC::Vec3 v = p.position - p.previousPosition;
            const VRC::Vec3 r = objectMove * p.inert;
            p.previousPosition = p.position + r;
            p.position += v * (1.0f - p.damping) + force + r;
        }
        for (size_t i = 1; i < m_joints.size(); ++i) {
            Joint& p = m_joints[i];
            const Joint& q = m_joints[static_cast<size_t>(p.parentIndex)];
            const float restLength = q.transform->getWorldPosition().distance(p.transform->getWorldPosition());
            if (p.stiffness > 0.0f || p.elasticity > 0.0f) {
                VRC::Mat4 m = q.transform->getWorldMatrix();
                m.m[12] = q.position.x;
                m.m[13] = q.position.y;
                m.m[14] = q.position.z;
                const VRC::Vec3 rest = m * p.transform->getPosition();
                p.position += (rest - p.position) * p.elasticity;
                if (p.stiffness > 0.0f) {
                    const VRC::Vec3 d = rest - p.position;
                    const float len = d.length();
                    const float maximum = restLength * (1.0f - p.stiffness) * 2.0f;
                    if (maximum < len) p.position += d * ((len - maximum) / len);
                }
            }
            for (const auto& collider : m_colliders) collider->collide(p.position, p.radius * s);
            const VRC::Vec3 d = q.position - p.position;
            const float len = d.length();
            if (len > 0.0f) p.position += d * ((len - restLength) / len);
        }
        m_timeAccumulator -= step;
        ++steps;
    }

    for (size_t i = 1; i < m_joints.size(); ++i) {
        Joint& p = m_joints[i];
        const Joint& q = m_joints[static_cast<size_t>(p.parentIndex)];
        if (q.transform->getChildren().size() <= 1) {
            const VRC::Quat a = q.transform->getWorldOrientation();
            VRC::Vec3 u = p.transform->getPosition();
            u.normalize();
            VRC::Vec3 w = p.position - q.position;
            w.normalize();
            q.transform->setWorldOrientation(VRC::Quat::rotation(a * u, w) * a);
        }
        p.transform->setWorldPosition(p.position);
    }
    if (steps == 3) m_timeAccumulator = 0.0;
    m_timeAccumulator += context.deltaTime;
    m_lastSteps = steps;
}

}  // namespace QuorEngine
