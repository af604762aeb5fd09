#include "extension/tests/FakeEngine.h"

#include <sstream>

#include "platform/gl/GLContext.h"
#include "platform/host_sdk/PixelConvert.h"

namespace extension_test {
namespace {

std::string num(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

std::string str(const char* s) { return s ? s : "(null)"; }

}  // namespace

int FakeEngine::record(EngineCall call) {
    platform::GLContext* current = platform::GLContext::current();
    call.glCurrent = current != nullptr;
    call.glApi = current ? current->getVersion() : 0;
    std::lock_guard<std::mutex> lock(m_lock);
    auto it = m_results.find(call.name);
    const int code = it == m_results.end() ? 0 : it->second;
    m_calls.push_back(std::move(call));
    return code;
}

std::vector<EngineCall> FakeEngine::calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

std::vector<std::string> FakeEngine::names() const {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<std::string> names;
    for (const auto& c : m_calls) names.push_back(c.name);
    return names;
}

void FakeEngine::clearCalls() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

void FakeEngine::setResult(const std::string& name, int code) {
    std::lock_guard<std::mutex> lock(m_lock);
    m_results[name] = code;
}

int FakeEngine::liveHandles() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return static_cast<int>(m_live.size());
}

int FakeEngine::vqe_effect_ai_create(EffectHandle* handle) {
    const int code = record({"vqe_effect_ai_create", {}});
    if (!handle) return -5;
    if (code != 0) return code;
    std::lock_guard<std::mutex> lock(m_lock);
    *handle = ++m_next;
    m_live.insert(*handle);
    return 0;
}

void FakeEngine::vqe_effect_ai_destroy(EffectHandle handle) {
    record({"vqe_effect_ai_destroy", {num(handle)}});
    std::lock_guard<std::mutex> lock(m_lock);
    m_live.erase(handle);
}

int FakeEngine::vqe_effect_ai_use_pipeline_processor(EffectHandle handle, int flag) {
    return record({"vqe_effect_ai_use_pipeline_processor", {num(handle), num(flag)}});
}

int FakeEngine::vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                                   const char* deviceName) {
    return record({"vqe_effect_ai_init", {num(handle), num(width), num(height), str(modelDir), str(deviceName)}});
}

int FakeEngine::vqe_effect_ai_composer_set_mode(EffectHandle handle, int mode, int orderType) {
    return record({"vqe_effect_ai_composer_set_mode", {num(handle), num(mode), num(orderType)}});
}

int FakeEngine::vqe_effect_ai_set_orientation(EffectHandle handle, int orientation) {
    return record({"vqe_effect_ai_set_orientation", {num(handle), num(orientation)}});
}

int FakeEngine::vqe_effect_ai_composer_set_nodes(EffectHandle handle, const char** nodePaths, int count) {
    std::string joined;
    for (int i = 0; i < count; ++i) joined += (i ? "," : "") + str(nodePaths[i]);
    return record({"vqe_effect_ai_composer_set_nodes", {num(handle), joined, num(count)}});
}

int FakeEngine::vqe_effect_ai_composer_update_node(EffectHandle handle, const char* nodePath, const char* nodeTag,
                                                   float value) {
    return record({"vqe_effect_ai_composer_update_node", {num(handle), str(nodePath), str(nodeTag), num(value)}});
}

int FakeEngine::vqe_effect_ai_set_effect(EffectHandle handle, const char* path) {
    return record({"vqe_effect_ai_set_effect", {num(handle), str(path)}});
}

int FakeEngine::vqe_effect_ai_set_color_filter_v2(EffectHandle handle, const char* path) {
    return record({"vqe_effect_ai_set_color_filter_v2", {num(handle), str(path)}});
}

int FakeEngine::vqe_effect_ai_set_intensity(EffectHandle handle, int type, float value) {
    return record({"vqe_effect_ai_set_intensity", {num(handle), num(type), num(value)}});
}

int FakeEngine::vqe_effect_ai_set_width_height(EffectHandle handle, int width, int height) {
    return record({"vqe_effect_ai_set_width_height", {num(handle), num(width), num(height)}});
}

int FakeEngine::vqe_effect_ai_algorithm_buffer(EffectHandle handle, const unsigned char* pixels, int format,
                                               int width, int height, int stride, double timestampMs) {
    EngineCall call{"vqe_effect_ai_algorithm_buffer", {num(handle), num(format), num(width), num(height), num(stride)}};
    call.pixelsIn = pixels;
    call.timestamp = timestampMs;
    return record(std::move(call));
}

int FakeEngine::vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat,
                                             int width, int height, int stride, unsigned char* output,
                                             int outputFormat, double timestampMs) {
    EngineCall call{"vqe_effect_ai_process_buffer",
                    {num(handle), num(inputFormat), num(width), num(height), num(stride), num(outputFormat)}};
    call.pixelsIn = input;
    call.pixelsOut = output;
    call.timestamp = timestampMs;
    const int code = record(std::move(call));
    if (code == 0 && input && output) {
        const size_t bytes = static_cast<size_t>(width) * height * 4;
        for (size_t i = 0; i < bytes; i += 4) {
            output[i] = 255 - input[i];
            output[i + 1] = 255 - input[i + 1];
            output[i + 2] = 255 - input[i + 2];
            output[i + 3] = input[i + 3];
        }
    }
    return code;
}

int FakeEngine::cvt_yuv2rgba(const unsigned char* source, unsigned char* rgba, int format, int sourceWidth,
                             int sourceHeight, int destWidth, int destHeight, int rotation, bool mirror) {
    EngineCall call{"cvt_yuv2rgba", {num(format), num(sourceWidth), num(sourceHeight), num(destWidth),
                                     num(destHeight), num(rotation), mirror ? "mirror" : "no-mirror"}};
    call.pixelsIn = source;
    call.pixelsOut = rgba;
    const int code = record(std::move(call));
    if (code != 0) return code;
    if (format != 5 || sourceWidth != destWidth || sourceHeight != destHeight || rotation != 0 || mirror) return -1;
    return tavro::media::i420ToRgba(source, sourceWidth, sourceHeight, rgba) ? 0 : -1;
}

int FakeEngine::cvt_rgba2yuv(const unsigned char* rgba, unsigned char* dest, int format, int width, int height) {
    EngineCall call{"cvt_rgba2yuv", {num(format), num(width), num(height)}};
    call.pixelsIn = rgba;
    call.pixelsOut = dest;
    const int code = record(std::move(call));
    if (code != 0) return code;
    if (format != 5) return -1;
    return tavro::media::rgbaToI420(rgba, width, height, dest) ? 0 : -1;
}

}  // namespace extension_test
