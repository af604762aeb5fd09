#pragma once
// The animation component, its channels and the scene's animation system.
//
// Design rules: an AnimComponent owns an actor channel (bone animation over
// the entity's subtree through its own FAnimationSystem, always cross-fading)
// and a material channel (material animations on the entity's material).
// AnimationSystem lists dynamic joints, animation components, IK components
// and colliders by exact class, runs them each frame in a fixed order
// (joint and IK pre-updates, animation, springs, IK last) and draws colliders
// that asked for it.  The by-entity-id operations tolerate unknown ids and
// entities without the component.  Frame thread only.

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"
#include "second_engine/Component.h"
#include "second_engine/System.h"
#include "second_engine/WalkList.h"

namespace VRC {
class Material;
class Mat4;
}  // namespace VRC

namespace QuorEngine {

class MAnimation;
class DynamicJoint;
class DynamicJointCollider;
class FABRIK;

class AnimationChannel {
public:
    virtual ~AnimationChannel() = default;
    virtual void init() = 0;
    virtual void update(double seconds) = 0;
};

class ActorAnimationChannel : public AnimationChannel {
public:
    ActorAnimationChannel();
    ~ActorAnimationChannel() override;

    void init() override {}
    void update(double seconds) override;

    void addAnimationName(const std::string& name);
    float playAnimation(const std::string& name, bool loop, int startFrame, int endFrame,
                        std::string* stateNameOut);
    float getAnimationDuration(const std::string& name) const;
    bool isAnimationPlaying(const std::string& stateName) const;
    void pauseAnimation() { m_playing = false; }
    void resumeAnimation() { m_playing = true; }
    void resetAnimationState(const std::string& stateName, AnimationBlendMode mode);
    // Takes ownership (destroying a previous master) and hands it to the system.
    void setSkeletonMaster(FSkeleton* skeleton);
    FSkeleton* getSkeletonMaster() const { return m_skeletonMaster.get(); }
    // The first bone matrix, or null without bones.
    const VRC::Mat4* getSkeletonPosePtr() const;
    bool updateAnimationTo(unsigned int frame);
    unsigned int getFrameIndexCount(const std::string& name) const;
    void addAnimationEventFunction(const std::string& name, float timeMs, std::function<void(void*)> callback,
                                   void* userData);
    void delAnimationEventFunction(const std::string& name, float timeMs);

    FAnimationSystem* getAnimationSystem() const { return m_animationSystem.get(); }
    const std::vector<std::string>& getAnimationNames() const { return m_animationNames; }
    bool isPlaying() const { return m_playing; }

    std::string m_idleAnimationName;
    bool m_playing = true;
    std::unique_ptr<FSkeleton> m_skeletonMaster;
    std::unique_ptr<FAnimationSystem> m_animationSystem;
    std::vector<std::string> m_animationNames;
};

class MaterialAnimationChannel : public AnimationChannel {
public:
    MaterialAnimationChannel();
    ~MaterialAnimationChannel() override;

    void init() override {}
    void update(double seconds) override;

    // A new empty animation stored under the name (replacing one stored before).
    MAnimation* createMaterialAnimation(const std::string& name, float duration);
    MAnimation* getMaterialAnimation(const std::string& name) const;
    void addMaterialForAnimation(const std::string& name, VRC::Material* material);
    // The duration, after one 0.01 s update of the whole channel; -1 for an unknown name.
    float play(const std::string& name, bool loop);
    bool isPlaying(const std::string& name) const;
    void pause(const std::string& name);
    void resume(const std::string& name);
    void stop(const std::string& name);
    void pauseAll();
    void resumeAll();
    void stopAll();

    std::string m_name;
    std::map<std::string, std::unique_ptr<MAnimation>> m_animations;
};

class AnimComponent : public Component {
    QUOR_CLASS_NAMES("AnimComponent", "Component")
public:
    AnimComponent();
    ~AnimComponent() override;
    Component* clone() override;

    template <class T>
    T* getAnimationChannel() const;

    void onStarted(const FrameContext& context);
    // Built on first use from the entity downwards.
    FSkeleton* getSkeletonMaster();

    // Actor, material, and an unused third slot.
    std::array<std::unique_ptr<AnimationChannel>, 3> m_channels;
    bool m_started = false;
};

template <>
inline ActorAnimationChannel* AnimComponent::getAnimationChannel<ActorAnimationChannel>() const {
    return static_cast<ActorAnimationChannel*>(m_channels[0].get());
}

template <>
inline MaterialAnimationChannel* AnimComponent::getAnimationChannel<MaterialAnimationChannel>() const {
    return static_cast<MaterialAnimationChannel*>(m_channels[1].get());
}

class AnimationSystem : public RenderSystem {
    QUOR_CLASS_NAMES("AnimationSystem", "RenderSystem")
public:
    void onUpdate(unsigned int layer, double deltaTime) override;
    void onRender(unsigned int layer, const RenderContext& context) override;
    void onNotifyComponentAdded(Component* component) override;
    void onNotifyComponentRemoved(Component* component) override;

    // By entity id; see each operation's answer for a missing entity or component.
    float playActorAnimation(unsigned long id, const std::string& name, bool loop, int startFrame, int endFrame,
                             std::string* stateNameOut);
    float getActionAnimationDuration(unsigned long id, const std::string& name);
    bool isActorAnimationPlaying(unsigned long id, const std::string& stateName);
    void setIdleActorAnimation(unsigned long id, const std::string& name);
    void pauseActorAnimation(unsigned long id);
    void resumeActorAnimation(unsigned long id);
    void stopActorAnimation(unsigned long id);
    void resetActorAnimation(unsigned long id, const std::string& stateName, AnimationBlendMode mode);
    bool updateActorAnimationTo(unsigned long id, unsigned int frame);
    unsigned int getActorAnimationFrameIndexCount(unsigned long id, const std::string& name);
    void addActorAnimationEventFunction(unsigned long id, const std::string& name, float timeMs,
                                        std::function<void(void*)> callback, void* userData);
    void delActorAnimationEventFunction(unsigned long id, const std::string& name, float timeMs);
    const VRC::Mat4* getActorSkeletonPosePtr(unsigned long id);
    void addMaterialAnimationMaterial(unsigned long id, const std::string& name, VRC::Material* material);
    float playMaterialAnimation(unsigned long id, const std::string& name, bool loop);
    bool isMaterialAnimationPlaying(unsigned long id, const std::string& name);
    void pauseMaterialAnimation(unsigned long id, const std::string& name);
    void resumeMaterialAnimation(unsigned long id, const std::string& name);
    void stopMaterialAnimation(unsigned long id, const std::string& name);
    void pauseAllMaterialAnimation(unsigned long id);
    void resumeAllMaterialAnimation(unsigned long id);
    void stopAllMaterialAnimation(unsigned long id);

    size_t jointCount() const { return m_dynamicJoints.size(); }
    size_t animComponentCount() const { return m_animComponents.size(); }
    size_t ikCount() const { return m_iks.size(); }
    size_t colliderCount() const { return m_colliders.size(); }

private:
    AnimComponent* findComponent(unsigned long id) const;
    ActorAnimationChannel* actorChannel(unsigned long id) const;
    MaterialAnimationChannel* materialChannel(unsigned long id) const;

    WalkList<DynamicJoint> m_dynamicJoints;
    WalkList<AnimComponent> m_animComponents;
    WalkList<FABRIK> m_iks;
    WalkList<DynamicJointCollider> m_colliders;
};

}  // namespace QuorEngine
