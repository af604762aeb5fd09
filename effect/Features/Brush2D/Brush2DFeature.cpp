#include "effect/Features/Brush2D/Brush2DFeature.h"

#include <mutex>

#include "effect/Features/Brush2D/Brush2DParser.h"
#include "effect/Features/Brush2D/filter/Brush2DCanvasFilter.h"
#include "effect/Features/Brush2D/filter/Brush2DFilter.h"
#include "effect/Features/Brush2D/model/Brush2DParamRecord.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

void Brush2DFeature::registerFeature() {
    Brush2DParser::registerParser();
    VQEFilterFactory::registerFilter(Brush2DCanvasFilter::TYPE_NAME,
                                     []() -> VQEFilter* { return new Brush2DCanvasFilter(); });
}

Brush2DFilter* Brush2DFeature::brushFor(const std::string& key, const char* operation) {
    if (!key.empty() && key != FEATURE_TYPE) return nullptr;
    auto* canvas = dynamic_cast<Brush2DCanvasFilter*>(m_protocol.get());
    if (!canvas) {
        VQE_LOGE("%s: current feature has no brush2d filter!", operation);
        return nullptr;
    }
    return canvas->getBrush();
}

template <class Op>
bool Brush2DFeature::withBrush(const std::string& key, const char* operation, Op op) {
    Brush2DFilter* brush = brushFor(key, operation);
    if (!brush) return false;
    std::lock_guard<std::recursive_mutex> lock(brush->mutex());
    return op(*brush);
}

bool Brush2DFeature::setBrush2DEnabled(const std::string& key, bool enabled) {
    return withBrush(key, "setBrush2DEnabled", [&](Brush2DFilter& b) {
        b.setEnabled(enabled);
        return true;
    });
}

bool Brush2DFeature::setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st* param) {
    return withBrush(key, "setBrush2DParameters", [&](Brush2DFilter& b) {
        if (!param) return false;
        Brush2DParametersSt params = b.getParameters();
        applyBrush2DParamRecord(*param, params);
        b.setParameters(params);
        return true;
    });
}

bool Brush2DFeature::getBrush2DParameters(const std::string& key, vqe_brush2d_param_st* param) {
    return withBrush(key, "getBrush2DParameters", [&](Brush2DFilter& b) {
        if (!param) return false;
        readBrush2DParamRecord(b.getParameters(), *param);
        return true;
    });
}

bool Brush2DFeature::clearBrush2DStrokes(const std::string& key) {
    return withBrush(key, "clearBrush2DStrokes", [](Brush2DFilter& b) { return b.clearAllStrokes(); });
}

bool Brush2DFeature::undoBrush2DStroke(const std::string& key) {
    return withBrush(key, "undoBrush2DStroke", [](Brush2DFilter& b) { return b.undoLastStroke(); });
}

bool Brush2DFeature::redoBrush2DStroke(const std::string& key) {
    return withBrush(key, "redoBrush2DStroke", [](Brush2DFilter& b) { return b.redoNextStroke(); });
}

bool Brush2DFeature::getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state) {
    return withBrush(key, "getBrush2DStrokes", [&](Brush2DFilter& b) { return b.getRedoUndoParas(state); });
}

bool Brush2DFeature::setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state, bool apply) {
    return withBrush(key, "setBrush2DStrokes", [&](Brush2DFilter& b) { return b.setRedoUndoParas(state, apply); });
}

bool Brush2DFeature::setBrush2DStrokesAlpha(const std::string& key, float* alphas, int64_t count) {
    return withBrush(key, "setBrush2DStrokesAlpha", [&](Brush2DFilter& b) {
        return brush2DColourArrayFits(alphas, count, "setBrush2DStrokesAlpha") && b.setParamsAlpha(alphas);
    });
}

bool Brush2DFeature::getComposerBrush2DOverlapped(const std::string& key, float* point, bool& out) {
    return withBrush(key, "getComposerBrush2DOverlapped",
                     [&](Brush2DFilter& b) { return b.getOverlapped(point, out); });
}

}  // namespace VQE
