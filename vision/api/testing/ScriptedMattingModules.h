#pragma once
// Scripted doubles of the portrait-matting, matting-snapshot and hair-parsing
// modules.

#include <cstdint>
#include <vector>

#include "vision/api/MattingApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedMattingModule : public ScriptedModule {
public:
    ScriptedMattingModule();
    ~ScriptedMattingModule();

    // MP_GetAlphaSize answers these; MP_GetParam(2) answers `shortSide`.
    int32_t alphaWidth = 0;
    int32_t alphaHeight = 0;
    int32_t shortSide = 256;
    // Written into the alpha mask, and the rectangle left, right, top, bottom.
    uint8_t alphaValue = 200;
    float rect[4] = {0.1f, 0.9f, 0.8f, 0.2f};
    MattingAlpha lastAlpha{};

    static ScriptedMattingModule* current();

private:
    PortraitMattingApi m_table{};
    friend struct MattingCalls;
};

class ScriptedSnapShotModule : public ScriptedModule {
public:
    ScriptedSnapShotModule();
    ~ScriptedSnapShotModule();

    bool verdict = true;
    SnapShotArgs lastArgs{};

    static ScriptedSnapShotModule* current();

private:
    SnapShotApi m_table{};
    friend struct SnapShotCalls;
};

class ScriptedHairParseModule : public ScriptedModule {
public:
    ScriptedHairParseModule();
    ~ScriptedHairParseModule();

    // The output shape; a parse writes outputWidth x outputHeight bytes of `mask`
    // (repeated when shorter, 0 when empty).
    int32_t outputWidth = 128;
    int32_t outputHeight = 256;
    std::vector<uint8_t> mask;
    float box[4] = {0.2f, 0.6f, 0.7f, 0.1f};
    float reflection = 0.25f;

    static ScriptedHairParseModule* current();

private:
    HairParseApi m_table{};
    friend struct HairCalls;
};

}  // namespace testing
}  // namespace vision
