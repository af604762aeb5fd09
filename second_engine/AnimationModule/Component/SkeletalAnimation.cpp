#include "second_engine/AnimationModule/Component/SkeletalAnimation.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

namespace QuorEngine {

namespace {

constexpr float kFloatEpsilon = 1.1920929e-7f;

void decomposeLocal(const Entity* entity, VRC::Vec3& position, VRC::Quat& rotation,
                    VRC::Vec3& scale) {
    if (!entity) {
        position = VRC::Vec3(0.0f, 0.0f, 0.0f);
        rotation = VRC::Quat();
        scale = VRC::Vec3(1.0f, 1.0f, 1.0f);
        return;
    }
    entity->getTransform().getLocalMatrix().decomposition(&position, &scale, &rotation);
}

}  // namespace

bool isVec3Valid(const VRC::Vec3& v) {
    return v.x != kUnsetKeyValue && v.y != kUnsetKeyValue && v.z != kUnsetKeyValue;
}

bool isQuatValid(const VRC::Quat& q) {
    return q.w != kUnsetKeyValue && q.x != kUnsetKeyValue && q.y != kUnsetKeyValue &&
           q.z != kUnsetKeyValue;
}

VRC::Vec3 lerp3(const VRC::Vec3& a, const VRC::Vec3& b, float t) {
    return VRC::Vec3(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t, a.z + (b.z - a.z) * t);
}

std::string generateAnimName(const std::string& name, int startFrame, int endFrame) {
    char buffer[1024] = {};
    std::snprintf(buffer, sizeof(buffer), "%s_%d_%d", name.c_str(), startFrame, endFrame);
    return buffer;
}

// ---- key frames and animations ----

AnimationKeyFrame::AnimationKeyFrame(IAnimation* owner, float time, uint16_t boneCount)
    : m_owner(owner),
      m_time(time),
      m_positions(boneCount, VRC::Vec3(kUnsetKeyValue, kUnsetKeyValue, kUnsetKeyValue)),
      m_rotations(boneCount, VRC::Quat(kUnsetKeyValue, kUnsetKeyValue, kUnsetKeyValue, kUnsetKeyValue)),
      m_scales(boneCount, VRC::Vec3(kUnsetKeyValue, kUnsetKeyValue, kUnsetKeyValue)) {}

void AnimationKeyFrame::identity() {
    std::fill(m_positions.begin(), m_positions.end(), VRC::Vec3(0.0f, 0.0f, 0.0f));
    std::fill(m_rotations.begin(), m_rotations.end(), VRC::Quat());
    std::fill(m_scales.begin(), m_scales.end(), VRC::Vec3(1.0f, 1.0f, 1.0f));
}

FAnimation::~FAnimation() {
    for (AnimationKeyFrame* key : m_keyFrames) delete key;
}

AnimationKeyFrame* FAnimation::createAnimationKeyFrame(float time) {
    return new AnimationKeyFrame(this, time, m_boneCount);
}

AnimationKeyFrame* FAnimation::getAnimationKeyFrameByIndex(unsigned int index) {
    return index < m_keyFrames.size() ? m_keyFrames[index] : nullptr;
}

AnimationKeyFrame* FAnimation::getAnimationKeyFrameByTime(float time) {
    for (AnimationKeyFrame* key : m_keyFrames) {
        if (std::fabs(key->m_time - time) < kFloatEpsilon) return key;
    }
    m_keyFrames.push_back(createAnimationKeyFrame(time));
    return m_keyFrames.back();
}

unsigned int FAnimation::getAnimationKeyFrameIndex(float seconds) {
    const size_t count = m_keyFrames.size();
    if (count == 0) return 0;
    const float f = std::floor(static_cast<float>(m_fps) * seconds);
    for (size_t i = 0; i + 1 < count; ++i) {
        if (m_keyFrames[i]->m_time <= f && f < m_keyFrames[i + 1]->m_time)
            return static_cast<unsigned int>(i);
    }
    return static_cast<unsigned int>(count - 1);
}

void FAnimation::generateKeyFrames(FSkeleton* skeleton) {
    if (m_keyFrames.empty()) return;
    std::stable_sort(m_keyFrames.begin(), m_keyFrames.end(),
                     [](const AnimationKeyFrame* a, const AnimationKeyFrame* b) {
                         return a->m_time < b->m_time;
                     });
    AnimationKeyFrame* first = m_keyFrames.front();
    for (size_t b = 0; b < first->boneCount(); ++b) {
        // A bone the skeleton lacks (or whose entity is gone) starts at rest,
        // so no unset marker ever reaches a transform.
        const FBone* bone = skeleton && b < skeleton->getBoneCount() ? skeleton->getBone(b) : nullptr;
        VRC::Vec3 position, scale;
        VRC::Quat rotation;
        decomposeLocal(bone ? bone->getEntity() : nullptr, position, rotation, scale);
        if (!isVec3Valid(first->m_positions[b])) first->m_positions[b] = position;
        if (!isVec3Valid(first->m_scales[b])) first->m_scales[b] = scale;
        if (!isQuatValid(first->m_rotations[b])) first->m_rotations[b] = rotation;
    }
    for (size_t k = 1; k < m_keyFrames.size(); ++k) {
        AnimationKeyFrame* key = m_keyFrames[k];
        const AnimationKeyFrame* prev = m_keyFrames[k - 1];
        const size_t n = std::min(key->boneCount(), prev->boneCount());
        for (size_t b = 0; b < n; ++b) {
            if (!isVec3Valid(key->m_positions[b])) key->m_positions[b] = prev->m_positions[b];
            if (!isQuatValid(key->m_rotations[b])) key->m_rotations[b] = prev->m_rotations[b];
            if (!isVec3Valid(key->m_scales[b])) key->m_scales[b] = prev->m_scales[b];
        }
    }
}

// ---- skeletons ----

FSkeleton::FSkeleton(const std::string& name) : m_name(name) { m_bones.reserve(35); }

FSkeleton::~FSkeleton() {
    for (FBone* bone : m_bones) delete bone;
}

FBone* FSkeleton::createBone(Entity* entity, Entity* parentEntity) {
    auto* bone = new FBone();
    bone->m_id = m_nextBoneId++;
    FBone* parent = parentEntity ? getBone(parentEntity) : nullptr;
    bone->m_parentId = parent ? static_cast<int16_t>(parent->m_id) : int16_t(-1);
    bone->m_entity.reset(entity);
    bone->m_skeleton = this;
    m_bones.push_back(bone);
    if (!m_rootBone) m_rootBone = bone;
    return bone;
}

FBone* FSkeleton::getBone(Entity* entity) const {
    if (!entity) return nullptr;
    for (FBone* bone : m_bones) {
        if (bone->getEntity() == entity) return bone;
    }
    return nullptr;
}

int FSkeleton::getBoneIdByName(Entity* entity) const {
    const FBone* bone = getBone(entity);
    return bone ? bone->m_id : -1;
}

int FSkeleton::getBoneIdByName(const std::string& name) const {
    for (const FBone* bone : m_bones) {
        const Entity* entity = bone->getEntity();
        if (entity && name == entity->getName().c_str()) return bone->m_id;
    }
    return -1;
}

void generateFSkeleton(FSkeleton* skeleton, Entity* entity, Entity* parent) {
    if (!skeleton || !entity) return;
    skeleton->createBone(entity, parent);
    // A copy: nothing here changes the tree, but a child list is no place to
    // hold an iterator across calls.
    const std::vector<Transform*> children = entity->getTransform().getChildren();
    for (Transform* child : children) {
        if (child && child->getEntity()) generateFSkeleton(skeleton, child->getEntity(), entity);
    }
}

// ---- states ----

AnimationState::AnimationState(IAnimation* animation, bool loop, int startFrame, int endFrame)
    : m_animation(animation),
      m_frameCount(animation->getFrameCount()),
      m_startFrame(startFrame),
      m_endFrame(endFrame),
      m_currentIndex(static_cast<uint32_t>(startFrame)),
      m_loop(loop),
      // No frame rate: the state never starts (playAnimation refuses it), and
      // its duration is 0 rather than infinite.
      m_secondsPerFrame(animation->getFps() ? 1.0f / static_cast<float>(animation->getFps())
                                            : 0.0f) {}

void AnimationState::reset() {
    m_timePosition = 0.0f;
    m_currentIndex = static_cast<uint32_t>(m_startFrame);
    m_playing = true;
}

void AnimationState::update(unsigned long ticks) {
    if (!m_playing) return;
    m_timePosition += static_cast<float>(ticks) / static_cast<float>(kElpasedPrecision);
    const float duration = getDuration();
    if (m_timePosition > duration) {
        if (m_loop && duration > 0.0f) {
            m_timePosition = std::fmod(m_timePosition, duration);
        } else {
            m_timePosition = duration;
            m_playing = false;
        }
    }
    m_currentIndex =
        static_cast<uint32_t>(m_startFrame) + m_animation->getAnimationKeyFrameIndex(m_timePosition);
}

bool AnimationState::updateFrameTo(unsigned int frame) {
    int64_t target = std::max<int64_t>(frame, m_startFrame);
    target = std::min<int64_t>(target, m_endFrame);
    const int64_t current = m_currentIndex;
    if (target >= current) {
        const double seconds = static_cast<double>(m_secondsPerFrame) * static_cast<double>(target - current);
        update(static_cast<unsigned long>(seconds * kElpasedPrecision));
        return true;
    }
    // Backwards: the same step, taken back (an unsigned difference would jump
    // far ahead).
    m_timePosition = std::max(0.0f, m_timePosition - m_secondsPerFrame * static_cast<float>(current - target));
    m_currentIndex =
        static_cast<uint32_t>(m_startFrame) + m_animation->getAnimationKeyFrameIndex(m_timePosition);
    return true;
}

AnimationKeyFrame* AnimationState::getKeyFrameByIndex(unsigned int index) {
    if (index >= m_animation->getKeyFrameCount()) return nullptr;
    return m_animation->getAnimationKeyFrameByIndex(index);
}

unsigned int AnimationState::getNextFrameIndex() const {
    const int64_t next = std::min<int64_t>(int64_t(m_currentIndex) + 1, int64_t(m_endFrame) - 1);
    return static_cast<unsigned int>(std::max<int64_t>(next, 0));
}

unsigned int AnimationState::getPrevFrameIndex() const {
    const int64_t prev = std::max<int64_t>(int64_t(m_currentIndex) - 1, m_startFrame);
    return static_cast<unsigned int>(std::max<int64_t>(prev, 0));
}

void AnimationState::calcBonePose(const FBone* bone, unsigned int ticks, VRC::Vec3& position,
                                  VRC::Quat& rotation, VRC::Vec3& scale) {
    (void)ticks;
    if (!bone) return;
    AnimationKeyFrame* a = getKeyFrameByIndex(m_currentIndex);
    AnimationKeyFrame* b = getKeyFrameByIndex(getNextFrameIndex());
    if (!a || !b) return;
    const uint16_t id = bone->m_id;
    if (id >= a->boneCount() || id >= b->boneCount()) return;
    if (a == b) {
        position = a->m_positions[id];
        rotation = a->m_rotations[id];
        scale = a->m_scales[id];
        return;
    }
    const float fps = static_cast<float>(m_animation->getFps());
    if (fps <= 0.0f) return;
    const float t0 = a->m_time / fps;
    const float span = (b->m_time - a->m_time) / fps;
    // Two keys at one time: the later one holds (no division by zero).
    const float t = span > 0.0f ? std::min((m_timePosition - t0) / span, 1.0f) : 1.0f;
    position = lerp3(a->m_positions[id], b->m_positions[id], t);
    rotation = VRC::Quat::slerp(t, a->m_rotations[id], b->m_rotations[id], false);
    scale = lerp3(a->m_scales[id], b->m_scales[id], t);
}

// ---- blender ----

void SkeletonController::solver(SkeletonPose& pose) {
    if (!m_bone || m_bone->m_id >= pose.rotations.size()) return;
    pose.rotations[m_bone->m_id] = pose.rotations[m_bone->m_id] * m_rotation;
}

void AnimationBlender::setSkeleton(FSkeleton* skeleton) {
    m_skeleton = skeleton;
    m_boneMatrices.assign(skeleton ? skeleton->getBoneCount() : 0, VRC::Mat4::IDENTITY);
}

void AnimationBlender::blend(AnimationState* state, unsigned int durationMs, AnimationBlendMode mode) {
    if (!state) return;
    if (state == m_currentState && !m_targetState) return;
    if (!m_currentState) {
        m_currentState = state;
        update(1);
        return;
    }
    if (mode == ABM_CROSS_FADE) {
        if (m_targetState) m_targetState->setPlaying(false);
        m_targetState = state;
        m_transitionElapsed = 0;
        m_transitionDuration = durationMs;
    } else if (mode == ABM_SWITCH) {
        m_currentState->setPlaying(false);
        m_currentState = state;
        m_transitionDuration = durationMs;
        m_transitionElapsed = durationMs;
    }
}

void AnimationBlender::buildPose(SkeletonPose& pose) const {
    const size_t n = m_skeleton ? m_skeleton->getBoneCount() : 0;
    pose.resize(n);
    for (size_t i = 0; i < n; ++i) {
        const Entity* entity = m_skeleton->getBone(i)->getEntity();
        if (i == 0) {
            pose.positions[i] = VRC::Vec3(0.0f, 0.0f, 0.0f);
            pose.rotations[i] = VRC::Quat();
            pose.scales[i] = VRC::Vec3(1.0f, 1.0f, 1.0f);
        } else {
            decomposeLocal(entity, pose.positions[i], pose.rotations[i], pose.scales[i]);
        }
        pose.names[i] = entity ? entity->getName().c_str() : std::string();
    }
}

void AnimationBlender::crossFade(float weight, SkeletonPose& pose) const {
    for (size_t i = 0; i < pose.positions.size(); ++i) {
        const FBone* bone = m_skeleton->getBone(i);
        const bool inA = m_currentState->isBoneAffect(bone);
        const bool inB = m_targetState->isBoneAffect(bone);
        VRC::Vec3 pa = pose.positions[i], sa = pose.scales[i];
        VRC::Quat ra = pose.rotations[i];
        VRC::Vec3 pb = pa, sb = sa;
        VRC::Quat rb = ra;
        if (inA) m_currentState->calcBonePose(bone, 0, pa, ra, sa);
        if (inB) m_targetState->calcBonePose(bone, 0, pb, rb, sb);
        if (inA && inB) {
            pose.positions[i] = lerp3(pa, pb, weight);
            pose.rotations[i] = VRC::Quat::slerp(weight, ra, rb, false);
            pose.scales[i] = lerp3(sa, sb, weight);
        } else if (inA) {
            pose.positions[i] = pa;
            pose.rotations[i] = ra;
            pose.scales[i] = sa;
        } else if (inB) {
            pose.positions[i] = pb;
            pose.rotations[i] = rb;
            pose.scales[i] = sb;
        } else {
            decomposeLocal(bone->getEntity(), pose.positions[i], pose.rotations[i], pose.scales[i]);
        }
    }
}

void AnimationBlender::flush(const SkeletonPose& pose) const {
    // The root bone 0 is never moved by animation.
    for (size_t i = 1; i < pose.positions.size(); ++i) {
        Entity* entity = m_skeleton->getBone(i)->getEntity();
        if (!entity) continue;
        Transform& transform = entity->getTransform();
        transform.setPosition(pose.positions[i]);
        transform.setOrientation(pose.rotations[i]);
        transform.setScale(pose.scales[i]);
    }
}

void AnimationBlender::update(unsigned long ticks) {
    if (!m_currentState) return;
    SkeletonPose pose;
    buildPose(pose);
    m_currentState->update(ticks);
    if (m_targetState) {
        m_targetState->update(ticks);
        m_transitionElapsed = static_cast<uint32_t>(
            static_cast<double>(ticks) * 1000.0 / kElpasedPrecision + m_transitionElapsed);
        if (m_transitionElapsed > m_transitionDuration) {
            m_transitionElapsed = 0;
            if (m_currentState != m_targetState) m_currentState->setPlaying(false);
            m_currentState = m_targetState;
            m_targetState = nullptr;
        }
    } else if (!m_currentState->isPlaying()) {
        return;
    }
    if (m_mode == ABM_CROSS_FADE && m_targetState && m_transitionElapsed < m_transitionDuration) {
        crossFade(static_cast<float>(m_transitionElapsed) / static_cast<float>(m_transitionDuration), pose);
    } else {
        for (size_t i = 0; i < pose.positions.size(); ++i) {
            const FBone* bone = m_skeleton->getBone(i);
            if (m_currentState->isBoneAffect(bone))
                m_currentState->calcBonePose(bone, 0, pose.positions[i], pose.rotations[i], pose.scales[i]);
        }
    }
    flush(pose);
    m_currentState->finish();
    if (m_targetState) m_targetState->finish();
}

void AnimationBlender::resetBlendState(const std::string& stateName, AnimationBlendMode mode) {
    if (!m_currentState) return;
    if (!stateName.empty() && m_owner) {
        AnimationState* state = m_owner->getAnimationState(stateName);
        if (state && state != m_currentState) {
            blend(state, kCrossFadeTime, mode);
            return;
        }
    }
    m_currentState->reset();
    update(1);
}

void AnimationBlender::calcSkeletonControllers(unsigned int ticks, SkeletonPose& pose) {
    for (SkeletonController* controller : m_controllers) {
        if (!controller) continue;
        controller->update(ticks);
        controller->solver(pose);
    }
}

void AnimationBlender::calcSkeletonObjectSpacePose(SkeletonPose& pose) {
    if (!m_currentState || !m_currentState->getAnimation()->haveScale() || !m_skeleton) return;
    const size_t n = std::min(pose.positions.size(), m_skeleton->getBoneCount());
    for (size_t i = 0; i < n; ++i) {
        const int parent = m_skeleton->getBone(i)->m_parentId;
        if (parent < 0 || static_cast<size_t>(parent) >= i) {
            if (parent < 0) {
                pose.positions[i] = VRC::Vec3(0.0f, 0.0f, 0.0f);
                pose.scales[i] = VRC::Vec3(1.0f, 1.0f, 1.0f);
                pose.rotations[i] = VRC::Quat();
            }
            continue;
        }
        VRC::Mat4 parentMatrix, local;
        parentMatrix.makeTransform(pose.positions[parent], pose.scales[parent], pose.rotations[parent]);
        local.makeTransform(pose.positions[i], pose.scales[i], pose.rotations[i]);
        (parentMatrix * local).decomposition(&pose.positions[i], &pose.scales[i], &pose.rotations[i]);
    }
}

// ---- the animation system ----

FAnimationSystem::FAnimationSystem() : m_blender(std::make_unique<AnimationBlender>()) {
    m_blender->m_owner = this;
}

FAnimationSystem::~FAnimationSystem() = default;

void FAnimationSystem::addAnimation(IAnimation* animation) {
    if (!animation) return;
    const std::string name = animation->getName();
    m_animations[name].reset(animation);
}

IAnimation* FAnimationSystem::getAnimation(const std::string& name) const {
    auto it = m_animations.find(name);
    return it == m_animations.end() ? nullptr : it->second.get();
}

AnimationState* FAnimationSystem::getAnimationState(const std::string& stateName) const {
    auto it = m_states.find(stateName);
    return it == m_states.end() ? nullptr : it->second.get();
}

AnimationState* FAnimationSystem::createAnimationState(const std::string& stateName,
                                                       IAnimation* animation, bool loop,
                                                       unsigned int start, unsigned int end) {
    if (AnimationState* existing = getAnimationState(stateName)) return existing;
    if (!animation) return nullptr;
    auto state = std::make_unique<AnimationState>(animation, loop, static_cast<int>(start),
                                                  static_cast<int>(end));
    AnimationState* raw = state.get();
    m_states[stateName] = std::move(state);
    return raw;
}

float FAnimationSystem::playAnimation(const std::string& name, bool loop, int startFrame,
                                      int endFrame, std::string* stateNameOut) {
    IAnimation* animation = getAnimation(name);
    if (!animation) return -1.0f;
    const int start = startFrame == -1 ? 0 : startFrame;
    int end = endFrame;
    std::string stateName;
    if (endFrame == -1) {
        end = static_cast<int>(animation->getKeyFrameCount());
        stateName = name;
    } else if (startFrame == -1) {
        stateName = name;
    } else {
        stateName = generateAnimName(name, start, end);
    }
    AnimationState* state = createAnimationState(stateName, animation, loop,
                                                 static_cast<unsigned int>(start),
                                                 static_cast<unsigned int>(end));
    if (!state || state->m_frameCount == 0 || animation->getFps() == 0) return -1.0f;
    state->setLoop(loop);
    state->reset();
    m_blender->blend(state, kCrossFadeTime, m_blender->m_mode);
    if (stateNameOut) *stateNameOut = stateName;
    return state->getDurationMs();
}

float FAnimationSystem::getAnimationDuration(const std::string& name) const {
    const IAnimation* animation = getAnimation(name);
    if (!animation) return -1.0f;
    if (animation->getFps() == 0) return 0.0f;
    return (1.0f / static_cast<float>(animation->getFps())) *
           static_cast<float>(animation->getFrameCount()) * 1000.0f;
}

bool FAnimationSystem::updateAnimationTo(unsigned int frame) {
    AnimationState* state = m_blender->getCurrentState();
    return state ? state->updateFrameTo(frame) : false;
}

unsigned int FAnimationSystem::getFrameIndexCount(const std::string& name) const {
    if (name.empty()) {
        const AnimationState* state = m_blender->getCurrentState();
        return state ? static_cast<unsigned int>(state->m_endFrame - state->m_startFrame) : 0u;
    }
    const IAnimation* animation = getAnimation(name);
    return animation ? animation->getFrameCount() : 0u;
}

void FAnimationSystem::addAnimationEventFunction(const std::string& name, float timeMs,
                                                 std::function<void(void*)> callback,
                                                 void* userData) {
    AnimationEvent event;
    event.name = name;
    event.time = timeMs;
    event.callback = std::move(callback);
    event.userData = userData;
    event.serial = m_nextSerial++;
    m_events.push_back(std::move(event));
}

void FAnimationSystem::delAnimationEventFunction(const std::string& name, float timeMs) {
    for (auto it = m_events.begin(); it != m_events.end(); ++it) {
        if (it->name == name && it->time == timeMs) {
            m_events.erase(it);
            return;
        }
    }
}

bool FAnimationSystem::eventAlive(uint64_t serial) const {
    for (const AnimationEvent& event : m_events) {
        if (event.serial == serial) return true;
    }
    return false;
}

void FAnimationSystem::update(unsigned long ticks) {
    // A state that was not playing before this frame (a non-looping one held
    // at its end) delivers nothing: its window would repeat every frame.
    AnimationState* before[2] = {m_blender->getCurrentState(), m_blender->getTargetState()};
    bool playing[2] = {before[0] && before[0]->isPlaying(), before[1] && before[1]->isPlaying()};
    m_blender->update(ticks);
    auto wasPlaying = [&](AnimationState* state) {
        return (state == before[0] && playing[0]) || (state == before[1] && playing[1]);
    };
    AnimationState* current = m_blender->getCurrentState();
    AnimationState* target = m_blender->getTargetState();
    if (current && wasPlaying(current)) deliverEvents(current, ticks);
    if (target && target != current && wasPlaying(target)) deliverEvents(target, ticks);
}

void FAnimationSystem::deliverEvents(AnimationState* state, unsigned long ticks) {
    if (m_events.empty()) return;
    const std::string name = state->getAnimation()->getName();
    const float d = state->getDurationMs();
    if (!(d > 0.0f)) return;
    const float t = state->getTimePosition() * 1000.0f;
    const float f = std::fmod(t, d);
    const float g = std::fmod(t + static_cast<float>(ticks) * 1000.0f / kElpasedPrecision, d);
    // A snapshot: callbacks may add events (they wait for the next frame) or
    // delete them (a deleted one is skipped from then on).
    const std::vector<AnimationEvent> snapshot = m_events;
    for (const AnimationEvent& event : snapshot) {
        if (event.name != name) continue;
        const float h = event.time;
        bool hit = false;
        if (f < g) {
            hit = f <= h && h <= g;
        } else if (f == g) {
            hit = h == g;
        } else {
            hit = (f - d <= h && h <= g) || (f <= h && h <= d + g);
        }
        if (!hit || !event.callback) continue;
        if (!eventAlive(event.serial)) continue;
        event.callback(event.userData);
    }
}

}  // namespace QuorEngine
