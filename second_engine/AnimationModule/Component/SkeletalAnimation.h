#pragma once
// Key-framed bone animation over a tree of entities.
//
// Design rules: time enters as ticks of 100 ns; states keep seconds, blends
// and events milliseconds.  An FAnimationSystem owns its animations, states
// and blender; skeletons and bones only point at entities (through EntityRef,
// so a removed bone entity is skipped, never touched).  Data from archives
// cannot break the clock: an animation without frames or without a frame
// rate never starts, and a key-frame index past the list writes nothing.
// Frame thread only.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "render_core/core/Mat4.h"
#include "render_core/core/Quat.h"
#include "render_core/core/Vec3.h"
#include "second_engine/Entity.h"

namespace QuorEngine {

constexpr uint32_t kElpasedPrecision = 10000000;  // ticks per second
constexpr uint32_t kCrossFadeTime = 200;          // milliseconds of a transition
// A key-frame value component that no key supplied.
constexpr float kUnsetKeyValue = 3.4028235e38f;

enum AnimationBlendMode { ABM_SWITCH = 0, ABM_CROSS_FADE = 1 };

bool isVec3Valid(const VRC::Vec3& v);
bool isQuatValid(const VRC::Quat& q);
// a + (b - a) * t per component, t unclamped.
VRC::Vec3 lerp3(const VRC::Vec3& a, const VRC::Vec3& b, float t);

// "%s_%d_%d": the name of a state that plays part of an animation.
std::string generateAnimName(const std::string& name, int startFrame, int endFrame);

class FSkeleton;
class AnimationKeyFrame;

class IAnimation {
public:
    virtual ~IAnimation() = default;
    virtual void updateInternal() = 0;
    virtual std::string getName() const = 0;
    virtual uint32_t getFps() const = 0;
    virtual uint32_t getFrameCount() const = 0;
    virtual size_t getKeyFrameCount() const = 0;
    // The caller keeps the index below the key-frame count.
    virtual AnimationKeyFrame* getAnimationKeyFrameByIndex(unsigned int index) = 0;
    // The key frame at that time (in frames), appended when absent.
    virtual AnimationKeyFrame* getAnimationKeyFrameByTime(float time) = 0;
    // The key frame in force at that time; the last index before the first key.
    virtual unsigned int getAnimationKeyFrameIndex(float seconds) = 0;
    virtual bool haveScale() const = 0;
};

class AnimationKeyFrame {
public:
    AnimationKeyFrame(IAnimation* owner, float time, uint16_t boneCount);

    // Position (0,0,0), identity rotation and scale (1,1,1) for every bone.
    void identity();
    void setKeyFramePosition(uint16_t bone, const VRC::Vec3& v) { m_positions[bone] = v; }
    void setKeyFrameRotation(uint16_t bone, const VRC::Quat& q) { m_rotations[bone] = q; }
    void setKeyFrameScale(uint16_t bone, const VRC::Vec3& v) { m_scales[bone] = v; }
    VRC::Vec3& getKeyFramePosition(uint16_t bone) { return m_positions[bone]; }
    VRC::Quat& getKeyFrameRotation(uint16_t bone) { return m_rotations[bone]; }
    VRC::Vec3& getKeyFrameScale(uint16_t bone) { return m_scales[bone]; }
    size_t boneCount() const { return m_positions.size(); }
    float getTime() const { return m_time; }

    IAnimation* m_owner;
    float m_time;  // in frames
    std::vector<VRC::Vec3> m_positions;
    std::vector<VRC::Quat> m_rotations;
    std::vector<VRC::Vec3> m_scales;
};

class FAnimation : public IAnimation {
public:
    explicit FAnimation(const std::string& name) : m_name(name) {}
    ~FAnimation() override;

    AnimationKeyFrame* createAnimationKeyFrame(float time);

    void updateInternal() override {}
    std::string getName() const override { return m_name; }
    uint32_t getFps() const override { return m_fps; }
    uint32_t getFrameCount() const override { return m_frameCount; }
    size_t getKeyFrameCount() const override { return m_keyFrames.size(); }
    AnimationKeyFrame* getAnimationKeyFrameByIndex(unsigned int index) override;
    AnimationKeyFrame* getAnimationKeyFrameByTime(float time) override;
    unsigned int getAnimationKeyFrameIndex(float seconds) override;
    bool haveScale() const override { return m_hasScale; }

