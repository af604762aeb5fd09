#pragma once
// The base of the image-sequence players: maps a time line to the frame to
// draw, with a play range, a loop count (also fractional), pause reasons and
// animation events (start, loop end, end).  Players are reference counted;
// the image-2D manager holds one reference per registered player.
// Frame thread only.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "effect/effect_framework/event/VqeEventDefine.h"
#include "render_core/core/Referenced.h"

namespace VRC {
class Texture;
}

namespace VQE {

enum ProcessorStretchMode : int32_t { PROCESSOR_STRETCH_NONE = 0, PROCESSOR_STRETCH_DURATION = 1 };

// (featureTag, entityName, clipName, code); true: handled, no bus event.
using AnimEventCallback = std::function<bool(const char*, const char*, const char*, VQS::VQE_ANIMATION_EVENT_CODE)>;

class ImageBaseProcessor : public VRC::Referenced {
public:
    ImageBaseProcessor() = default;
    ~ImageBaseProcessor() override = default;

    virtual void stepBy(double) {}
    virtual void stepTo(double) {}
    virtual void gotoFrame(int32_t) {}
    virtual void gotoTimeStamp(double) {}
    virtual VRC::Texture* getFrame(bool flag) = 0;
    virtual void setPlay(float) {}
    virtual void setAppear(bool appear) { m_appear = appear; }
    virtual void setReset() {}
    virtual void setHideWhenPlayEnd(bool hide) { m_hideWhenPlayEnd = hide; }
    virtual bool isInfiniteLoop() const { return m_loopCount <= 0; }
    virtual void setResume(uint32_t bits) { m_pauseMask &= ~bits; }
    virtual void setPause(uint32_t bits) { m_pauseMask |= bits; }
    virtual void setFps(float fps) { m_fps = fps; }
    virtual void setDuration(double) {}
    virtual void setStretchMode(ProcessorStretchMode mode) { m_stretchMode = mode; }
    virtual bool animationEnd() const { return m_animationEnd; }
    virtual void updateImagePaths(const std::vector<std::string>&) {}
    virtual void setResultKey(const std::string&) {}
    virtual void setTickByVisibility(bool on) { m_tickByVisibility = on; }
    virtual void setTag(const char* featureTag, const char* entityName, const char* clipName);
    virtual bool isAppear() const { return m_appear; }
    virtual void setAnimEventCallback(AnimEventCallback callback) { m_animEventCallback = std::move(callback); }

    bool isPlaying() const { return m_playing; }
    uint32_t getPauseMask() const { return m_pauseMask; }
    int32_t getLoopCount() const { return m_loopCount; }
    float getFps() const { return m_fps; }
    bool isInitialized() const { return m_initialized; }
    const std::string& getFeatureTag() const { return m_featureTag; }
    const std::string& getEntityName() const { return m_entityName; }
    const std::string& getAnimationClipName() const { return m_animationClipName; }

protected:
    // The callback first; unhandled events go to the current instance's bus.
    void emitAnimEvent(VQS::VQE_ANIMATION_EVENT_CODE code);

    bool m_playing = false;
    bool m_appear = false;
    bool m_animationEnd = false;
    bool m_hideWhenPlayEnd = true;
    uint32_t m_pauseMask = 0;
    bool m_tickByVisibility = false;
    bool m_frameFetched = false;
    int32_t m_loopCount = 0;
    float m_fps = -1.f;
    double m_lastTime = 0.0;
    ProcessorStretchMode m_stretchMode = PROCESSOR_STRETCH_NONE;
    bool m_initialized = false;
    std::string m_featureTag;
    std::string m_entityName;
    std::string m_animationClipName;
    AnimEventCallback m_animEventCallback;
};

}  // namespace VQE
