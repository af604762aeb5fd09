#pragma once
#include <cstdint>

namespace VQE {

// Clip control of features that play sequence animations (the event table's
// "sequenceAnimation" actions); features without it ignore those actions.
class FeatureClipControl {
public:
    virtual ~FeatureClipControl() = default;
    virtual void playClip(const char* entity, const char* clip, int32_t loopCount, float speed) = 0;
    virtual void setClipFps(const char* entity, const char* clip, float fps) = 0;
    virtual void resumeClip(const char* entity, const char* clip, bool resume) = 0;
    virtual void appearClip(const char* entity, const char* clip, bool appear) = 0;
    virtual void resetClip(const char* entity, const char* clip) = 0;
};

}  // namespace VQE