    // Sorts the keys and fills every unset value: the first key from the
    // bones' current local matrices, later keys from the key before.
    void generateKeyFrames(FSkeleton* skeleton);

    std::string m_name;
    std::string m_skeletonName;
    uint16_t m_boneCount = 0;
    uint32_t m_fps = 0;
    uint32_t m_frameCount = 0;
    bool m_hasScale = true;
    std::vector<AnimationKeyFrame*> m_keyFrames;  // owned
};

class FBone {
public:
    uint16_t m_id = 0;
    int16_t m_parentId = -1;
    EntityRef m_entity;
    FSkeleton* m_skeleton = nullptr;
    bool m_animated = false;

    // The bone's entity, or null once it was removed.
    Entity* getEntity() const { return m_entity.get(); }
};

class FSkeleton {
public:
    explicit FSkeleton(const std::string& name);
    ~FSkeleton();
    FSkeleton(const FSkeleton&) = delete;
    FSkeleton& operator=(const FSkeleton&) = delete;

    // A new bone for the entity; its parent is the bone of parentEntity, or
    // none (-1) when parentEntity is no bone of this skeleton.
    FBone* createBone(Entity* entity, Entity* parentEntity);
    FBone* getBone(Entity* entity) const;
    FBone* getBone(unsigned short id) const { return m_bones[id]; }
    size_t getBoneCount() const { return m_bones.size(); }
    int getBoneIdByName(Entity* entity) const;
    int getBoneIdByName(const std::string& name) const;
    FBone* getRootBone() const { return m_rootBone; }

    std::string m_name;
    FBone* m_rootBone = nullptr;
    std::vector<FBone*> m_bones;  // owned
    uint16_t m_nextBoneId = 0;
};

// Bones for the entity and its transform subtree, depth first.
void generateFSkeleton(FSkeleton* skeleton, Entity* entity, Entity* parent);

struct SkeletonPose {
    std::vector<VRC::Vec3> positions;
    std::vector<VRC::Quat> rotations;
    std::vector<VRC::Vec3> scales;
    std::vector<std::string> names;
    void resize(size_t n) {
        positions.resize(n);
        rotations.resize(n);
        scales.resize(n);
        names.resize(n);
    }
};

class AnimationState {
public:
    AnimationState(IAnimation* animation, bool loop, int startFrame, int endFrame);

    void reset();
    void update(unsigned long ticks);
    // Moves to the frame (clamped to the state's range); a frame before the
    // current one moves the time position back.
    bool updateFrameTo(unsigned int frame);
    void finish() { m_animation->updateInternal(); }
    bool isBoneAffect(const FBone* bone) const { return !bone || bone->m_animated; }
    // The bone's pose at the state's time; nothing written when a key frame is missing.
    void calcBonePose(const FBone* bone, unsigned int ticks, VRC::Vec3& position,
                      VRC::Quat& rotation, VRC::Vec3& scale);

    // Null when the index lies past the key-frame list.
    AnimationKeyFrame* getCurrentKeyFrame() { return getKeyFrameByIndex(m_currentIndex); }
    AnimationKeyFrame* getKeyFrameByIndex(unsigned int index);
    unsigned int getCurrentKeyFrameIndex() const { return m_currentIndex; }
    float getTimePosition() const { return m_timePosition; }
    unsigned int getNextFrameIndex() const;
    unsigned int getPrevFrameIndex() const;

    IAnimation* getAnimation() const { return m_animation; }
    bool isPlaying() const { return m_playing; }
    void setPlaying(bool playing) { m_playing = playing; }
    bool isLoop() const { return m_loop; }
    void setLoop(bool loop) { m_loop = loop; }
    float getDuration() const { return m_secondsPerFrame * static_cast<float>(m_frameCount); }
    float getDurationMs() const { return getDuration() * 1000.0f; }

