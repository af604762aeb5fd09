#pragma once
// The engine's C functions that the adapter's binding calls, as a table.
//
// A host that links the engine fills it with the linked functions
// (linkedEngineFunctions); a host that loads the shared library at run time
// fills it with the library's exported symbols.  Either way the same binding
// (CalvorineEngine) forwards to it, so the adapter sees one engine whichever
// way the host found it.

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_pixel_convert_api.h"

namespace tavro::rtc::extension {

struct EngineFunctions {
    decltype(&::vqe_effect_ai_create) create = nullptr;
    decltype(&::vqe_effect_ai_destroy) destroy = nullptr;
    decltype(&::vqe_effect_ai_use_pipeline_processor) usePipelineProcessor = nullptr;
    decltype(&::vqe_effect_ai_init) init = nullptr;
    decltype(&::vqe_effect_ai_composer_set_mode) composerSetMode = nullptr;
    decltype(&::vqe_effect_ai_set_orientation) setOrientation = nullptr;
    decltype(&::vqe_effect_ai_composer_set_nodes) composerSetNodes = nullptr;
    decltype(&::vqe_effect_ai_composer_update_node) composerUpdateNode = nullptr;
    decltype(&::vqe_effect_ai_set_effect) setEffect = nullptr;
    decltype(&::vqe_effect_ai_set_color_filter_v2) setColorFilterV2 = nullptr;
    decltype(&::vqe_effect_ai_set_intensity) setIntensity = nullptr;
    decltype(&::vqe_effect_ai_set_width_height) setWidthHeight = nullptr;
    decltype(&::vqe_effect_ai_algorithm_buffer) algorithmBuffer = nullptr;
    decltype(&::vqe_effect_ai_process_buffer) processBuffer = nullptr;
    decltype(&::cvt_yuv2rgba) yuvToRgba = nullptr;
    decltype(&::cvt_rgba2yuv) rgbaToYuv = nullptr;
};

// Calls `visit(name, slot)` for every entry, with the exported name of its
// function, so a loader can fill the table by name.
template <typename Visit>
void forEachEngineFunction(EngineFunctions& t, Visit&& visit) {
    visit("vqe_effect_ai_create", t.create);
    visit("vqe_effect_ai_destroy", t.destroy);
    visit("vqe_effect_ai_use_pipeline_processor", t.usePipelineProcessor);
    visit("vqe_effect_ai_init", t.init);
    visit("vqe_effect_ai_composer_set_mode", t.composerSetMode);
    visit("vqe_effect_ai_set_orientation", t.setOrientation);
    visit("vqe_effect_ai_composer_set_nodes", t.composerSetNodes);
    visit("vqe_effect_ai_composer_update_node", t.composerUpdateNode);
    visit("vqe_effect_ai_set_effect", t.setEffect);
    visit("vqe_effect_ai_set_color_filter_v2", t.setColorFilterV2);
    visit("vqe_effect_ai_set_intensity", t.setIntensity);
    visit("vqe_effect_ai_set_width_height", t.setWidthHeight);
    visit("vqe_effect_ai_algorithm_buffer", t.algorithmBuffer);
    visit("vqe_effect_ai_process_buffer", t.processBuffer);
    visit("cvt_yuv2rgba", t.yuvToRgba);
    visit("cvt_rgba2yuv", t.rgbaToYuv);
}

// The table of the functions linked into this program (defined apart from
// the binding, so a program that loads the library links none of them).
const EngineFunctions& linkedEngineFunctions();

}  // namespace tavro::rtc::extension
