#pragma once
// Spring joints: every transform below the joint's entity becomes a point
// mass integrated with Verlet steps at a fixed rate, pulled back towards its
// animated rest pose, kept at its bone length, pushed out of colliders and
// written back into the transforms.
//
// Design rules: the joint follows transforms it does not own; a point whose
// entity was removed is dropped (its children with it) before the next step.
// At most three steps run per frame, whatever the frame time.  A model
// started at scale 0 (hidden) runs at object scale 1, so no NaN reaches its
// bones.  Colliders only push points out.  Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "render_core/core/Quat.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Component.h"
#include "second_engine/Entity.h"

namespace VRC {
class RenderObject;
class Value;
}  // namespace VRC

namespace QuorEngine {

class DynamicJointCollider;
class Pass;
struct RenderContext;

// Draws a collider's outline as green lines (debug aid).
class ColliderRenderer {
public:
    explicit ColliderRenderer(DynamicJointCollider* collider);
    virtual ~ColliderRenderer();
    ColliderRenderer(const ColliderRenderer&) = delete;
    ColliderRenderer& operator=(const ColliderRenderer&) = delete;

    virtual void render(const RenderContext& context);
    // The outline in the collider's local space.
    void buildPrimitiveList();
    void buildSphere();
    void buildCapsule();

    const std::vector<VRC::Vec3>& getPoints() const { return m_points; }
    Pass* getPass() const { return m_pass.get(); }

    std::vector<VRC::Vec3> m_points;
    VRC::SharePtr<VRC::RenderObject> m_renderObject;
    VRC::SharePtr<Pass> m_pass;
    DynamicJointCollider* m_collider;
    bool m_renderEnable = false;
};

class DynamicJointCollider : public Component {
    QUOR_CLASS_NAMES("DynamicJointCollider", "Component")
public:
    DynamicJointCollider();
    ~DynamicJointCollider() override;
    Component* clone() override;

    // Pushes the point out of the shape; a point at a centre or on the axis stays.
    void collide(VRC::Vec3& position, float particleRadius) const;
    static void sphere(VRC::Vec3& position, float particleRadius, const VRC::Vec3& center, float radius);
    static void capsule(VRC::Vec3& position, float particleRadius, const VRC::Vec3& c0,
                        const VRC::Vec3& c1, float radius);
    // The two end centres of the capsule in local space (both the centre for a sphere).
    void capsuleEnds(VRC::Vec3& c0, VRC::Vec3& c1) const;

    ColliderRenderer* getRenderer() const { return m_renderer.get(); }
    void setRenderEnable(bool enable) {
        if (m_renderer) m_renderer->m_renderEnable = enable;
    }
    bool isRenderEnable() const { return m_renderer && m_renderer->m_renderEnable; }

    VRC::Vec3 m_center{0.0f, 0.0f, 0.0f};
    float m_radius = 0.5f;
    float m_height = 0.0f;
    int32_t m_direction = 1;
    std::unique_ptr<ColliderRenderer> m_renderer;
};

// Collider lists hold their colliders: a collider whose component was
// removed stays alive, detached, until the list drops it.
using ColliderList = std::vector<VRC::SharePtr<DynamicJointCollider>>;
// Appends unless already listed.
void holdCollider(ColliderList& list, DynamicJointCollider* collider);
// Drops colliders that are no longer attached to an entity.
void dropDetachedColliders(ColliderList& list);

class DynamicJoint : public Component {
    QUOR_CLASS_NAMES("DynamicJoint", "Component")
public:
    struct Joint {
        Transform* transform = nullptr;
        int32_t parentIndex = -1;
        float damping = 0.0f;
        float elasticity = 0.0f;
        float stiffness = 0.0f;
        float inert = 0.0f;
        float radius = 0.0f;
        float length = 0.0f;
        VRC::Vec3 position{0.0f, 0.0f, 0.0f};
        VRC::Vec3 previousPosition{0.0f, 0.0f, 0.0f};
        VRC::Vec3 initLocalPosition{0.0f, 0.0f, 0.0f};
        VRC::Quat initLocalRotation;
        EntityRef followed;  // reads null once the transform's entity is gone
    };

    DynamicJoint();
    ~DynamicJoint() override;
    Component* clone() override;

    // Held until removed: a collider whose component or entity went away is
    // dropped at the next update, never touched.
    void addCollider(DynamicJointCollider* collider);
    void removeCollider(DynamicJointCollider* collider);
    const std::vector<VRC::SharePtr<DynamicJointCollider>>& getColliders() const { return m_colliders; }

    virtual void onStarted(const FrameContext& context);
    virtual void onPreUpdate(const FrameContext& context);
    virtual void onUpdate(const FrameContext& context);
    void onNotifyEnabled() override;
    void appendJoint(Transform* transform, int parentIndex, float& totalLength);

    const std::vector<Joint>& getJoints() const { return m_joints; }
    // Steps run by the last onUpdate.
    int lastStepCount() const { return m_lastSteps; }

    std::vector<VRC::SharePtr<DynamicJointCollider>> m_colliders;
    std::vector<Joint> m_joints;
    VRC::SharePtr<VRC::Value> m_damping;
    VRC::SharePtr<VRC::Value> m_elasticity;
    VRC::SharePtr<VRC::Value> m_stiffness;
    VRC::SharePtr<VRC::Value> m_inert;
    VRC::SharePtr<VRC::Value> m_radius;
    VRC::Vec3 m_force{0.0f, 0.0f, 0.0f};
    uint8_t m_updateRate = 60;
    VRC::Vec3 m_prevObjectPosition{0.0f, 0.0f, 0.0f};
    VRC::Vec3 m_initWorldScale{0.0f, 0.0f, 0.0f};
    float m_totalLength = 0.0f;
    double m_timeAccumulator = 0.0;
    bool m_started = false;
    bool m_localForce = false;

private:
    // Drops the points whose entity was removed, and every point below them.
    void dropRemovedPoints();
    int m_lastSteps = 0;
};

}  // namespace QuorEngine