    IAnimation* m_animation;
    uint32_t m_frameCount;
    int32_t m_startFrame;
    int32_t m_endFrame;
    uint32_t m_currentIndex;
    bool m_playing = false;
    bool m_loop;
    float m_secondsPerFrame;
    float m_timePosition = 0.0f;
};

class SkeletonController {
public:
    explicit SkeletonController(FBone* bone = nullptr) : m_bone(bone) {}
    virtual ~SkeletonController() = default;
    void setRotation(const VRC::Quat& rotation) { m_rotation = rotation; }
    virtual void update(unsigned int ticks) { (void)ticks; }
    // The pose rotation of its bone times the extra rotation.
    virtual void solver(SkeletonPose& pose);

    FBone* m_bone;
    VRC::Quat m_rotation;
};

class FAnimationSystem;

class AnimationBlender {
public:
    void setSkeleton(FSkeleton* skeleton);
    FSkeleton* getSkeleton() const { return m_skeleton; }
    void blend(AnimationState* state, unsigned int durationMs, AnimationBlendMode mode);
    void update(unsigned long ticks);
    void resetBlendState(const std::string& stateName, AnimationBlendMode mode);
    void calcSkeletonControllers(unsigned int ticks, SkeletonPose& pose);
    void calcSkeletonObjectSpacePose(SkeletonPose& pose);

    AnimationState* getCurrentState() const { return m_currentState; }
    AnimationState* getTargetState() const { return m_targetState; }

    AnimationBlendMode m_mode = ABM_SWITCH;
    uint32_t m_transitionDuration = 0;
    uint32_t m_transitionElapsed = 0;
    FSkeleton* m_skeleton = nullptr;
    AnimationState* m_currentState = nullptr;
    AnimationState* m_targetState = nullptr;
    std::vector<SkeletonController*> m_controllers;
    std::vector<VRC::Mat4> m_boneMatrices;
    FAnimationSystem* m_owner = nullptr;

private:
    void buildPose(SkeletonPose& pose) const;
    void crossFade(float weight, SkeletonPose& pose) const;
    void flush(const SkeletonPose& pose) const;
};

class FAnimationSystem {
public:
    struct AnimationEvent {
        std::string name;
        float time = 0.0f;  // milliseconds from the animation's start
        std::function<void(void*)> callback;
        void* userData = nullptr;
        uint64_t serial = 0;  // tells a deleted event from a new one at the same place
    };

    FAnimationSystem();
    ~FAnimationSystem();
    FAnimationSystem(const FAnimationSystem&) = delete;
    FAnimationSystem& operator=(const FAnimationSystem&) = delete;

    // Takes ownership; replaces (destroys) an animation of the same name.
    void addAnimation(IAnimation* animation);
    IAnimation* getAnimation(const std::string& name) const;
    AnimationState* getAnimationState(const std::string& stateName) const;
    AnimationState* createAnimationState(const std::string& stateName, IAnimation* animation,
                                         bool loop, unsigned int start, unsigned int end);
    // Milliseconds of the state, or -1: unknown name, no frames, or no frame rate.
    float playAnimation(const std::string& name, bool loop, int startFrame = -1,
                        int endFrame = -1, std::string* stateNameOut = nullptr);
    // Milliseconds, -1 for an unknown name, 0 for an animation without frame rate.
    float getAnimationDuration(const std::string& name) const;
    void setSkeleton(FSkeleton* skeleton) { m_blender->setSkeleton(skeleton); }
    FSkeleton* getSkeleton() const { return m_blender->getSkeleton(); }
    bool updateAnimationTo(unsigned int frame);
    unsigned int getFrameIndexCount(const std::string& name) const;
    void addAnimationEventFunction(const std::string& name, float timeMs,
                                   std::function<void(void*)> callback, void* userData);
    void delAnimationEventFunction(const std::string& name, float timeMs);
    void update(unsigned long ticks);

    AnimationBlender* getBlender() const { return m_blender.get(); }
    const std::vector<AnimationEvent>& getEvents() const { return m_events; }

private:
    void deliverEvents(AnimationState* state, unsigned long ticks);
    bool eventAlive(uint64_t serial) const;

    std::map<std::string, std::unique_ptr<IAnimation>> m_animations;
    std::map<std::string, std::unique_ptr<AnimationState>> m_states;
    std::unique_ptr<AnimationBlender> m_blender;
    std::vector<AnimationEvent> m_events;
    uint64_t m_nextSerial = 1;
};

}  // namespace QuorEngine
