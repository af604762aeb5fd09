#include "second_engine/AnimationModule/Component/AnimComponent.h"

#include "render_core/core/SharePtr.h"
#include "second_engine/AnimationModule/Component/DynamicJoint.h"
#include "second_engine/AnimationModule/Component/IKComponents.h"
#include "second_engine/AnimationModule/Component/MaterialAnimation.h"
#include "second_engine/Entity.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/QuorRegistry.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

// ---- actor channel ----

ActorAnimationChannel::ActorAnimationChannel() : m_animationSystem(std::make_unique<FAnimationSystem>()) {
    m_animationSystem->getBlender()->m_mode = ABM_CROSS_FADE;
}

// The animation system goes first: its blender points at the skeleton.
ActorAnimationChannel::~ActorAnimationChannel() { m_animationSystem.reset(); }

void ActorAnimationChannel::update(double seconds) {
    // A negative (or NaN) frame time would wrap to an enormous tick count.
    if (!m_animationSystem || !m_playing || !(seconds >= 0.0)) return;
    m_animationSystem->update(static_cast<unsigned long>(seconds * kElpasedPrecision));
}

void ActorAnimationChannel::addAnimationName(const std::string& name) {
    for (const std::string& known : m_animationNames) {
        if (known == name) return;
    }
    m_animationNames.push_back(name);
}

float ActorAnimationChannel::playAnimation(const std::string& name, bool loop, int startFrame, int endFrame,
                                           std::string* stateNameOut) {
    return m_animationSystem->playAnimation(name, loop, startFrame, endFrame, stateNameOut);
}

float ActorAnimationChannel::getAnimationDuration(const std::string& name) const {
    return m_animationSystem->getAnimationDuration(name);
}

bool ActorAnimationChannel::isAnimationPlaying(const std::string& stateName) const {
    const AnimationState* state = m_animationSystem->getAnimationState(stateName);
    return state && state->isPlaying();
}

void ActorAnimationChannel::resetAnimationState(const std::string& stateName, AnimationBlendMode mode) {
    m_animationSystem->getBlender()->resetBlendState(stateName, mode);
}

void ActorAnimationChannel::setSkeletonMaster(FSkeleton* skeleton) {
    if (skeleton == m_skeletonMaster.get()) return;
    m_animationSystem->setSkeleton(skeleton);
    m_skeletonMaster.reset(skeleton);
}

const VRC::Mat4* ActorAnimationChannel::getSkeletonPosePtr() const {
    const std::vector<VRC::Mat4>& matrices = m_animationSystem->getBlender()->m_boneMatrices;
    return matrices.empty() ? nullptr : matrices.data();
}

bool ActorAnimationChannel::updateAnimationTo(unsigned int frame) { return m_animationSystem->updateAnimationTo(frame); }

unsigned int ActorAnimationChannel::getFrameIndexCount(const std::string& name) const {
    return m_animationSystem->getFrameIndexCount(name);
}

void ActorAnimationChannel::addAnimationEventFunction(const std::string& name, float timeMs,
                                                      std::function<void(void*)> callback, void* userData) {
    m_animationSystem->addAnimationEventFunction(name, timeMs, std::move(callback), userData);
}

void ActorAnimationChannel::delAnimationEventFunction(const std::string& name, float timeMs) {
    m_animationSystem->delAnimationEventFunction(name, timeMs);
}

// ---- material channel ----

MaterialAnimationChannel::MaterialAnimationChannel() = default;

MaterialAnimationChannel::~MaterialAnimationChannel() = default;

void MaterialAnimationChannel::update(double seconds) {
    for (auto& entry : m_animations) entry.second->frameMove(static_cast<float>(seconds));
}

MAnimation* MaterialAnimationChannel::createMaterialAnimation(const std::string& name, float duration) {
    auto& slot = m_animations[name];
    slot = std::make_unique<MAnimation>(name, duration);
    return slot.get();
}

MAnimation* MaterialAnimationChannel::getMaterialAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second.get();
}

void MaterialAnimationChannel::addMaterialForAnimation(const std::string& name, VRC::Material* material) {
    if (MAnimation* animation = getMaterialAnimation(name)) animation->addMaterial(material);
}

float MaterialAnimationChannel::play(const std::string& name, bool loop) {
    MAnimation* animation = getMaterialAnimation(name);
    if (!animation) return -1.0f;
    animation->reset();
    animation->setLoop(loop);
    update(0.01);
    return animation->getDuration();
}

bool MaterialAnimationChannel::isPlaying(const std::string& name) const {
    const MAnimation* animation = getMaterialAnimation(name);
    return animation && animation->isPlaying();
}

void MaterialAnimationChannel::pause(const std::string& name) {
    if (MAnimation* animation = getMaterialAnimation(name)) animation->setPlaying(false);
}

