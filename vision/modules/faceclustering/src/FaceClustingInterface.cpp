#include "vision/modules/faceclustering/src/FaceClustingInterface.h"

#include <cstdlib>
#include <limits>
#include <string>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/faceclustering/src/FaceClusting.h"
#include "vision/modules/faceclustering/src/IncrementallyClustering.h"

using vorpa::faceclusting::FaceClusting;

namespace {
FaceClusting* HandleOf(void* handle) {
    if (!handle) vorpa::VorpaLog("FaceClusting: null handle\n");
    return static_cast<FaceClusting*>(handle);
}
}  // namespace

int FaceClusting_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&] {
        if (!handle) return vorpa::VORPA_ERR_FAILED;
        *handle = new FaceClusting();
        return vorpa::VORPA_OK;
    });
}

int FaceClusting_SetParamF(void* handle, int kind, float value) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    const int asInt = static_cast<int>(value);
    switch (kind) {
        case 1: h->recognition.setThreshold(value); break;
        case 2:
            if (value < 0.f) return -1;
            h->feature_dim = asInt;
            break;
        case 3: h->dist_threshold = value; break;
        case 4: h->link_type = asInt; break;
        case 5: h->distance_type = asInt; break;
        case 6: h->size_factor_floor = value; break;
        case 7: h->size_factor_slope = value; break;
        case 8: h->batch_factor_floor = value; break;
        case 9: h->batch_factor_slope = value; break;
        case 10: h->batch_threshold = value; break;
        case 11: h->batch_size = asInt; break;
        case 12:
            if (asInt >= 1 && asInt <= 10) h->max_merge_rounds = asInt;
            break;
        default: break;
    }
    return 0;
}

int FaceClusting_DoClustering(void* handle, const float* features, int count,
                              std::vector<std::vector<int>>& clusters) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    return vorpa::guardedCall(__func__, [&] { return vorpa::faceclusting::DoClustering(*h, features, count, clusters); });
}

int FaceClusting_DoClusteringBatch(void* handle, const float* features, int count,
                                   std::vector<std::vector<int>>& clusters) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    return vorpa::guardedCall(__func__,
                              [&] { return vorpa::faceclusting::DoClusteringBatch(*h, features, count, clusters); });
}

int FaceClusting_DoIncrementallyClusting(void* handle, const float* features, int count,
                                         const std::map<int, std::vector<int>>& clusters, const float* new_features,
                                         int new_count, std::map<int, std::vector<int>>& assignment) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    if (!features || !new_features || count < 0 || new_count < 0) return -1;
    return vorpa::guardedCall(__func__, [&] {
        vorpa::faceclusting::IncrementallyClustering inc;
        if (!inc.Init(h->dist_threshold, features, count, h->feature_dim, clusters)) return -2;
        if (!inc.AddSamples(new_features, new_count, assignment)) return -3;
        return 0;
    });
}

int FaceClusting_SetModelFromBuf(void* handle, const char* data, int length) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    return vorpa::guardedCall(__func__, [&] {
        vorpa::package::ModelPackage pack(vorpa::package::packageKey("faceclustering"));
        if (!data || length <= 0 || pack.InitFromBuf(data, length) != 0) {
            vorpa::VorpaLog("InitModel fails\n");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        std::map<std::string, std::string> model;
        if (pack.Extract("base", model) != 0 || !model.count("weight")) {
            vorpa::VorpaLog("Model your provide not contain weight file\n");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const std::string& weight = model["weight"];
        if (weight.size() > static_cast<size_t>(std::numeric_limits<int>::max())) return vorpa::VORPA_ERR_MODEL_LOAD;
        return h->recognition.init_data(weight.data(), static_cast<int>(weight.size()));
    });
}

int FaceClusting_SetModel(void* handle, const char* path) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    unsigned char* buf = nullptr;
    int len = 0;
    if (!path || vorpa::ReadFileToBuf(path, &buf, len) != 0) {
        vorpa::VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
        return vorpa::VORPA_ERR_MODEL_LOAD;
    }
    const int rc = FaceClusting_SetModelFromBuf(handle, reinterpret_cast<const char*>(buf), len);
    std::free(buf);
    return rc;
}

int FaceClusting_DoRecognition(void* handle, const float* features, int count, std::vector<int>& identities) {
    FaceClusting* h = HandleOf(handle);
    if (!h) return -1;
    if (!h->recognition.loaded()) {
        vorpa::VorpaLog("model has not been inited correct yet! please init the model after DoRecongnition\n");
        return -1;
    }
    return vorpa::guardedCall(__func__, [&] { return h->recognition.match_batch(features, count, identities); });
}

int FaceClusting_ReleaseHandle(void* handle) {
    if (!handle) return -1;
    delete static_cast<FaceClusting*>(handle);
    return 0;
}
