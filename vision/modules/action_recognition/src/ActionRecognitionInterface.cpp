// The action-recognition module's C functions.
#include <cstdlib>
#include <exception>
#include <map>
#include <memory>
#include <new>
#include <string>

#include "inference/core/Thrustor.h"
#include "vision/api/ActionApi.h"
#include "vision/modules/action_recognition/ActionRecognitionModule.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/core/VorpaExport.h"
#include "vision/modules/action_recognition/src/ActionRecognition.h"

namespace {

using namespace vorpa::module::action_recognition;

struct Handle {
    ActionRecognitionHandler handler;
    std::unique_ptr<brevalto::Thrustor> net;  // built by loading; recognition itself runs no network
};

Handle* handleOf(void* h) { return static_cast<Handle*>(h); }

}  // namespace

VORPA_EXPORT int32_t ActionRecognition_CreateHandle(void** handle) {
    if (!handle) return -104;
    auto* h = new (std::nothrow) Handle();
    if (h) h->net.reset(new (std::nothrow) brevalto::Thrustor());
    if (!h || !h->net) {
        delete h;
        *handle = nullptr;
        return -103;
    }
    *handle = h;
    return 0;
}

VORPA_EXPORT int32_t ActionRecognition_LoadModelFromBuff(void* handle, int32_t /*modelType*/, const char* buffer,
                                                         int32_t length) {
    if (!handle) return -108;
    if (!buffer) return -109;
    vorpa::package::ModelPackage pkg(vorpa::package::packageKey("action_recognition"));
    if (pkg.InitFromBuf(buffer, length) != 0) {
        vorpa::VorpaLog("InitModel fails\n");
        return -5;
    }
    std::map<std::string, std::string> entry;
    if (pkg.Extract("base", entry) != 0 || !entry.count("config") || !entry.count("weight")) {
        vorpa::VorpaLog("Model your provide don't contain config or weight\n");
        return -5;
    }
    const std::string& w = entry["weight"];
    if (handleOf(handle)->net->CreateNet(entry["config"].c_str(), reinterpret_cast<const signed char*>(w.data()),
                                         int64_t(w.size()), {}) != 0)
        return -105;
    return 0;
}

VORPA_EXPORT int32_t ActionRecognition_LoadModel(void* handle, int32_t modelType, const char* path) {
    if (!handle) return -108;
    if (!path) return -109;
    unsigned char* buf = nullptr;
    int len = 0;
    if (vorpa::ReadFileToBuf(path, &buf, len) != 0) {
        vorpa::VorpaLog("Fails read model_path: %s\n", path);
        return -5;
    }
    const int32_t r = ActionRecognition_LoadModelFromBuff(handle, modelType, reinterpret_cast<const char*>(buf), len);
    std::free(buf);
    return r;
}

VORPA_EXPORT int32_t ActionRecognition_SetParamF(void* handle, int32_t kind, float value) {
    if (!handle) return -108;
    return handleOf(handle)->handler.SetParamF(kind, value);
}

VORPA_EXPORT int32_t ActionRecognition_SetSkeletonHandle(void* handle, void* skeleton) {
    if (!handle) return -108;
    return handleOf(handle)->handler.SetSkeletonHandle(skeleton);
}

VORPA_EXPORT int32_t ActionRecognition_SetTemplateParams(void* handle, const float* feat, int32_t num,
                                                         const int32_t* centerNum, const float* weights,
                                                         const float* low, const float* high, const float* threshold) {
    if (!handle) return -108;
    try {
        return handleOf(handle)->handler.SetTemplateParams(feat, num, centerNum, weights, low, high, threshold);
    } catch (const std::exception&) {
        return -103;
    }
}

