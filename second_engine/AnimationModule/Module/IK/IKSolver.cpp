#include "second_engine/AnimationModule/Module/IK/IKSolver.h"

#include <algorithm>
#include <cmath>

#include "foundation/log/VQELog.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/AnimationModule/Component/IKComponents.h"
#include "second_engine/Transform.h"

// Solver log lines name their source class, whatever file writes them.
#define IK_LOGD(source, line, fmt, ...)                                                              \
    ::VQEBasic::VQELog::GetSingleton()->outPrint(3, "%s [%s %d] " fmt, ::VQEBasic::kLogTag, source, \
                                                 line, ##__VA_ARGS__)

namespace QuorEngine {

namespace {

VRC::Vec3 normalized(VRC::Vec3 v) {
    v.normalize();
    return v;
}

VRC::Vec3 worldPosition(const IKJoint& joint) { return joint.transform->getWorldPosition(); }
VRC::Quat worldRotation(const IKJoint& joint) { return joint.transform->getWorldOrientation(); }

VRC::Vec3 SolveJoint(const VRC::Vec3& pos, const VRC::Vec3& towards, float length) {
    return towards + normalized(pos - towards) * length;
}

}  // namespace

VRC::Quat FromTo(const VRC::Vec3& a, const VRC::Vec3& b) { return VRC::Quat::rotation(a, b, VRC::Vec3::ZERO); }

VRC::Quat InverseOf(VRC::Quat q) {
    q.inverse();
    return q;
}

VRC::Quat FromToRotation(const VRC::Quat& a, const VRC::Quat& b) {
    if (a == b) return VRC::Quat();
    return b * InverseOf(a);
}

// ---- points and joints ----

void IKPoint::StoreDefaultLocalState() {
    if (!transform) return;
    defaultLocalPosition = transform->getPosition();
    defaultLocalRotation = transform->getOrientation();
}

void IKPoint::FixTransform() {
    if (!transform) return;
    if (transform->getPosition() != defaultLocalPosition) transform->setPosition(defaultLocalPosition);
    if (transform->getOrientation() != defaultLocalRotation) transform->setOrientation(defaultLocalRotation);
}

void IKJoint::CheckRotationLimit() {
    if (!transform || !transform->getEntity()) return;
    RotationLimit* found = nullptr;
    for (const auto& component : transform->getEntity()->getComponents()) {
        if (component && component->getBaseClassType() == RotationLimit::classTypeStatic()) {
            found = static_cast<RotationLimit*>(component.get());
            break;
        }
    }
    if (found && found != rotationLimit) rotationLimit = found;
    // A limit removed from the entity is forgotten rather than kept dangling.
    if (!found) rotationLimit = nullptr;
    isLimited = rotationLimit != nullptr;
}

void IKJoint::Swing(const VRC::Vec3& target, float w) {
    if (w <= 0.0f || !transform) return;
    const VRC::Quat rotation = worldRotation(*this);
    const VRC::Quat r = FromTo(rotation * axis, target - worldPosition(*this));
    if (w >= 1.0f)
        transform->setWorldOrientation(r * rotation);
    else
        transform->setWorldOrientation(VRC::Quat::nlerp(w, VRC::Quat(), r, false) * rotation);
}

// ---- the solver base ----

void IKSolver::Initiate(Transform* root) {
    BeforeInitiate(root);
    m_root = root;
    m_initiated = false;
    if (!IsValid()) return;
    OnInitiate();
    StoreDefaultLocalState();
    m_firstInitiation = false;
    m_initiated = true;
    AfterInitiate();
}

void IKSolver::Update() {
    OnPreUpdate();
    if (m_firstInitiation) Initiate(m_root);
    if (m_initiated) {
        OnUpdate();
        AfterUpdate();
    }
}

// ---- chains ----

bool IKSolverHeuristic::IsValid() {
    if (m_joints.empty()) {
        IK_LOGD("IKSolverHeuristic", 51, "IK chain has no Joints.");
        return false;
    }
    if (static_cast<int>(m_joints.size()) < m_minJoints) {
        IK_LOGD("IKSolverHeuristic", 55, "IK chain has less than %d Joint.", m_minJoints);
        return false;
    }
    return true;
}

void IKSolverHeuristic::dropRemoved() {
    if (m_target && !m_targetRef.get()) {
        m_target = nullptr;
        m_targetRef.reset();
    }
    const size_t before = m_joints.size();
    m_joints.erase(std::remove_if(m_joints.begin(), m_joints.end(),
                                  [](IKJoint& joint) { return !joint.followed.follow("IKSolver"); }),
                   m_joints.end());
    if (m_joints.size() != before) m_initiated = false;
}

void IKSolverHeuristic::OnPreUpdate() {
    dropRemoved();
    if (!m_initiated) return;
    for (IKJoint& joint : m_joints) joint.CheckRotationLimit();
}

void IKSolverHeuristic::StoreDefaultLocalState() {
    for (IKJoint& joint : m_joints) joint.StoreDefaultLocalState();
}

void IKSolverHeuristic::FixTransforms() {
    if (!m_initiated || m_ikPositionWeight <= 0.0f) return;
    for (IKJoint& joint : m_joints) joint.FixTransform();
}

bool IKSolverHeuristic::SetChain(const std::vector<Transform*>& bones, Transform* root) {
    if (m_joints.size() != bones.size()) m_joints.resize(bones.size());
    for (size_t i = 0; i < bones.size(); ++i) {
        m_joints[i].transform = bones[i];
        m_joints[i].followed.reset(bones[i] ? bones[i]->getEntity() : nullptr);
    }
    Initiate(root);
    return m_initiated;
}

bool IKSolverHeuristic::AddIKJoint(Transform* bone) {
    std::vector<Transform*> bones;
    for (const IKJoint& joint : m_joints) bones.push_back(joint.transform);
    bones.push_back(bone);
    return SetChain(bones, m_root);
}

void IKSolverHeuristic::SetTargetTransform(Transform* target) {
    m_target = target;
    m_targetRef.reset(target ? target->getEntity() : nullptr);
}

void IKSolverHeuristic::InitiateJointList() {
    m_chainLength = 0.0f;
    const size_t n = m_joints.size();
    for (size_t i = 0; i < n; ++i) {
        IKJoint& joint = m_joints[i];
        if (i + 1 < n) {
            const VRC::Vec3 toNext = worldPosition(m_joints[i + 1]) - worldPosition(joint);
            joint.length = toNext.length();
            m_chainLength += joint.length;
            joint.axis = InverseOf(worldRotation(joint)) * toNext;
            RotationLimit* limit = joint.GetRotationLimit();
            if (limit && limit->isEnabled()) limit->setEnable(false);
        } else {
            joint.axis = InverseOf(worldRotation(joint)) * (worldPosition(joint) - worldPosition(m_joints[0]));
        }
    }
}

VRC::Vec3 IKSolverHeuristic::LocalDirection() const {
    if (m_joints.empty()) return VRC::Vec3();
    const VRC::Vec3 v = worldPosition(m_joints.back()) - worldPosition(m_joints.front());
    const float* w = m_joints.front().transform->getWorldMatrix().m;
    VRC::Mat3 m(w[0], w[4], w[8], w[1], w[5], w[9], w[2], w[6], w[10]);
    m.inverse();
    m.transpose();
    return m * v;
}

float IKSolverHeuristic::PositionOffset() const { return (LocalDirection() - m_lastLocalDirection).squaredLength(); }

bool IKSolverHeuristic::SingularityDetected() const {
    if (!m_initiated || m_joints.size() < 2) return false;
    const VRC::Vec3 first = worldPosition(m_joints.front());
    const VRC::Vec3 toLast = worldPosition(m_joints.back()) - first;
    const VRC::Vec3 toTarget = m_ikPosition - first;
    const float dLast = toLast.length();
    const float dTarget = toTarget.length();
    const float secondLastLength = m_joints[m_joints.size() - 2].length;
    if (dLast < dTarget || dTarget < 1e-6f || dLast < 1e-6f || dLast < m_chainLength - 0.1f * secondLastLength)
        return false;
    return (toLast / dLast).dotProduct(toTarget / dTarget) >= 0.999f;
}

VRC::Vec3 IKSolverHeuristic::GetSingularityOffset() const {
    if (!SingularityDetected()) return VRC::Vec3(0.0f, 0.0f, 0.0f);
    const IKJoint& secondLast = m_joints[m_joints.size() - 2];
    const VRC::Vec3 dir = normalized(m_ikPosition - worldPosition(m_joints.front()));
    VRC::Vec3 secondary(dir.y, dir.z, dir.x);
    if (m_useRotationLimit) {
        const RotationLimit* limit = secondLast.GetRotationLimit();
        if (limit && limit->GetLimitKind() == 2) secondary = worldRotation(secondLast) * limit->m_axis;
    }
    return dir.crossProduct(secondary) * secondLast.length * 0.5f;
}

// ---- FABRIK ----

IKFABRSolver::IKFABRSolver() = default;

IKFABRSolver::~IKFABRSolver() = default;

VRC::Vec3 IKFABRSolver::GetIKPosition() {
    if (m_target) return m_target->getWorldPosition();
    return m_ikPosition;
}

void IKFABRSolver::AddCollider(DynamicJointCollider* collider) { holdCollider(m_colliders, collider); }

VRC::Quat IKFABRSolver::GetParentSolverRotation(int i) const {
    if (i > 0) return m_joints[static_cast<size_t>(i - 1)].solverRotation;
    const Transform* parent = m_joints.front().transform->getParent();
    return parent ? parent->getWorldOrientation() : VRC::Quat();
}

VRC::Vec3 IKFABRSolver::GetParentSolverPosition(int i) const {
    if (i > 0) return m_joints[static_cast<size_t>(i - 1)].solverPosition;
    const Transform* parent = m_joints.front().transform->getParent();
    return parent ? parent->getWorldPosition() : VRC::Vec3(0.0f, 0.0f, 0.0f);
}

void IKFABRSolver::OnInitiate() {
    if (m_firstInitiation) m_ikPosition = worldPosition(m_joints.back());
    for (IKJoint& joint : m_joints) {
        joint.solverPosition = worldPosition(joint);
        joint.solverRotation = worldRotation(joint);
    }
    m_limitedJoints.assign(m_joints.size(), false);
    m_solverLocalPositions.assign(m_joints.size(), VRC::Vec3());
    InitiateJointList();
    for (size_t i = 0; i < m_joints.size(); ++i) {
        const int k = static_cast<int>(i);
        m_solverLocalPositions[i] =
            InverseOf(GetParentSolverRotation(k)) * (worldPosition(m_joints[i]) - GetParentSolverPosition(k));
    }
}

void IKFABRSolver::OnPreSolve() {
    m_chainLength = 0.0f;
    const size_t n = m_joints.size();
    for (size_t i = 0; i < n; ++i) {
        IKJoint& joint = m_joints[i];
        joint.solverPosition = worldPosition(joint);
        joint.solverRotation = worldRotation(joint);
        if (i + 1 < n) {
            const VRC::Vec3 toNext = worldPosition(m_joints[i + 1]) - worldPosition(joint);
            joint.length = toNext.length();
            joint.axis = InverseOf(worldRotation(joint)) * toNext;
            m_chainLength += joint.length;
        }
        if (m_useRotationLimit) {
            const int k = static_cast<int>(i);
            m_solverLocalPositions[i] =
                InverseOf(GetParentSolverRotation(k)) * (worldPosition(joint) - GetParentSolverPosition(k));
        }
    }
}

void IKFABRSolver::OnUpdate() {
    m_lastSolves = 0;
    if (m_ikPositionWeight <= 0.0f) return;
    m_ikPositionWeight = std::clamp(m_ikPositionWeight, 0.0f, 1.0f);
    OnPreSolve();
    if (m_target) m_ikPosition = m_target->getWorldPosition();
    const VRC::Vec3 zero(0.0f, 0.0f, 0.0f);
    const VRC::Vec3 offset = m_maxIterations >= 2 ? GetSingularityOffset() : zero;
    for (int i = 0; i < m_maxIterations; ++i) {
        if (offset == zero && i > 0 && m_tolerance > 0.0f && PositionOffset() < m_tolerance * m_tolerance) break;
        m_lastLocalDirection = LocalDirection();
        BeforeIteration(i);
        Solve(m_ikPosition + (i == 0 ? offset : zero));
    }
    VRC::Vec3 end = m_joints.back().solverPosition;
    if (CollideDetect(end)) Solve(end);
    OnPostSolve();
}

void IKFABRSolver::SolveForward(const VRC::Vec3& position) {
    dropRemoved();
    if (!m_initiated) {
        IK_LOGD("IKFABRSolver", 42, "Trying to solve uninitiated FABRIK chain.");
        return;
    }
    OnPreSolve();
    ForwardReach(position);
}

void IKFABRSolver::SolveBackward(const VRC::Vec3& position) {
    dropRemoved();
    if (!m_initiated) {
        IK_LOGD("IKFABRSolver", 55, "Trying to solve uninitiated FABRIK chain.");
        return;
    }
    BackwardReach(position);
    OnPostSolve();
}

void IKFABRSolver::Solve(const VRC::Vec3& target) {
    ++m_lastSolves;
    ForwardReach(target);
    BackwardReach(worldPosition(m_joints.front()));
}

void IKFABRSolver::ForwardReach(const VRC::Vec3& target) {
    IKJoint& last = m_joints.back();
    last.solverPosition += (target - last.solverPosition) * m_ikPositionWeight;
    std::fill(m_limitedJoints.begin(), m_limitedJoints.end(), false);
    for (int i = static_cast<int>(m_joints.size()) - 2; i >= 0; --i) {
        IKJoint& joint = m_joints[static_cast<size_t>(i)];
        joint.solverPosition = SolveJoint(joint.solverPosition, m_joints[static_cast<size_t>(i + 1)].solverPosition,
                                          joint.length);
        LimitForward(i, i + 1);
    }
    LimitForward(0, 0);
}

void IKFABRSolver::LimitForward(int rotateJoint, int limitJoint) {
    if (!m_useRotationLimit || !m_joints[static_cast<size_t>(limitJoint)].GetRotationLimit()) return;
    const int count = static_cast<int>(m_joints.size());
    const VRC::Vec3 lastPos = m_joints.back().solverPosition;
    for (int i = rotateJoint; i < count - 1 && !m_limitedJoints[static_cast<size_t>(i)]; ++i) {
        const IKJoint& joint = m_joints[static_cast<size_t>(i)];
        SolverRotate(i,
                     FromTo(joint.solverRotation * joint.axis,
                            m_joints[static_cast<size_t>(i + 1)].solverPosition - joint.solverPosition),
                     false);
    }
    IKJoint& limitedJoint = m_joints[static_cast<size_t>(limitJoint)];
    bool changed = false;
    const VRC::Quat limited = GetLimitedRotation(limitJoint, limitedJoint.solverRotation, changed);
    if (changed) {
        if (limitJoint < count - 1) {
            const VRC::Quat change = FromToRotation(limitedJoint.solverRotation, limited);
            limitedJoint.solverRotation = limited;
            SolverRotateChildren(limitJoint, change);
            SolverMoveChildrenAroundPoint(limitJoint, change);
            const VRC::Vec3 pivot = m_joints[static_cast<size_t>(rotateJoint)].solverPosition;
            const VRC::Quat fix = FromTo(m_joints.back().solverPosition - pivot, lastPos - pivot);
            SolverRotate(rotateJoint, fix, true);
            SolverMoveChildrenAroundPoint(rotateJoint, fix);
            SolverMove(rotateJoint, lastPos - m_joints.back().solverPosition);
        } else {
            limitedJoint.solverRotation = limited;
        }
    }
    m_limitedJoints[static_cast<size_t>(limitJoint)] = true;
}

VRC::Quat IKFABRSolver::GetLimitedRotation(int i, const VRC::Quat& rotation, bool& changed) {
    changed = false;
    RotationLimit* limit = m_joints[static_cast<size_t>(i)].GetRotationLimit();
    if (!limit) return rotation;
    const VRC::Quat parent = GetParentSolverRotation(i);
    const VRC::Quat local = limit->GetLimitedLocalRotation(InverseOf(parent) * rotation, changed);
    return changed ? parent * local : rotation;
}

void IKFABRSolver::BackwardReach(const VRC::Vec3& position) {
    if (m_useRotationLimit)
        BackwardReachLimited(position);
    else
        BackwardReachUnlimited(position);
}

void IKFABRSolver::BackwardReachUnlimited(const VRC::Vec3& position) {
    m_joints.front().solverPosition = position;
    for (size_t i = 1; i < m_joints.size(); ++i) {
        m_joints[i].solverPosition =
            SolveJoint(m_joints[i].solverPosition, m_joints[i - 1].solverPosition, m_joints[i - 1].length);
    }
}

void IKFABRSolver::BackwardReachLimited(const VRC::Vec3& position) {
    m_joints.front().solverPosition = position;
    for (size_t i = 0; i + 1 < m_joints.size(); ++i) {
        IKJoint& joint = m_joints[i];
        const VRC::Vec3 next = SolveJoint(m_joints[i + 1].solverPosition, joint.solverPosition, joint.length);
        VRC::Quat target = FromTo(joint.solverRotation * joint.axis, next - joint.solverPosition) * joint.solverRotation;
        if (joint.GetRotationLimit()) {
            bool changed = false;
            target = GetLimitedRotation(static_cast<int>(i), target, changed);
        }
        const VRC::Quat change = FromToRotation(joint.solverRotation, target);
        joint.solverRotation = target;
        SolverRotateChildren(static_cast<int>(i), change);
        m_joints[i + 1].solverPosition = joint.solverPosition + joint.solverRotation * m_solverLocalPositions[i + 1];
    }
    for (IKJoint& joint : m_joints) {
        joint.solverRotation = VRC::Quat::lookRotation(joint.solverRotation * VRC::Vec3(0.0f, 0.0f, 1.0f),
                                                       joint.solverRotation * VRC::Vec3(0.0f, 1.0f, 0.0f));
    }
}

void IKFABRSolver::OnPostSolve() {
    if (m_useRotationLimit)
        MapToSolverPositionsLimited();
    else
        MapToSolverPositions();
    m_lastLocalDirection = LocalDirection();
}

void IKFABRSolver::MapToSolverPositions() {
    m_joints.front().transform->setWorldPosition(m_joints.front().solverPosition);
    for (size_t i = 0; i + 1 < m_joints.size(); ++i) m_joints[i].Swing(m_joints[i + 1].solverPosition, 1.0f);
}

void IKFABRSolver::MapToSolverPositionsLimited() {
    m_joints.front().transform->setWorldPosition(m_joints.front().solverPosition);
    for (size_t i = 0; i + 1 < m_joints.size(); ++i)
        m_joints[i].transform->setWorldOrientation(m_joints[i].solverRotation);
}

bool IKFABRSolver::CollideDetect(VRC::Vec3& position) {
    dropDetachedColliders(m_colliders);
    if (m_colliders.empty()) return false;
    bool moved = false;
    for (const auto& collider : m_colliders) {
        VRC::Vec3 copy = position;
        collider->collide(copy, 0.0f);
        if (copy != position) {
            position = copy;
            moved = true;
        }
    }
    return moved;
}

void IKFABRSolver::SolverMove(int i, const VRC::Vec3& offset) {
    for (size_t k = static_cast<size_t>(i); k < m_joints.size(); ++k) m_joints[k].solverPosition += offset;
}

void IKFABRSolver::SolverRotate(int i, const VRC::Quat& rotation, bool recursive) {
    for (size_t k = static_cast<size_t>(i); k < m_joints.size(); ++k) {
        m_joints[k].solverRotation = rotation * m_joints[k].solverRotation;
        if (!recursive) return;
    }
}

void IKFABRSolver::SolverRotateChildren(int i, const VRC::Quat& rotation) {
    for (size_t k = static_cast<size_t>(i) + 1; k < m_joints.size(); ++k)
        m_joints[k].solverRotation = rotation * m_joints[k].solverRotation;
}

void IKFABRSolver::SolverMoveChildrenAroundPoint(int i, const VRC::Quat& rotation) {
    const VRC::Vec3 pivot = m_joints[static_cast<size_t>(i)].solverPosition;
    for (size_t k = static_cast<size_t>(i) + 1; k < m_joints.size(); ++k)
        m_joints[k].solverPosition = pivot + rotation * (m_joints[k].solverPosition - pivot);
}

}  // namespace QuorEngine
