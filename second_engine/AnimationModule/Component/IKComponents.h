#pragma once
// IK components and joint rotation limits.
//
// Design rules: an FABRIK component owns its chain solver and drives it from
// the animation system's start and update calls.  Rotation limits sit on a
// bone's entity, are found there by the solver every frame and limit only
// through it; a hinge keeps state between calls, so one hinge serves one
// bone.  Angles are in degrees.  Frame thread only.

#include "render_core/core/Quat.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Component.h"

namespace QuorEngine {

class IKSolver;
class IKFABRSolver;

class IK : public Component {
    QUOR_CLASS_NAMES("IK", "Component")
public:
    virtual IKSolver* getIKSolver() = 0;
    virtual void onStarted(const FrameContext& context);
    virtual void onPreUpdate(const FrameContext& context) { (void)context; }
    virtual void onUpdate(const FrameContext& context);

    void InitiateSolver();
    void UpdateSolver();
    void FixTransforms();

    bool m_started = false;
};

class FABRIK : public IK {
    QUOR_CLASS_NAMES("FABRIK", "IK")
public:
    FABRIK();
    ~FABRIK() override;
    Component* clone() override;
    IKSolver* getIKSolver() override;
    IKFABRSolver* getSolver() const { return m_solver.get(); }

    VRC::SharePtr<IKFABRSolver> m_solver;
};

class RotationLimit : public Component {
    QUOR_CLASS_NAMES("RotationLimit", "Component")
public:
    virtual int GetLimitKind() const = 0;
    virtual VRC::Quat LimitRotation(const VRC::Quat& rotation) { return rotation; }

    void SetDefaultLocalRotation(const VRC::Quat& rotation);
    // The local rotation limited around the rest rotation; the argument
    // itself (changed false) when the limit leaves it as it is.
    VRC::Quat GetLimitedLocalRotation(const VRC::Quat& localRotation, bool& changed);
    VRC::Vec3 GetSecondaryLimitAxis() const { return VRC::Vec3(m_axis.y, m_axis.z, m_axis.x); }

    static VRC::Quat RotateTowards(const VRC::Quat& from, const VRC::Quat& to, float maxDegrees);
    static VRC::Quat LimitTwist(const VRC::Quat& rotation, const VRC::Vec3& axis, const VRC::Vec3& orthoAxis,
                                float twistLimit);
    static VRC::Quat Limit1DOF(const VRC::Quat& rotation, const VRC::Vec3& axis);

    bool m_initiated = false;
    bool m_defaultLocalRotationSet = false;
    VRC::Vec3 m_axis{0.0f, 0.0f, 1.0f};
    VRC::Quat m_defaultLocalRotation;
};

class RotationLimitAngle : public RotationLimit {
    QUOR_CLASS_NAMES("RotationLimitAngle", "RotationLimit")
public:
    Component* clone() override;
    int GetLimitKind() const override { return 1; }
    VRC::Quat LimitRotation(const VRC::Quat& rotation) override;
    VRC::Quat LimitSwing(const VRC::Quat& rotation) const;
    void SetSwingLimit(float degrees) { m_swingLimit = degrees; }
    void SetTwistLimit(float degrees) { m_twistLimit = degrees; }

    float m_swingLimit = 0.0f;
    float m_twistLimit = 0.0f;
};

class RotationLimitHinge : public RotationLimit {
    QUOR_CLASS_NAMES("RotationLimitHinge", "RotationLimit")
public:
    Component* clone() override;
    int GetLimitKind() const override { return 2; }
    VRC::Quat LimitRotation(const VRC::Quat& rotation) override;
    VRC::Quat LimitHinge(const VRC::Quat& rotation);

    VRC::Quat m_lastRotation;
    float m_lastAngle = 0.0f;
    bool m_useLimits = true;
    float m_minAngle = -45.0f;
    float m_maxAngle = 90.0f;
};

}  // namespace QuorEngine
