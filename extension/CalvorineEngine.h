#pragma once
// The adapter's engine binding: every EngineApi operation forwarded to the
// function of the same name that libcalvorine exports, reached through a
// table (EngineFunctions.h) of the linked functions or of the library's
// symbols.  A host that links the engine installs it once at start-up:
//
//     installEngineApi(&calvorineEngine());
//
// The binding keeps no state of its own; the engine's handle table is the
// only record of live handles, so one binding serves every delegate.
//
// Where the engine's C interface differs from the adapter's view: the handle
// is the same 64 bits as the C interface's pointer-sized handle; switching
// the pipeline processor off succeeds in an engine that has none.

#include "extension/EngineApi.h"
#include "extension/EngineFunctions.h"

namespace tavro::rtc::extension {

class CalvorineEngine final : public EngineApi {
public:
    // Every entry of `functions` must be set; the table is copied.
    explicit CalvorineEngine(const EngineFunctions& functions) : m_fn(functions) {}

    int vqe_effect_ai_create(EffectHandle* handle) override;
    void vqe_effect_ai_destroy(EffectHandle handle) override;
    int vqe_effect_ai_use_pipeline_processor(EffectHandle handle, int flag) override;
    int vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                           const char* deviceName) override;
    int vqe_effect_ai_composer_set_mode(EffectHandle handle, int mode, int orderType) override;
    int vqe_effect_ai_set_orientation(EffectHandle handle, int orientation) override;
    int vqe_effect_ai_composer_set_nodes(EffectHandle handle, const char** nodePaths, int count) override;
    int vqe_effect_ai_composer_update_node(EffectHandle handle, const char* nodePath, const char* nodeTag,
                                           float value) override;
    int vqe_effect_ai_set_effect(EffectHandle handle, const char* path) override;
    int vqe_effect_ai_set_color_filter_v2(EffectHandle handle, const char* path) override;
    int vqe_effect_ai_set_intensity(EffectHandle handle, int type, float value) override;
    int vqe_effect_ai_set_width_height(EffectHandle handle, int width, int height) override;
    int vqe_effect_ai_algorithm_buffer(EffectHandle handle, const unsigned char* pixels, int format, int width,
                                       int height, int stride, double timestampMs) override;
    int vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat, int width,
                                     int height, int stride, unsigned char* output, int outputFormat,
                                     double timestampMs) override;
    int cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                     int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) override;
    int cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width, int height) override;

private:
    EngineFunctions m_fn;
};

// The process's one binding of the linked engine.
CalvorineEngine& calvorineEngine();

}  // namespace tavro::rtc::extension
