#include "effect/base/EffectScriptInfos.h"

#include <algorithm>
#include <cstring>

#include "effect/audio/AudioManagerV2.h"
#include "effect/audio/AudioScriptClass.h"
#include "effect/base/EffectManagerScript.h"
#include "effect/base/RenderManagerScript.h"
#include "effect/effect_framework/algorithm/AlgorithmResultArScan.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEEffect.h"
#include "effect/effect_framework/protocol/VQEProtocol.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"

namespace VQE {

namespace {

int histogramGetValue(lua_State* L) {
    if (!script::checkArgCount(L, 2, 2)) return script::raiseError(L);
    LuaHistogramInfo* self = script::getSelf<LuaHistogramInfo>(L, 1);
    if (!self) return script::raiseError(L);
    int index = 0;
    if (!script::ScriptValue<int>::get(L, 2, index)) return script::raiseError(L);
    lua_pushnumber(L, index >= 0 && index < LuaHistogramInfo::kBins ? self->hueHistogram[index] : 0.0);
    return 1;
}

int histogramGetCount(lua_State* L) {
    if (!script::getSelf<LuaHistogramInfo>(L, 1)) return script::raiseError(L);
    lua_pushinteger(L, LuaHistogramInfo::kBins);
    return 1;
}

template <class Info>
Info* infoArg(lua_State* L, int count, int& index) {
    if (!script::checkArgCount(L, count, count)) return nullptr;
    Info* self = script::getSelf<Info>(L, 1);
    if (!self || (count > 1 && !script::ScriptValue<int>::get(L, 2, index))) return nullptr;
    return self;
}

int spectrumGetCount(lua_State* L) {
    int unused = 0;
    LuaAudioSpectrumInfo* self = infoArg<LuaAudioSpectrumInfo>(L, 1, unused);
    if (!self) return script::raiseError(L);
    lua_pushinteger(L, self->count);
    return 1;
}

int spectrumGetValue(lua_State* L) {
    int index = 0;
    LuaAudioSpectrumInfo* self = infoArg<LuaAudioSpectrumInfo>(L, 2, index);
    if (!self) return script::raiseError(L);
    lua_pushnumber(L, index >= 0 && index < self->count ? self->values[index] : 0.0);
    return 1;
}

bool scanIndex(const LuaARScanInfo& info, int index) { return index >= 0 && index < info.count; }

int scanGetCount(lua_State* L) {
    int unused = 0;
    LuaARScanInfo* self = infoArg<LuaARScanInfo>(L, 1, unused);
    if (!self) return script::raiseError(L);
    lua_pushinteger(L, self->count);
    return 1;
}

int scanGetName(lua_State* L) {
    int index = 0;
    LuaARScanInfo* self = infoArg<LuaARScanInfo>(L, 2, index);
    if (!self) return script::raiseError(L);
    if (scanIndex(*self, index))
        lua_pushlstring(L, self->names[index], strnlen(self->names[index], LuaARScanInfo::kNameSize));
    else
        lua_pushstring(L, "");
    return 1;
}

int scanGetValue(lua_State* L) {
    int index = 0, k = 0;
    LuaARScanInfo* self = infoArg<LuaARScanInfo>(L, 3, index);
    if (!self || !script::ScriptValue<int>::get(L, 3, k)) return script::raiseError(L);
    lua_pushnumber(L, scanIndex(*self, index) && k >= 0 && k < 8 ? self->values[index][k] : 0.0);
    return 1;
}

int scanGetStatus(lua_State* L) {
    int index = 0;
    LuaARScanInfo* self = infoArg<LuaARScanInfo>(L, 2, index);
    if (!self) return script::raiseError(L);
    lua_pushinteger(L, scanIndex(*self, index) ? self->status[index] : 0);
    return 1;
}

// Hands a new info to the script, which owns it.
template <class Info>
LuaPlus::LuaObject pushOwned(lua_State* L, Info* info) {
    script::pushInstance(L, script::scriptClassOf<Info>(), info, true);
    LuaPlus::LuaObject object(L, -1);
    lua_pop(L, 1);
    return object;
}

// addBaseFeature (self, tag, hook, enable) -> the feature hooked under that tag, or nil
int effectAddBaseFeature(lua_State* L) {
    bool hook = false, enable = false;
    if (!script::checkArgCount(L, 4, 4)) return script::raiseError(L);
    VQEEffect* self = script::getSelf<VQEEffect>(L, 1);
    if (!self) return script::raiseError(L);
    if (lua_type(L, 2) != LUA_TSTRING) {
        script::pushArgError(L, 2, "char const *");
        return script::raiseError(L);
    }
    if (!script::ScriptValue<bool>::get(L, 3, hook) || !script::ScriptValue<bool>::get(L, 4, enable))
        return script::raiseError(L);
    VQEBaseFeature* feature = nullptr;
    {
        std::string tag = lua_tostring(L, 2);
        feature = self->addBaseFeature(tag, hook, enable);
    }
    if (feature)
        script::pushBaseLuaObject(L, feature);
    else
        lua_pushnil(L);
    return 1;
}

}  // namespace

LuaPlus::LuaObject makeHistogramInfo(lua_State* L, const float (&bins)[LuaHistogramInfo::kBins]) {
    if (!L || !script::scriptClassOf<LuaHistogramInfo>()) return LuaPlus::LuaObject();
    auto* info = new LuaHistogramInfo();
    std::memcpy(info->hueHistogram, bins, sizeof(info->hueHistogram));
    return pushOwned(L, info);
}

LuaPlus::LuaObject makeAudioSpectrumInfo(lua_State* L, const float* values, int32_t count) {
    if (!L || !script::scriptClassOf<LuaAudioSpectrumInfo>()) return LuaPlus::LuaObject();
    auto* info = new LuaAudioSpectrumInfo();
    info->count = values ? std::max(0, std::min(count, LuaAudioSpectrumInfo::kMaxValues)) : 0;
    std::copy(values, values + info->count, info->values);
    return pushOwned(L, info);
}

LuaPlus::LuaObject makeARScanInfo(lua_State* L, const algorithm_result_arscan_st& scan) {
    if (!L || !script::scriptClassOf<LuaARScanInfo>()) return LuaPlus::LuaObject();
    static_assert(LuaARScanInfo::kMaxResults == algorithm_result_arscan_st::kMaxEntries, "one slot per entry");
    static_assert(LuaARScanInfo::kNameSize == algorithm_result_arscan_st::kNameSize, "names of the same size");
    auto* info = new LuaARScanInfo();
    info->count = std::max(0, std::min(scan.count, LuaARScanInfo::kMaxResults));
    for (int i = 0; i < info->count; ++i) {
        // A name without its terminator is cut, never read past.
        std::memcpy(info->names[i], scan.names[i], LuaARScanInfo::kNameSize - 1);
        for (int c = 0; c < 4; ++c) {
            info->values[i][2 * c] = scan.corners[i][c].x;
            info->values[i][2 * c + 1] = scan.corners[i][c].y;
        }
        info->status[i] = scan.status[i];
    }
    return pushOwned(L, info);
}

namespace {

// getAudioManager (self) -> the effect's AudioManagerV2, or nil
int effectGetAudioManager(lua_State* L) {
    if (!script::checkArgCount(L, 1, 1)) return script::raiseError(L);
    VQEEffect* self = script::getSelf<VQEEffect>(L, 1);
    if (!self) return script::raiseError(L);
    script::pushBaseLuaObject(L, self->getAudioManager());
    return 1;
}

// getRenderProtocol (self) -> the feature's chain node as its own class (a
// hook filter of addBaseFeature is a HookFilter), or nil
int featureGetRenderProtocol(lua_State* L) {
    if (!script::checkArgCount(L, 1, 1)) return script::raiseError(L);
    VQEBaseFeature* self = script::getSelf<VQEBaseFeature>(L, 1);
    if (!self) return script::raiseError(L);
    script::pushBaseLuaObject(L, self->getRenderProtocol());
    return 1;
}

}  // namespace

void registerEffectScriptClasses() {
    using script::ClassBuilder;
    registerAudioScriptClasses();
    ClassBuilder<VQEBaseFeature>("VQE::VQEBaseFeature", "VQEBaseFeature")
        .base<LuaEventBase>()
        .method("getRenderProtocol", featureGetRenderProtocol)
        .done();
    ClassBuilder<VQEEffect>("VQE::VQEEffect", "VQEEffect")
        .base<LuaEventBase>()
        .method("addBaseFeature", effectAddBaseFeature)
        .method("getAudioManager", effectGetAudioManager)
        .done();
    ClassBuilder<LuaHistogramInfo>("VQE::LuaHistogramInfo", "LuaHistogramInfo")
        .base<BaseLuaObject>()
        .method("getValue", histogramGetValue)
        .method("getCount", histogramGetCount)
        .done();
    ClassBuilder<LuaAudioSpectrumInfo>("VQE::LuaAudioSpectrumInfo", "LuaAudioSpectrumInfo")
        .base<BaseLuaObject>()
        .method("getCount", spectrumGetCount)
        .method("getValue", spectrumGetValue)
        .done();
    ClassBuilder<LuaARScanInfo>("VQE::LuaARScanInfo", "LuaARScanInfo")
        .base<BaseLuaObject>()
        .method("getCount", scanGetCount)
        .method("getName", scanGetName)
        .method("getValue", scanGetValue)
        .method("getStatus", scanGetStatus)
        .done();
    registerRenderManagerScriptClasses();
    registerEffectManagerScriptClass();
}

}  // namespace VQE