VORPA_EXPORT ActionRecognitionTemplate* ActionRecognition_LoadTemplateFromBuff(void* handle, const char* buffer,
                                                                               int64_t length) {
    if (!handle) return nullptr;
    auto* t = static_cast<ActionRecognitionTemplate*>(std::calloc(1, sizeof(ActionRecognitionTemplate)));
    if (!t) return nullptr;
    if (ParseTemplateBuffer(reinterpret_cast<const uint8_t*>(buffer), length, *t) != 0) {
        std::free(t);
        return nullptr;
    }
    return t;
}

VORPA_EXPORT int32_t ActionRecognition_FreeTemplateMemory(ActionRecognitionTemplate* t) {
    if (t) {
        FreeTemplate(*t);
        std::free(t);
    }
    return 0;
}

VORPA_EXPORT int32_t ActionRecognition_DO(void* handle, const ActionRecognitionArgs* args, ActionRecognitionRet* ret) {
    if (!handle) return -108;
    if (!args) return -104;
    try {
        return handleOf(handle)->handler.Do(*args, ret);
    } catch (const std::exception&) {
        return -103;
    }
}

VORPA_EXPORT ActionRecognitionRet* ActionRecognition_MallocResultMemory(void* handle) {
    if (!handle) return nullptr;
    auto* r = static_cast<ActionRecognitionRet*>(std::calloc(1, sizeof(ActionRecognitionRet)));
    if (!r) return nullptr;
    const size_t people = kMaxTargetNum, centres = size_t(kMaxTemplateNum) * kMaxCenters;
    r->rects = static_cast<AIRect*>(std::malloc(sizeof(AIRect) * people));
    r->keypoints = static_cast<AIKeypoint*>(std::malloc(sizeof(AIKeypoint) * people * kJointNum));
    r->tracking_IDs = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * people));
    r->is_valid = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * people));
    r->kpt_dists = static_cast<float*>(std::malloc(sizeof(float) * people * centres * kValidJointNum));
    r->scores = static_cast<float*>(std::malloc(sizeof(float) * people * centres));
    r->labels = static_cast<int32_t*>(std::malloc(sizeof(int32_t) * people));
    if (!r->rects || !r->keypoints || !r->tracking_IDs || !r->is_valid || !r->kpt_dists || !r->scores || !r->labels) {
        std::free(r->rects);
        std::free(r->keypoints);
        std::free(r->tracking_IDs);
        std::free(r->is_valid);
        std::free(r->kpt_dists);
        std::free(r->scores);
        std::free(r->labels);
        std::free(r);
        return nullptr;
    }
    return r;
}

VORPA_EXPORT int32_t ActionRecognition_FreeResultMemory(ActionRecognitionRet* r) {
    if (!r) return 0;
    std::free(r->rects);
    std::free(r->keypoints);
    std::free(r->tracking_IDs);
    std::free(r->is_valid);
    std::free(r->kpt_dists);
    std::free(r->scores);
    std::free(r->labels);
    std::free(r);
    return 0;
}

VORPA_EXPORT int32_t ActionRecognition_DbgPretty(void* handle) { return handle ? 0 : -108; }

VORPA_EXPORT int32_t ActionRecognition_ReleaseHandle(void* handle) {
    if (!handle) return -108;
    delete handleOf(handle);
    return 0;
}

namespace vision {

void registerActionRecognitionModule() {
    static const ActionRecognitionApi table = {
        &ActionRecognition_CreateHandle,         &ActionRecognition_LoadModel,
        &ActionRecognition_LoadModelFromBuff,    &ActionRecognition_SetParamF,
        &ActionRecognition_SetSkeletonHandle,    &ActionRecognition_SetTemplateParams,
        &ActionRecognition_LoadTemplateFromBuff, &ActionRecognition_FreeTemplateMemory,
        &ActionRecognition_DO,                   &ActionRecognition_MallocResultMemory,
        &ActionRecognition_FreeResultMemory,     &ActionRecognition_DbgPretty,
        &ActionRecognition_ReleaseHandle,
    };
    ModuleRegistry<ActionRecognitionApi>::set(&table);
}

}  // namespace vision
