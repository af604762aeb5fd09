// The feature's brush operations: the app's composer brush calls and two
// script methods carried to the brush passes of the general-effect filter.

#include <cstring>

#include "effect/Features/Brush2D/model/Brush2DParamRecord.h"
#include "effect/Features/Brush2D/model/Brush2DParameters.h"
#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFilter.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

// validMask bits beyond the parameters themselves.
constexpr unsigned kBitSamplerPath = 11;
constexpr unsigned kBitMaskPath = 12;
constexpr unsigned kBitStickerPath = 13;
constexpr unsigned kBitNames = 14;

constexpr int kNameSlots = sizeof(vqe_brush2d_param_st::filterNames) / sizeof(vqe_brush2d_param_st::filterNames[0]);
constexpr int kNameBytes = sizeof(vqe_brush2d_param_st::filterNames[0]);

bool has(uint32_t mask, unsigned bit) { return (mask >> bit) & 1u; }

// The names of all brush passes, slot by slot, each with its terminator.
void writeNames(const std::vector<std::string>& names, vqe_brush2d_param_st& record) {
    record.filterNameCount = 0;
    for (const std::string& name : names) {
        if (record.filterNameCount >= kNameSlots) {
            VQE_LOGE("%s : the total number of brush2d filter is out of range,make sure it's not more than %d !",
                     "getBrush2DParameters", kNameSlots);
            return;
        }
        if (name.size() >= static_cast<size_t>(kNameBytes)) {
            VQE_LOGE("%s : the string length of brush2d filter name: %s is out of range,make sure it's not more "
                     "than %d !",
                     "getBrush2DParameters", name.c_str(), kNameBytes - 1);
            return;
        }
        char* slot = record.filterNames[record.filterNameCount];
        std::memcpy(slot, name.c_str(), name.size() + 1);
        ++record.filterNameCount;
    }
}

}  // namespace

GeneralEffectFilter* GeneralEffectFeature::brushHost(const char* operation, std::vector<std::string>& names,
                                                     bool spacedColon) {
    names.clear();
    GeneralEffectFilter* filter = generalFilter();
    if (filter) filter->getAllBrush2DFilterName(names);
    if (filter && !names.empty()) return filter;
    if (spacedColon)
        VQE_LOGE("%s : current feature has no brush2d filter!", operation);
    else
        VQE_LOGE("%s: current feature has no brush2d filter!", operation);
    return nullptr;
}

std::vector<std::string> GeneralEffectFeature::enabledBrushes(GeneralEffectFilter& filter,
                                                              const std::vector<std::string>& names,
                                                              const char* operation, bool firstOnly) {
    std::vector<std::string> enabled;
    for (const std::string& name : names) {
        bool on = false;
        if (!filter.getBrush2DEnabled(name, on)) continue;
        if (!on) {
            VQE_LOGW("%s: brush2d filter %s is disabled!", operation, name.c_str());
            continue;
        }
        enabled.push_back(name);
        if (firstOnly) break;
    }
    return enabled;
}

template <class Op>
bool GeneralEffectFeature::forEnabledBrushes(const std::string& key, const char* operation, Op op, bool spacedColon) {
    std::vector<std::string> names;
    GeneralEffectFilter* filter = brushHost(operation, names, spacedColon);
    if (!filter) return false;
    if (!key.empty()) return op(*filter, key);
    bool any = false;
    for (const std::string& name : enabledBrushes(*filter, names, operation)) any = op(*filter, name) || any;
    return any;
}

// Every brush pass, enabled or not: the AND of the results.
template <class Op>
bool GeneralEffectFeature::forAllBrushes(const std::string& key, const char* operation, Op op) {
    std::vector<std::string> names;
    GeneralEffectFilter* filter = brushHost(operation, names);
    if (!filter) return false;
    if (!key.empty()) return op(*filter, key);
    bool all = true;
    for (const std::string& name : names) all = op(*filter, name) && all;
    return all;
}

bool GeneralEffectFeature::applyBrushRecord(GeneralEffectFilter& filter, const std::string& pass,
                                            const vqe_brush2d_param_st& record) {
    Brush2DParametersSt params;
    if (!filter.getBrush2DParameters(pass, params)) return false;
    applyBrush2DParamRecord(record, params);
    filter.setBrush2DParameters(pass, params);
    // A texture in use may be given a new image; a path that is not there sets none.
    const struct {
        int typeBit;
        unsigned maskBit;
        const char* path;
        const char* uniform;
    } images[] = {{1, kBitSamplerPath, record.samplerPath, "sampler"},
                  {2, kBitMaskPath, record.maskPath, "mask"},
                  {4, kBitStickerPath, record.stickerPath, "sticker"}};
    for (const auto& image : images)
        if ((params.brushType & image.typeBit) && has(record.validMask, image.maskBit) && image.path)
            setUniformImagePath(pass, 1, image.uniform, image.path);
    return true;
}

