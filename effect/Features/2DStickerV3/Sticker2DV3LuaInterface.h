#pragma once
// The clip control that package scripts get from a 2D sticker V3 feature
// (Calvorine.castSticker2DV3Feature).  The interface's own operations do
// nothing; the feature forwards each to its filter.

#include <string>
#include <vector>

#include "render_core/core/Vec2.h"

namespace VQE {

class Sticker2DV3LuaInterface {
public:
    virtual ~Sticker2DV3LuaInterface() = default;

    virtual void playClip(const char*, const char*, int, float) {}
    virtual void playClipFromTo(const char*, const char*, int, int, float, bool) {}
    virtual void resumeClip(const char*, const char*, bool) {}
    virtual void resetClip(const char*, const char*) {}
    virtual void appearClip(const char*, const char*, bool) {}
    virtual void setHideWhenPlayEnd(const char*, const char*, bool) {}
    virtual bool setClipRenderCache(const char*, const char*, const char*) { return false; }
    virtual bool setClipFps(const char*, const char*, float) { return false; }
    virtual bool setClipAlpha(const char*, const char*, float) { return false; }
    virtual bool setClipStartPlayTimestamp(const char*, const char*, double) { return false; }
    virtual void setVertices(const char*, const char*, int, float, float) {}
    virtual void unsetVertices(const char*, const char*) {}
    virtual std::vector<VRC::Vec2> getVertices(const char*, const char*) { return {}; }
    virtual void seek(const char*, const char*, int) {}
    virtual void updateClipImagePaths(const char*, const char*, int, const std::vector<std::string>&) {}
    virtual void appearClipByIndex(const char*, const char*, int, bool) {}
    virtual std::vector<VRC::Vec2> getVerticesByIndex(const char*, const char*, int) { return {}; }
};

}  // namespace VQE
