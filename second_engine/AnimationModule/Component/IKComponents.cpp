#include "second_engine/AnimationModule/Component/IKComponents.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/VQELog.h"
#include "render_core/core/Math.h"
#include "second_engine/AnimationModule/Module/IK/IKSolver.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

// ---- IK components ----

void IK::InitiateSolver() {
    IKSolver* solver = getIKSolver();
    if (solver && !solver->IsInitiated()) solver->Initiate(getTransform());
}

void IK::UpdateSolver() {
    IKSolver* solver = getIKSolver();
    if (!solver) return;
    if (!solver->IsInitiated()) InitiateSolver();
    if (solver->IsInitiated()) solver->Update();
}

void IK::FixTransforms() {
    IKSolver* solver = getIKSolver();
    if (solver && solver->IsInitiated()) solver->FixTransforms();
}

void IK::onStarted(const FrameContext& context) {
    (void)context;
    InitiateSolver();
}

void IK::onUpdate(const FrameContext& context) {
    (void)context;
    UpdateSolver();
}

FABRIK::FABRIK() : m_solver(new IKFABRSolver()) {}

FABRIK::~FABRIK() = default;

Component* FABRIK::clone() { return QuorRegistry::create<FABRIK>(); }

IKSolver* FABRIK::getIKSolver() { return m_solver.get(); }

// ---- rotation limits ----

void RotationLimit::SetDefaultLocalRotation(const VRC::Quat& rotation) {
    m_defaultLocalRotation = rotation;
    m_defaultLocalRotationSet = true;
}

VRC::Quat RotationLimit::GetLimitedLocalRotation(const VRC::Quat& localRotation, bool& changed) {
    if (!m_initiated) {
        if (!m_defaultLocalRotationSet) {
            if (const Transform* transform = getTransform()) m_defaultLocalRotation = transform->getOrientation();
            m_defaultLocalRotationSet = true;
        }
        if (m_axis == VRC::Vec3(0.0f, 0.0f, 0.0f)) {
            ::VQEBasic::VQELog::GetSingleton()->outPrint(6, "%s [%s %d] Axis is Vector3.zero.",
                                                         ::VQEBasic::kLogTag, "RotationLimit", 83);
        }
        m_initiated = true;
    }
    const VRC::Quat rotation = InverseOf(m_defaultLocalRotation) * localRotation;
    const VRC::Quat limited = LimitRotation(rotation);
    changed = limited != rotation;
    return changed ? m_defaultLocalRotation * limited : localRotation;
}

VRC::Quat RotationLimit::RotateTowards(const VRC::Quat& from, const VRC::Quat& to, float maxDegrees) {
    if (maxDegrees <= 0.0f) return from;
    const float d = from.dot(to);
    if (d > 1.0f - VRC::Math::VQE_EPSILON) return to;
    const float angle = 2.0f * std::acos(std::min(std::fabs(d), 1.0f)) * 180.0f / VRC::Math::PI;
    if (angle <= maxDegrees) return to;
    return VRC::Quat::slerp(maxDegrees / angle, from, to, false);
}

VRC::Quat RotationLimit::LimitTwist(const VRC::Quat& rotation, const VRC::Vec3& axis, const VRC::Vec3& orthoAxis,
                                    float twistLimit) {
    twistLimit = std::clamp(twistLimit, 0.0f, 180.0f);
    if (twistLimit >= 180.0f) return rotation;
    VRC::Vec3 normal = rotation * axis;
    VRC::Vec3 orthoTangent = orthoAxis;
    VRC::Vec3::orthoNormalize(normal, orthoTangent);
    VRC::Vec3 rotatedOrthoTangent = rotation * orthoAxis;
    VRC::Vec3::orthoNormalize(normal, rotatedOrthoTangent);
    const VRC::Quat fixed = FromTo(rotatedOrthoTangent, orthoTangent) * rotation;
    if (twistLimit <= 0.0f) return fixed;
    return RotateTowards(fixed, rotation, twistLimit);
}

VRC::Quat RotationLimit::Limit1DOF(const VRC::Quat& rotation, const VRC::Vec3& axis) {
    return FromTo(rotation * axis, axis) * rotation;
}

Component* RotationLimitAngle::clone() { return QuorRegistry::create<RotationLimitAngle>(); }

VRC::Quat RotationLimitAngle::LimitRotation(const VRC::Quat& rotation) {
    return LimitTwist(LimitSwing(rotation), m_axis, GetSecondaryLimitAxis(), m_twistLimit);
}

VRC::Quat RotationLimitAngle::LimitSwing(const VRC::Quat& rotation) const {
    if (m_axis == VRC::Vec3(0.0f, 0.0f, 0.0f) || rotation == VRC::Quat() || m_swingLimit >= 180.0f) return rotation;
    const VRC::Vec3 swingAxis = rotation * m_axis;
    const VRC::Quat swingRotation = FromTo(m_axis, swingAxis);
    const VRC::Quat limitedSwing = RotateTowards(VRC::Quat(), swingRotation, m_swingLimit);
    const VRC::Vec3 limitedSwingAxis = limitedSwing * m_axis;
    return FromTo(swingAxis, limitedSwingAxis) * rotation;
}

Component* RotationLimitHinge::clone() { return QuorRegistry::create<RotationLimitHinge>(); }

VRC::Quat RotationLimitHinge::LimitRotation(const VRC::Quat& rotation) {
    m_lastRotation = LimitHinge(rotation);
    return m_lastRotation;
}

VRC::Quat RotationLimitHinge::LimitHinge(const VRC::Quat& rotation) {
    if (m_minAngle == 0.0f && m_maxAngle == 0.0f && m_useLimits) return VRC::Quat(0.0f, m_axis);
    const VRC::Quat free = Limit1DOF(rotation, m_axis);
    if (!m_useLimits) return free;
    const VRC::Quat delta = free * InverseOf(m_lastRotation);
    float angle = 0.0f;
    VRC::Vec3 deltaAxis;
    delta.ToAngleAxis(angle, deltaAxis);
    const VRC::Vec3 secondary(m_axis.z, m_axis.x, m_axis.y);
    const VRC::Vec3 cross = secondary.crossProduct(m_axis);
    if ((delta * secondary).dotProduct(cross) > 0.0f) angle = -angle;
    m_lastAngle = std::min(std::max(m_lastAngle + angle, m_minAngle), m_maxAngle);
    return VRC::Quat(m_lastAngle * VRC::Math::PI / 180.0f, m_axis);
}

}  // namespace QuorEngine
