#pragma once
// "Brush2D": a brush canvas laid over the frame.  Touches on the effect's
// event bus paint strokes; the app's composer brush calls (enable,
// parameters, clear, undo, redo, stroke export and import, colour, overlap)
// reach the brush through Brush2DInterface under the key "" or "Brush2D".

#include "effect/base/Brush2DInterface.h"
#include "effect/base/VQEBaseFeature.h"

namespace VQE {

class Brush2DFilter;

class Brush2DFeature : public VQEBaseFeature, public Brush2DInterface {
public:
    static constexpr const char* FEATURE_TYPE = "Brush2D";

    Brush2DFeature() { m_type = FEATURE_TYPE; }

    const char* getClassName() const override { return "Brush2DFeature"; }
    // Registers the parser and the canvas filter.
    static void registerFeature();

    int initWithConfig(const cJSON*) override { return -1; }
    VQEProtocol* getRenderProtocol() override { return m_protocol.get(); }

    bool setBrush2DEnabled(const std::string& key, bool enabled) override;
    bool setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st* param) override;
    bool getBrush2DParameters(const std::string& key, vqe_brush2d_param_st* param) override;
    bool clearBrush2DStrokes(const std::string& key) override;
    bool undoBrush2DStroke(const std::string& key) override;
    bool redoBrush2DStroke(const std::string& key) override;
    bool getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state) override;
    bool setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state, bool apply) override;
    bool setBrush2DStrokesAlpha(const std::string& key, float* alphas, int64_t count) override;
    bool getComposerBrush2DOverlapped(const std::string& key, float* point, bool& out) override;

    // The brush the key names, or null (logged).
    Brush2DFilter* brushFor(const std::string& key, const char* operation);

private:
    // Runs op on the named brush under its lock (the app's thread meets the frame thread there).
    template <class Op>
    bool withBrush(const std::string& key, const char* operation, Op op);
};

}  // namespace VQE
