#pragma once
// The effect engine as the host adapter sees it: exactly the operations of the
// engine's simplified C interface that the adapter calls, with their argument
// lists.  The adapter talks to the engine only through the installed
// EngineApi, so the binding to the exported C functions lives in one place and
// tests can put a recording engine in its stead.
//
// Design rules:
//  - Every operation but destroy answers the C function's int code: 0
//    success, non-zero failure.
//  - The adapter calls the engine only under its delegate's lock, so one
//    handle never sees two calls at once.
//  - No binding installed means no engine: the adapter refuses the calls that
//    need one with kExtNoEngine and a log line; it never pretends success.

#include <cstdint>

namespace tavro::rtc::extension {

// The effect handle of the simplified C interface; 0 is no handle.  The C
// interface hands it out as a pointer-sized opaque value; the adapter keeps
// it as a 64-bit number (it is stored in an atomic and logged).
using EffectHandle = std::int64_t;

// Pixel format codes of the C interface's buffer calls.
constexpr int kEnginePixelRgba = 0;
constexpr int kEnginePixelI420 = 5;

class EngineApi {
public:
    virtual ~EngineApi() = default;

    virtual int vqe_effect_ai_create(EffectHandle* handle) = 0;
    // Ends the handle; like the C function it answers nothing (an unknown
    // handle is the engine's to log).
    virtual void vqe_effect_ai_destroy(EffectHandle handle) = 0;
    virtual int vqe_effect_ai_use_pipeline_processor(EffectHandle handle, int flag) = 0;
    virtual int vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                                   const char* deviceName) = 0;
    virtual int vqe_effect_ai_composer_set_mode(EffectHandle handle, int mode, int orderType) = 0;
    virtual int vqe_effect_ai_set_orientation(EffectHandle handle, int orientation) = 0;
    virtual int vqe_effect_ai_composer_set_nodes(EffectHandle handle, const char** nodePaths, int count) = 0;
    virtual int vqe_effect_ai_composer_update_node(EffectHandle handle, const char* nodePath,
                                                   const char* nodeTag, float value) = 0;
    virtual int vqe_effect_ai_set_effect(EffectHandle handle, const char* path) = 0;
    virtual int vqe_effect_ai_set_color_filter_v2(EffectHandle handle, const char* path) = 0;
    virtual int vqe_effect_ai_set_intensity(EffectHandle handle, int type, float value) = 0;
    virtual int vqe_effect_ai_set_width_height(EffectHandle handle, int width, int height) = 0;
    virtual int vqe_effect_ai_algorithm_buffer(EffectHandle handle, const unsigned char* pixels, int format,
                                               int width, int height, int stride, double timestampMs) = 0;
    virtual int vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat,
                                             int width, int height, int stride, unsigned char* output,
                                             int outputFormat, double timestampMs) = 0;
    // CPU conversions of the C interface: YUV (format 5 I420) to tightly
    // packed RGBA of the destination size, rotation 0 and no mirror for the
    // adapter; and RGBA back into the YUV layout.
    virtual int cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                             int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) = 0;
    virtual int cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width,
                             int height) = 0;
};

// The process's engine binding, or null when none is installed.  Installing
// does not take ownership; the binding must outlive every delegate made while
// it was installed.
EngineApi* installedEngineApi();
void installEngineApi(EngineApi* api);

}  // namespace tavro::rtc::extension
