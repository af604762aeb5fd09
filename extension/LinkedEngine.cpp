// The binding of the engine linked into the program; kept apart from the
// binding itself so a host that loads the shared library links no engine.
#include "extension/CalvorineEngine.h"

namespace tavro::rtc::extension {

const EngineFunctions& linkedEngineFunctions() {
    static const EngineFunctions table = [] {
        EngineFunctions t;
        t.create = &::vqe_effect_ai_create;
        t.destroy = &::vqe_effect_ai_destroy;
        t.usePipelineProcessor = &::vqe_effect_ai_use_pipeline_processor;
        t.init = &::vqe_effect_ai_init;
        t.composerSetMode = &::vqe_effect_ai_composer_set_mode;
        t.setOrientation = &::vqe_effect_ai_set_orientation;
        t.composerSetNodes = &::vqe_effect_ai_composer_set_nodes;
        t.composerUpdateNode = &::vqe_effect_ai_composer_update_node;
        t.setEffect = &::vqe_effect_ai_set_effect;
        t.setColorFilterV2 = &::vqe_effect_ai_set_color_filter_v2;
        t.setIntensity = &::vqe_effect_ai_set_intensity;
        t.setWidthHeight = &::vqe_effect_ai_set_width_height;
        t.algorithmBuffer = &::vqe_effect_ai_algorithm_buffer;
        t.processBuffer = &::vqe_effect_ai_process_buffer;
        t.yuvToRgba = &::cvt_yuv2rgba;
        t.rgbaToYuv = &::cvt_rgba2yuv;
        return t;
    }();
    return table;
}

CalvorineEngine& calvorineEngine() {
    static CalvorineEngine engine(linkedEngineFunctions());
    return engine;
}

}  // namespace tavro::rtc::extension
