#include "extension/CalvorineEngine.h"

#include <cstdint>

#include "effect/api/vqe_effect_api.h"
#include "effect/api/vqe_pixel_convert_api.h"
#include "foundation/log/VQELog.h"

namespace tavro::rtc::extension {
namespace {

static_assert(sizeof(vqe_effect_handle_t) <= sizeof(EffectHandle), "an effect handle fits the adapter's number");

// The C interface's pointer-sized handle and the adapter's number are the same bits.
vqe_effect_handle_t toC(EffectHandle handle) {
    return reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(handle));
}
EffectHandle fromC(vqe_effect_handle_t handle) {
    return static_cast<EffectHandle>(reinterpret_cast<uintptr_t>(handle));
}

// Operations whose C function is not part of this build yet: refused with the
// C interface's "not available" code and a log line, never a false success.
int unavailable(const char* name) {
    VQE_LOGE("%s: not available in this build of the engine", name);
    return VQE_RESULT_NOT_INITIALISED;
}

}  // namespace

int CalvorineEngine::vqe_effect_ai_create(EffectHandle* handle) {
    if (!handle) return ::vqe_effect_ai_create(nullptr);
    vqe_effect_handle_t created = nullptr;
    const int ret = ::vqe_effect_ai_create(&created);
    if (ret == 0) *handle = fromC(created);
    return ret;
}

void CalvorineEngine::vqe_effect_ai_destroy(EffectHandle handle) { ::vqe_effect_ai_destroy(toC(handle)); }

int CalvorineEngine::vqe_effect_ai_use_pipeline_processor(EffectHandle, int) {
    return unavailable("vqe_effect_ai_use_pipeline_processor");
}

int CalvorineEngine::vqe_effect_ai_init(EffectHandle, int, int, const char*, const char*) {
    return unavailable("vqe_effect_ai_init");
}

int CalvorineEngine::vqe_effect_ai_composer_set_mode(EffectHandle, int, int) {
    return unavailable("vqe_effect_ai_composer_set_mode");
}

int CalvorineEngine::vqe_effect_ai_set_orientation(EffectHandle, int) {
    return unavailable("vqe_effect_ai_set_orientation");
}

int CalvorineEngine::vqe_effect_ai_composer_set_nodes(EffectHandle, const char**, int) {
    return unavailable("vqe_effect_ai_composer_set_nodes");
}

int CalvorineEngine::vqe_effect_ai_composer_update_node(EffectHandle, const char*, const char*, float) {
    return unavailable("vqe_effect_ai_composer_update_node");
}

int CalvorineEngine::vqe_effect_ai_set_effect(EffectHandle, const char*) {
    return unavailable("vqe_effect_ai_set_effect");
}

int CalvorineEngine::vqe_effect_ai_set_color_filter_v2(EffectHandle, const char*) {
    return unavailable("vqe_effect_ai_set_color_filter_v2");
}

int CalvorineEngine::vqe_effect_ai_set_intensity(EffectHandle, int, float) {
    return unavailable("vqe_effect_ai_set_intensity");
}

int CalvorineEngine::vqe_effect_ai_set_width_height(EffectHandle, int, int) {
    return unavailable("vqe_effect_ai_set_width_height");
}

int CalvorineEngine::vqe_effect_ai_algorithm_buffer(EffectHandle, const unsigned char*, int, int, int, int,
                                                    double) {
    return unavailable("vqe_effect_ai_algorithm_buffer");
}

int CalvorineEngine::vqe_effect_ai_process_buffer(EffectHandle, const unsigned char*, int, int, int, int,
                                                  unsigned char*, int, double) {
    return unavailable("vqe_effect_ai_process_buffer");
}

int CalvorineEngine::cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                                  int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) {
    return ::cvt_yuv2rgba(source, rgba, format, sourceWidth, sourceHeight, destWidth, destHeight, rotation, mirror);
}

int CalvorineEngine::cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width,
                                  int height) {
    return ::cvt_rgba2yuv(rgba, dest, format, width, height);
}

CalvorineEngine& calvorineEngine() {
    static CalvorineEngine engine;
    return engine;
}

}  // namespace tavro::rtc::extension