void MaterialAnimationChannel::resume(const std::string& name) {
    if (MAnimation* animation = getMaterialAnimation(name)) animation->setPlaying(true);
}

void MaterialAnimationChannel::stop(const std::string& name) {
    if (MAnimation* animation = getMaterialAnimation(name)) {
        animation->reset();
        animation->setPlaying(false);
    }
}

void MaterialAnimationChannel::pauseAll() {
    for (auto& entry : m_animations) entry.second->setPlaying(false);
}

void MaterialAnimationChannel::resumeAll() {
    for (auto& entry : m_animations) entry.second->setPlaying(true);
}

void MaterialAnimationChannel::stopAll() {
    for (auto& entry : m_animations) {
        entry.second->reset();
        entry.second->setPlaying(false);
    }
}

// ---- component ----

AnimComponent::AnimComponent() {
    m_channels[0] = std::make_unique<ActorAnimationChannel>();
    m_channels[1] = std::make_unique<MaterialAnimationChannel>();
}

AnimComponent::~AnimComponent() = default;

Component* AnimComponent::clone() { return QuorRegistry::create<AnimComponent>(); }

void AnimComponent::onStarted(const FrameContext& context) {
    (void)context;
    MaterialAnimationChannel* channel = getAnimationChannel<MaterialAnimationChannel>();
    if (!channel || !m_entity) return;
    auto* material = m_entity->getComponent<MaterialComponent>();
    if (!material) return;
    for (auto& entry : channel->m_animations) channel->addMaterialForAnimation(entry.first, material->getMaterial());
}

FSkeleton* AnimComponent::getSkeletonMaster() {
    ActorAnimationChannel* channel = getAnimationChannel<ActorAnimationChannel>();
    if (!channel || !m_entity) return nullptr;
    if (!channel->getSkeletonMaster()) {
        auto* skeleton = new FSkeleton(m_entity->getName().c_str());
        generateFSkeleton(skeleton, m_entity, nullptr);
        channel->setSkeletonMaster(skeleton);
    }
    return channel->getSkeletonMaster();
}

// ---- the system ----

namespace {

template <class T, class Call>
void eachActive(WalkList<T>& list, unsigned int layer, Call call) {
    list.forEach([&](T* component) {
        if (!component->isActiveOn(layer)) return;
        // Kept alive across the call: a callback may remove it.
        VRC::SharePtr<Component> keep(component);
        call(component);
    });
}

template <class T>
void startOnce(T* component, const FrameContext& context) {
    if (component->m_started) return;
    component->onStarted(context);
    component->m_started = true;
}

}  // namespace

void AnimationSystem::onUpdate(unsigned int layer, double deltaTime) {
    const FrameContext context{deltaTime, m_scene};
    eachActive(m_dynamicJoints, layer, [&](DynamicJoint* joint) {
        startOnce(joint, context);
        joint->onPreUpdate(context);
    });
    eachActive(m_iks, layer, [&](FABRIK* ik) {
        startOnce(ik, context);
        ik->onPreUpdate(context);
    });
    eachActive(m_animComponents, layer, [&](AnimComponent* component) {
        startOnce(component, context);
        for (const auto& channel : component->m_channels) {
            if (channel) channel->update(deltaTime);
        }
    });
    eachActive(m_dynamicJoints, layer, [&](DynamicJoint* joint) { joint->onUpdate(context); });
    eachActive(m_iks, layer, [&](FABRIK* ik) { ik->onUpdate(context); });
}

void AnimationSystem::onRender(unsigned int layer, const RenderContext& context) {
    eachActive(m_colliders, layer, [&](DynamicJointCollider* collider) {
        if (collider->isRenderEnable()) collider->getRenderer()->render(context);
    });
}

void AnimationSystem::onNotifyComponentAdded(Component* component) {
    if (!component) return;
    const VRC::Name& type = component->getClassType();
    if (type == DynamicJoint::classTypeStatic())
        m_dynamicJoints.add(static_cast<DynamicJoint*>(component));
    else if (type == AnimComponent::classTypeStatic())
        m_animComponents.add(static_cast<AnimComponent*>(component));
    else if (type == FABRIK::classTypeStatic())
        m_iks.add(static_cast<FABRIK*>(component));
    else if (type == DynamicJointCollider::classTypeStatic())
        m_colliders.add(static_cast<DynamicJointCollider*>(component));
}

void AnimationSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    const VRC::Name& type = component->getClassType();
    if (type == DynamicJoint::classTypeStatic())
        m_dynamicJoints.remove(static_cast<DynamicJoint*>(component));
    else if (type == AnimComponent::classTypeStatic())
        m_animComponents.remove(static_cast<AnimComponent*>(component));
    else if (type == FABRIK::classTypeStatic())
        m_iks.remove(static_cast<FABRIK*>(component));
    else if (type == DynamicJointCollider::classTypeStatic())
        m_colliders.remove(static_cast<DynamicJointCollider*>(component));
}

