#pragma once
// A recording stand-in for the effects engine: answers every call with a
// configurable code, records each call with its arguments, whether a GL
// context was current, and converts pixels with the host's conversions.
// Its "rendering" inverts RGB, so a processed frame is easy to recognise.

#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "extension/EngineApi.h"

namespace extension_test {

using tavro::rtc::extension::EffectHandle;

struct EngineCall {
    std::string name;
    // Arguments as text, in order ("12", "0.5", "a,b").
    std::vector<std::string> args;
    const void* pixelsIn = nullptr;
    const void* pixelsOut = nullptr;
    double timestamp = 0;
    bool glCurrent = false;
    int glApi = 0;
};

class FakeEngine : public tavro::rtc::extension::EngineApi {
public:
    std::vector<EngineCall> calls() const;
    std::vector<std::string> names() const;
    void clearCalls();
    // Every later call of `name` answers `code`.
    void setResult(const std::string& name, int code);
    int liveHandles() const;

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
    int record(EngineCall call);

    mutable std::mutex m_lock;
    std::vector<EngineCall> m_calls;
    std::map<std::string, int> m_results;
    std::set<EffectHandle> m_live;
    EffectHandle m_next = 0x1000;
};

// Installs a FakeEngine for the scope's lifetime.
class ScopedFakeEngine {
public:
    ScopedFakeEngine() { tavro::rtc::extension::installEngineApi(&engine); }
    ~ScopedFakeEngine() { tavro::rtc::extension::installEngineApi(nullptr); }
    FakeEngine engine;
};

}  // namespace extension_test
