#pragma once
// The third-generation 2D sticker feature ("2DStickerV3").
//
// The package is read by Sticker2DV3Parser through the base feature's
// initWithFile; the feature's render protocol is a Sticker2DV3Filter made by
// the filter factory.  Scripts steer the clips through the clip-control
// interface; every operation forwards to the filter and does nothing (or
// answers the default) without one.  The feature keeps no state of its own.

#include <string>
#include <vector>

#include "effect/Features/2DStickerV3/Sticker2DV3LuaInterface.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class Sticker2DV3Filter;

class Sticker2DV3Feature : public VQEBaseFeature, public Sticker2DV3LuaInterface {
public:
    static constexpr const char* FEATURE_TYPE = "2DStickerV3";

    Sticker2DV3Feature();
    ~Sticker2DV3Feature() override;

    const char* getClassName() const override { return "Sticker2DV3Feature"; }

    // Registers the filter constructor and the parser under "2DStickerV3";
    // answers the parser registration's result.
    static bool registerFeature();
    // Binds the script classes and castSticker2DV3Feature ("Calvorine" module).
    static void registerScriptClass();

    // The package comes through the parser; a configuration object is not read.
    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override;

    void playClip(const char* entity, const char* clip, int ignored, float loops) override;
    void playClipFromTo(const char* entity, const char* clip, int from, int to, float loops, bool reverse) override;
    void resumeClip(const char* entity, const char* clip, bool resume) override;
    void resetClip(const char* entity, const char* clip) override;
    void appearClip(const char* entity, const char* clip, bool appear) override;
    void setHideWhenPlayEnd(const char* entity, const char* clip, bool hide) override;
    bool setClipRenderCache(const char* entity, const char* clip, const char* key) override;
    bool setClipFps(const char* entity, const char* clip, float fps) override;
    bool setClipAlpha(const char* entity, const char* clip, float alpha) override;
    bool setClipStartPlayTimestamp(const char* entity, const char* clip, double seconds) override;
    void setVertices(const char* entity, const char* clip, int corner, float x, float y) override;
    void unsetVertices(const char* entity, const char* clip) override;
    std::vector<VRC::Vec2> getVertices(const char* entity, const char* clip) override;
    void seek(const char* entity, const char* clip, int frame) override;
    void updateClipImagePaths(const char* entity, const char* clip, int count,
                              const std::vector<std::string>& paths) override;
    void appearClipByIndex(const char* entity, const char* clip, int index, bool appear) override;
    std::vector<VRC::Vec2> getVerticesByIndex(const char* entity, const char* clip, int index) override;

private:
    Sticker2DV3Filter* filter() const;
};

}  // namespace VQE