AnimComponent* AnimationSystem::findComponent(unsigned long id) const {
    Entity* entity = m_scene ? m_scene->findEntityBy(id) : nullptr;
    return entity ? entity->getComponent<AnimComponent>() : nullptr;
}

ActorAnimationChannel* AnimationSystem::actorChannel(unsigned long id) const {
    AnimComponent* component = findComponent(id);
    return component ? component->getAnimationChannel<ActorAnimationChannel>() : nullptr;
}

MaterialAnimationChannel* AnimationSystem::materialChannel(unsigned long id) const {
    AnimComponent* component = findComponent(id);
    return component ? component->getAnimationChannel<MaterialAnimationChannel>() : nullptr;
}

float AnimationSystem::playActorAnimation(unsigned long id, const std::string& name, bool loop, int startFrame,
                                          int endFrame, std::string* stateNameOut) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel ? channel->playAnimation(name, loop, startFrame, endFrame, stateNameOut) : -1.0f;
}

float AnimationSystem::getActionAnimationDuration(unsigned long id, const std::string& name) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel ? channel->getAnimationDuration(name) : -1.0f;
}

bool AnimationSystem::isActorAnimationPlaying(unsigned long id, const std::string& stateName) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel && channel->isAnimationPlaying(stateName);
}

void AnimationSystem::setIdleActorAnimation(unsigned long id, const std::string& name) {
    if (ActorAnimationChannel* channel = actorChannel(id)) channel->m_idleAnimationName = name;
}

void AnimationSystem::pauseActorAnimation(unsigned long id) {
    if (ActorAnimationChannel* channel = actorChannel(id)) channel->pauseAnimation();
}

void AnimationSystem::resumeActorAnimation(unsigned long id) {
    if (ActorAnimationChannel* channel = actorChannel(id)) channel->resumeAnimation();
}

void AnimationSystem::stopActorAnimation(unsigned long id) {
    if (ActorAnimationChannel* channel = actorChannel(id))
        channel->playAnimation(channel->m_idleAnimationName, true, -1, -1, nullptr);
}

void AnimationSystem::resetActorAnimation(unsigned long id, const std::string& stateName, AnimationBlendMode mode) {
    if (ActorAnimationChannel* channel = actorChannel(id)) channel->resetAnimationState(stateName, mode);
}

bool AnimationSystem::updateActorAnimationTo(unsigned long id, unsigned int frame) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel ? channel->updateAnimationTo(frame) : false;
}

unsigned int AnimationSystem::getActorAnimationFrameIndexCount(unsigned long id, const std::string& name) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel ? channel->getFrameIndexCount(name) : 0u;
}

void AnimationSystem::addActorAnimationEventFunction(unsigned long id, const std::string& name, float timeMs,
                                                     std::function<void(void*)> callback, void* userData) {
    if (ActorAnimationChannel* channel = actorChannel(id))
        channel->addAnimationEventFunction(name, timeMs, std::move(callback), userData);
}

void AnimationSystem::delActorAnimationEventFunction(unsigned long id, const std::string& name, float timeMs) {
    if (ActorAnimationChannel* channel = actorChannel(id)) channel->delAnimationEventFunction(name, timeMs);
}

const VRC::Mat4* AnimationSystem::getActorSkeletonPosePtr(unsigned long id) {
    ActorAnimationChannel* channel = actorChannel(id);
    return channel ? channel->getSkeletonPosePtr() : nullptr;
}

void AnimationSystem::addMaterialAnimationMaterial(unsigned long id, const std::string& name,
                                                   VRC::Material* material) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->addMaterialForAnimation(name, material);
}

float AnimationSystem::playMaterialAnimation(unsigned long id, const std::string& name, bool loop) {
    MaterialAnimationChannel* channel = materialChannel(id);
    return channel ? channel->play(name, loop) : -1.0f;
}

bool AnimationSystem::isMaterialAnimationPlaying(unsigned long id, const std::string& name) {
    MaterialAnimationChannel* channel = materialChannel(id);
    return channel && channel->isPlaying(name);
}

void AnimationSystem::pauseMaterialAnimation(unsigned long id, const std::string& name) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->pause(name);
}

void AnimationSystem::resumeMaterialAnimation(unsigned long id, const std::string& name) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->resume(name);
}

void AnimationSystem::stopMaterialAnimation(unsigned long id, const std::string& name) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->stop(name);
}

void AnimationSystem::pauseAllMaterialAnimation(unsigned long id) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->pauseAll();
}

void AnimationSystem::resumeAllMaterialAnimation(unsigned long id) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->resumeAll();
}

void AnimationSystem::stopAllMaterialAnimation(unsigned long id) {
    if (MaterialAnimationChannel* channel = materialChannel(id)) channel->stopAll();
}

}  // namespace QuorEngine
