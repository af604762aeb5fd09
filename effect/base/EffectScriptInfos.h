#pragma once
// Script-side records the effect hands to package scripts, and the binding of
// the feature and effect classes (scripts receive them as `self`).

#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/LuaPlus.h"

struct lua_State;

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

// Binds VQEBaseFeature, VQEEffect (with addBaseFeature), LuaHistogramInfo and
// the render manager's classes into the script module.
// Runs before script states open the module; repeated calls do nothing.
void registerEffectScriptClasses();

}  // namespace VQE