bool GeneralEffectFeature::setBrush2DEnabled(const std::string& key, bool enabled) {
    return forAllBrushes(key, "setBrush2DEnabled",
                         [&](GeneralEffectFilter& f, const std::string& pass) { return f.setBrush2DEnabled(pass, enabled); });
}

bool GeneralEffectFeature::setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st* param) {
    if (!param) {
        VQE_LOGE("%s: no parameters", "setBrush2DParameters");
        return false;
    }
    return forEnabledBrushes(key, "setBrush2DParameters", [&](GeneralEffectFilter& f, const std::string& pass) {
        return applyBrushRecord(f, pass, *param);
    });
}

bool GeneralEffectFeature::getBrush2DParameters(const std::string& key, vqe_brush2d_param_st* param) {
    const char* operation = "getBrush2DParameters";
    if (!param) {
        VQE_LOGE("%s: no parameters", operation);
        return false;
    }
    std::vector<std::string> names;
    GeneralEffectFilter* filter = brushHost(operation, names);
    if (!filter) return false;
    auto read = [&](const std::string& pass) {
        Brush2DParametersSt params;
        if (!filter->getBrush2DParameters(pass, params)) return false;
        readBrush2DParamRecord(params, *param);
        return true;
    };
    if (!key.empty()) return read(key);
    const std::vector<std::string> enabled = enabledBrushes(*filter, names, operation, true);
    const bool found = !enabled.empty() && read(enabled.front());
    if (has(param->validMask, kBitNames)) writeNames(names, *param);
    return found;
}

bool GeneralEffectFeature::clearBrush2DStrokes(const std::string& key) {
    return forEnabledBrushes(key, "clearBrush2DStrokes",
                             [](GeneralEffectFilter& f, const std::string& pass) { return f.clearBrush2DStrokes(pass); });
}

bool GeneralEffectFeature::undoBrush2DStroke(const std::string& key) {
    return forEnabledBrushes(
        key, "undoBrush2DStroke",
        [](GeneralEffectFilter& f, const std::string& pass) { return f.undoBrush2DStroke(pass); }, true);
}

bool GeneralEffectFeature::redoBrush2DStroke(const std::string& key) {
    return forEnabledBrushes(key, "redoBrush2DStroke",
                             [](GeneralEffectFilter& f, const std::string& pass) { return f.redoBrush2DStroke(pass); });
}

bool GeneralEffectFeature::getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state) {
    return forAllBrushes(key, "getBrush2DStrokes", [&](GeneralEffectFilter& f, const std::string& pass) {
        // For all passes the result is true whatever each pass answered.
        const bool ok = f.getBrush2DActiveParas(pass, state);
        return key.empty() || ok;
    });
}

bool GeneralEffectFeature::setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state, bool apply) {
    return forAllBrushes(key, "setBrush2DStrokes", [&](GeneralEffectFilter& f, const std::string& pass) {
        const bool ok = f.setBrush2DActiveParas(pass, state, apply);
        return key.empty() || ok;
    });
}

bool GeneralEffectFeature::setBrush2DStrokesAlpha(const std::string& key, float* alphas, int64_t count) {
    if (!brush2DColourArrayFits(alphas, count, "setBrush2DStrokesAlpha")) return false;
    return forAllBrushes(key, "setBrush2DStrokesAlpha", [&](GeneralEffectFilter& f, const std::string& pass) {
        const bool ok = f.setBrush2DAlpha(pass, alphas, count);
        return key.empty() || ok;
    });
}

bool GeneralEffectFeature::getComposerBrush2DOverlapped(const std::string& key, float* point, bool& out) {
    if (!point) {
        VQE_LOGE("%s: no rectangle", "getComposerBrush2DOverlapped");
        return false;
    }
    out = false;
    return forAllBrushes(key, "getComposerBrush2DOverlapped", [&](GeneralEffectFilter& f, const std::string& pass) {
        // Over all passes: overlapped when the strokes of any pass overlap.
        bool overlapped = false;
        const bool ok = f.getBrush2DOverlapped(pass, point, overlapped);
        out = out || (ok && overlapped);
        return key.empty() || ok;
    });
}

bool GeneralEffectFeature::getBrush2DIncBBox() { return false; }

}  // namespace VQE
