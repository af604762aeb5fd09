#include "extension/CalvorineEngine.h"

#include <cstdint>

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

}  // namespace

int CalvorineEngine::vqe_effect_ai_create(EffectHandle* handle) {
    if (!handle) return m_fn.create(nullptr);
    vqe_effect_handle_t created = nullptr;
    const int ret = m_fn.create(&created);
    if (ret == 0) *handle = fromC(created);
    return ret;
}

void CalvorineEngine::vqe_effect_ai_destroy(EffectHandle handle) { m_fn.destroy(toC(handle)); }

int CalvorineEngine::vqe_effect_ai_use_pipeline_processor(EffectHandle handle, int flag) {
    const int ret = m_fn.usePipelineProcessor(toC(handle), flag != 0);
    // An engine built without the pipeline processor answers "not available";
    // switching it off then asks for the state the engine is already in.
    if (ret == VQE_RESULT_NOT_INITIALISED && flag == 0) {
        VQE_LOGI("vqe_effect_ai_use_pipeline_processor: no pipeline processor in this engine; it stays off");
        return VQE_RESULT_OK;
    }
    return ret;
}

int CalvorineEngine::vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                                        const char* deviceName) {
    return m_fn.init(toC(handle), width, height, modelDir, deviceName);
}

int CalvorineEngine::vqe_effect_ai_composer_set_mode(EffectHandle handle, int mode, int orderType) {
    return m_fn.composerSetMode(toC(handle), mode, orderType);
}

int CalvorineEngine::vqe_effect_ai_set_orientation(EffectHandle handle, int orientation) {
    return m_fn.setOrientation(toC(handle), orientation);
}

int CalvorineEngine::vqe_effect_ai_composer_set_nodes(EffectHandle handle, const char** nodePaths, int count) {
    return m_fn.composerSetNodes(toC(handle), nodePaths, count);
}

int CalvorineEngine::vqe_effect_ai_composer_update_node(EffectHandle handle, const char* nodePath,
                                                        const char* nodeTag, float value) {
    return m_fn.composerUpdateNode(toC(handle), nodePath, nodeTag, value);
}

int CalvorineEngine::vqe_effect_ai_set_effect(EffectHandle handle, const char* path) {
    return m_fn.setEffect(toC(handle), path);
}

int CalvorineEngine::vqe_effect_ai_set_color_filter_v2(EffectHandle handle, const char* path) {
    return m_fn.setColorFilterV2(toC(handle), path);
}

int CalvorineEngine::vqe_effect_ai_set_intensity(EffectHandle handle, int type, float value) {
    return m_fn.setIntensity(toC(handle), type, value);
}

int CalvorineEngine::vqe_effect_ai_set_width_height(EffectHandle handle, int width, int height) {
    return m_fn.setWidthHeight(toC(handle), width, height);
}

int CalvorineEngine::vqe_effect_ai_algorithm_buffer(EffectHandle handle, const unsigned char* pixels, int format,
                                                    int width, int height, int stride, double timestampMs) {
    return m_fn.algorithmBuffer(toC(handle), pixels, format, width, height, stride, timestampMs);
}

int CalvorineEngine::vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat,
                                                  int width, int height, int stride, unsigned char* output,
                                                  int outputFormat, double timestampMs) {
    return m_fn.processBuffer(toC(handle), input, inputFormat, width, height, stride, output,
                                          outputFormat, timestampMs);
}

int CalvorineEngine::cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                                  int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) {
    return m_fn.yuvToRgba(source, rgba, format, sourceWidth, sourceHeight, destWidth, destHeight, rotation, mirror);
}

int CalvorineEngine::cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width,
                                  int height) {
    return m_fn.rgbaToYuv(rgba, dest, format, width, height);
}

}  // namespace tavro::rtc::extension
