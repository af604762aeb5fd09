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

// Each entry: X(table member, exported function).  One list, so the table,
// the loader's names and the linked table cannot drift apart.
#define CALV_ENGINE_FUNCTIONS(X)                                     \
    X(create, vqe_effect_ai_create)                                  \
    X(destroy, vqe_effect_ai_destroy)                                \
    X(usePipelineProcessor, vqe_effect_ai_use_pipeline_processor)    \
    X(init, vqe_effect_ai_init)                                      \
    X(composerSetMode, vqe_effect_ai_composer_set_mode)              \
    X(setOrientation, vqe_effect_ai_set_orientation)                 \
    X(composerSetNodes, vqe_effect_ai_composer_set_nodes)            \
    X(composerUpdateNode, vqe_effect_ai_composer_update_node)        \
    X(setEffect, vqe_effect_ai_set_effect)                           \
    X(setColorFilterV2, vqe_effect_ai_set_color_filter_v2)           \
    X(setIntensity, vqe_effect_ai_set_intensity)                     \
    X(setWidthHeight, vqe_effect_ai_set_width_height)                \
    X(algorithmBuffer, vqe_effect_ai_algorithm_buffer)               \
    X(processBuffer, vqe_effect_ai_process_buffer)                   \
    X(yuvToRgba, cvt_yuv2rgba)                                       \
    X(rgbaToYuv, cvt_rgba2yuv)

// Helpers for tables built from such a list.
#define CALV_FUNCTION_SLOT(member, function) decltype(&::function) member = nullptr;
#define CALV_FUNCTION_VISIT(member, function) visit(#function, table.member);
#define CALV_FUNCTION_LINK(member, function) table.member = &::function;

namespace tavro::rtc::extension {

struct EngineFunctions {
    CALV_ENGINE_FUNCTIONS(CALV_FUNCTION_SLOT)
};

// Calls `visit(name, slot)` for every entry, with the exported name of its
// function, so a loader can fill the table by name.
template <typename Visit>
void forEachEngineFunction(EngineFunctions& table, Visit&& visit) {
    CALV_ENGINE_FUNCTIONS(CALV_FUNCTION_VISIT)
}

// The table of the functions linked into this program (defined apart from
// the binding, so a program that loads the library links none of them).
const EngineFunctions& linkedEngineFunctions();

}  // namespace tavro::rtc::extension
