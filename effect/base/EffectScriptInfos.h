#pragma once
// Script-side records the effect hands to package scripts, and the binding of
// the feature and effect classes (scripts receive them as `self`).

#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/LuaPlus.h"

#include <cstdint>

struct lua_State;
struct algorithm_result_arscan_st;

namespace VQE {

// The hue histogram of a histogram event: 256 bins.  Scripts read bins with
// getValue(i) (0-based; 0 outside the range) and the bin count with getCount().
class LuaHistogramInfo : public BaseLuaObject {
public:
    static constexpr int kBins = 256;
    const char* getClassName() const override { return "LuaHistogramInfo"; }
    float hueHistogram[kBins] = {};
};

// A new script-owned copy of the bins; nil without state or before registration.
LuaPlus::LuaObject makeHistogramInfo(lua_State* L, const float (&bins)[LuaHistogramInfo::kBins]);

// The values of an audio spectrum record.  Scripts read getCount() and
// getValue(i) (0-based; 0 outside the count).
class LuaAudioSpectrumInfo : public BaseLuaObject {
public:
    static constexpr int kMaxValues = 360;
    const char* getClassName() const override { return "LuaAudioSpectrumInfo"; }
    int32_t count = 0;
    float values[kMaxValues] = {};
};

// A script-owned copy of the first `count` values (clamped to 0..kMaxValues).
LuaPlus::LuaObject makeAudioSpectrumInfo(lua_State* L, const float* values, int32_t count);

// The targets an AR scan recognised: up to four, each with its name, its four
// corner points and its status.  Scripts read getCount(), getName(i),
// getValue(i, k) (k 0..7: x then y of the top-left, top-right, bottom-left
// and bottom-right corners, normalised) and getStatus(i); indices outside
// give "" or 0.
class LuaARScanInfo : public BaseLuaObject {
public:
    static constexpr int kMaxResults = 4;
    static constexpr int kNameSize = 100;
    const char* getClassName() const override { return "LuaARScanInfo"; }
    int32_t count = 0;
    char names[kMaxResults][kNameSize] = {};
    double values[kMaxResults][8] = {};
    int32_t status[kMaxResults] = {};
};

LuaPlus::LuaObject makeARScanInfo(lua_State* L, const algorithm_result_arscan_st& scan);

// Binds VQEBaseFeature, VQEEffect (with addBaseFeature), the script records
// of the effect's events and the render and effect managers' classes into
// the script module.
// Runs before script states open the module; repeated calls do nothing.
void registerEffectScriptClasses();

}  // namespace VQE
