// The action-detection module's C functions.
#include <exception>
#include <new>

#include "vision/api/ActionApi.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/action_detection/src/ActionDetection.h"

using vorpa::action_detection::BaseStreamAnalyzer;
using vorpa::action_detection::JointFrame;

namespace {
BaseStreamAnalyzer* analyzerOf(void* h) { return static_cast<BaseStreamAnalyzer*>(h); }
}  // namespace

VORPA_EXPORT int32_t AD_CreateHandler(void** handle) {
    if (!handle) return -3;
    auto* a = new (std::nothrow) BaseStreamAnalyzer();
    *handle = a;
    return a ? 0 : -18;
}

VORPA_EXPORT int32_t AD_InitModel(void* handle, const char* path, int64_t type) {
    if (!path) return -3;
    if (!handle) return -16;
    try {
        const int r = analyzerOf(handle)->create_analyzer(int(type));
        if (r != 0) return r;
        return analyzerOf(handle)->init_model(int(type), path);
    } catch (const std::exception&) {
        return -18;
    }
}

VORPA_EXPORT int32_t AD_InitModelFromBuf(void* handle, const char* data, int64_t size, int64_t type) {
    if (!data) return -3;
    if (!handle) return -16;
    if (size < 0) return -3;
    try {
        const int r = analyzerOf(handle)->create_analyzer(int(type));
        if (r != 0) return r;
        return analyzerOf(handle)->init_model_from_buf(int(type), reinterpret_cast<const unsigned char*>(data),
                                                       size_t(size));
    } catch (const std::exception&) {
        return -18;
    }
}

VORPA_EXPORT int32_t AD_DoActionDetection(void* handle, const vision::ActionDetectInput* input, int64_t* actions) {
    if (!input || !actions) return -3;
    if (!handle) return -16;
    try {
        BaseStreamAnalyzer& a = *analyzerOf(handle);
        JointFrame frame;
        for (const vision::ActionPoint& p : input->points) frame.push_back({p.x, p.y, p.visible != 0});
        a.update(frame);
        const uint64_t flags = uint64_t(input->kind);
        uint64_t r = 0;
        if (flags & 1) {
            a.analyze_sequence(vorpa::action_detection::AD_MODEL_STATIC);
            r = a.static_result();
        }
        if (flags & 2) {
            a.analyze_sequence(vorpa::action_detection::AD_MODEL_SEQUENCE);
            r += a.sequence_result();
        }
        *actions = int64_t(r);
        return 0;
    } catch (const std::exception&) {
        return -18;
    }
}

VORPA_EXPORT int32_t AD_ReleaseHandle(void* handle) {
    delete analyzerOf(handle);
    return 0;
}

namespace vision {

void registerActionDetectionModule() {
    static const ActionDetectApi table = {&AD_CreateHandler, &AD_InitModelFromBuf, &AD_DoActionDetection,
                                          &AD_ReleaseHandle};
    ModuleRegistry<ActionDetectApi>::set(&table);
}

}  // namespace vision
