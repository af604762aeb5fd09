#pragma once
// Chain solvers behind the IK component: the solver base (root, target,
// weight, initiation), the heuristic chain base (joints, target transform,
// tolerance, iterations, rotation limits, singularity handling) and the
// forward-and-backward-reaching solver with optional end colliders.
//
// Design rules: solvers are reference counted and move bones in world space.
// Bones, the target and colliders are followed, not owned: a bone whose entity
// was removed makes the chain uninitiated (it is dropped from the chain), and
// a removed target or collider is dropped.  Frame thread only.

#include <vector>

#include "render_core/core/Quat.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Entity.h"

namespace QuorEngine {

class Transform;
class RotationLimit;
class DynamicJointCollider;

// b * inverse(a); the identity when both are exactly equal.
VRC::Quat FromToRotation(const VRC::Quat& a, const VRC::Quat& b);
// The shortest-arc rotation taking direction a to direction b.
VRC::Quat FromTo(const VRC::Vec3& a, const VRC::Vec3& b);
VRC::Quat InverseOf(VRC::Quat q);

struct IKPoint {
    Transform* transform = nullptr;
    float weight = 1.0f;
    VRC::Vec3 solverPosition{0.0f, 0.0f, 0.0f};
    VRC::Quat solverRotation;
    VRC::Vec3 defaultLocalPosition{0.0f, 0.0f, 0.0f};
    VRC::Quat defaultLocalRotation;
    EntityRef followed;  // the bone's entity

    void StoreDefaultLocalState();
    void FixTransform();
};

struct IKJoint : IKPoint {
    float length = 0.0f;
    VRC::Vec3 axis{-1.0f, 0.0f, 0.0f};
    RotationLimit* rotationLimit = nullptr;
    bool isLimited = true;

    void CheckRotationLimit();
    RotationLimit* GetRotationLimit() const { return isLimited ? rotationLimit : nullptr; }
    void Swing(const VRC::Vec3& target, float weight);
};

class IKSolver : public VRC::Referenced {
public:
    ~IKSolver() override = default;

    virtual void OnPreUpdate() {}
    virtual void OnUpdate() {}
    virtual void AfterUpdate() {}
    virtual void BeforeInitiate(Transform* root) { (void)root; }
    virtual void OnInitiate() {}
    virtual void AfterInitiate() {}
    virtual bool IsValid() = 0;
    virtual VRC::Vec3 GetIKPosition() { return m_ikPosition; }
    virtual void SetIKPosition(const VRC::Vec3& position) { m_ikPosition = position; }
    virtual void StoreDefaultLocalState() {}
    virtual void FixTransforms() {}

    void Initiate(Transform* root);
    void Update();
    void SetIKPositionWeight(float weight) { m_ikPositionWeight = weight; }
    float GetIKPositionWeight() const { return m_ikPositionWeight; }
    bool IsInitiated() const { return m_initiated; }
    Transform* GetRoot() const { return m_root; }

    Transform* m_root = nullptr;
    bool m_firstInitiation = true;
    bool m_initiated = false;
    VRC::Vec3 m_ikPosition{0.0f, 0.0f, 0.0f};
    float m_ikPositionWeight = 1.0f;
};

class IKSolverHeuristic : public IKSolver {
public:
    void OnPreUpdate() override;
    bool IsValid() override;
    void StoreDefaultLocalState() override;
    void FixTransforms() override;

    // Bones root first; re-initiates at once.  Answers whether it initiated.
    bool SetChain(const std::vector<Transform*>& bones, Transform* root);
    bool AddIKJoint(Transform* bone);
    void SetTargetTransform(Transform* target);
    void SetTolerance(float tolerance) { m_tolerance = tolerance; }
    void SetMaxInterations(int iterations) { m_maxIterations = iterations; }
    void SetRotationLimit(bool use) { m_useRotationLimit = use; }

    const std::vector<IKJoint>& GetJoints() const { return m_joints; }
    Transform* GetTarget() const { return m_target; }

    void InitiateJointList();
    VRC::Vec3 LocalDirection() const;
    float PositionOffset() const;
    bool SingularityDetected() const;
    VRC::Vec3 GetSingularityOffset() const;

    float m_chainLength = 0.0f;
    VRC::Vec3 m_lastLocalDirection{0.0f, 0.0f, 0.0f};
    int m_minJoints = 2;
    float m_tolerance = 0.0f;
    int m_maxIterations = 4;
    bool m_useRotationLimit = false;
    Transform* m_target = nullptr;
    std::vector<IKJoint> m_joints;

protected:
    // Drops bones and a target whose entity was removed; a chain that lost a
    // bone is uninitiated until it initiates again.
    void dropRemoved();

private:
    EntityRef m_targetRef;
};

class IKFABRSolver : public IKSolverHeuristic {
public:
    IKFABRSolver();
    ~IKFABRSolver() override;
    void OnUpdate() override;
    void OnInitiate() override;
    VRC::Vec3 GetIKPosition() override;
    virtual void BeforeIteration(int iteration) { (void)iteration; }

    // Held until removed; kept once.
    void AddCollider(DynamicJointCollider* collider);
    const std::vector<VRC::SharePtr<DynamicJointCollider>>& GetColliders() const { return m_colliders; }

    void SolveForward(const VRC::Vec3& position);
    void SolveBackward(const VRC::Vec3& position);

    // Solves run by the last OnUpdate (iterations plus the collision solve).
    int lastSolveCount() const { return m_lastSolves; }

    std::vector<bool> m_limitedJoints;
    std::vector<VRC::Vec3> m_solverLocalPositions;
    std::vector<VRC::SharePtr<DynamicJointCollider>> m_colliders;

private:
    VRC::Quat GetParentSolverRotation(int i) const;
    VRC::Vec3 GetParentSolverPosition(int i) const;
    void OnPreSolve();
    void OnPostSolve();
    void Solve(const VRC::Vec3& target);
    void ForwardReach(const VRC::Vec3& target);
    void LimitForward(int rotateJoint, int limitJoint);
    void BackwardReach(const VRC::Vec3& position);
    void BackwardReachUnlimited(const VRC::Vec3& position);
    void BackwardReachLimited(const VRC::Vec3& position);
    void MapToSolverPositions();
    void MapToSolverPositionsLimited();
    VRC::Quat GetLimitedRotation(int i, const VRC::Quat& rotation, bool& changed);
    bool CollideDetect(VRC::Vec3& position);
    void SolverMove(int i, const VRC::Vec3& offset);
    void SolverRotate(int i, const VRC::Quat& rotation, bool recursive);
    void SolverRotateChildren(int i, const VRC::Quat& rotation);
    void SolverMoveChildrenAroundPoint(int i, const VRC::Quat& rotation);

    int m_lastSolves = 0;
};

}  // namespace QuorEngine
