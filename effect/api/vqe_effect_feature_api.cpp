// Feature-handle calls: add, find, delete, the object behind a handle and
// intensities by type.
#include <string>
#include <utility>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_feature_api.h"
#include "effect/asyn_api/AsynMsgTarget.h"
#include "effect/base/BuiltinResourceFeature.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/VQEBaseFeature.h"

using namespace VQE;
using namespace VQE::api;

namespace {

// A feature handle's instance is its low half: the call frame reads just that.
void* instanceOf(uint64_t featureHandle) { return handleOfSlot(getEffectManageHandle(featureHandle)); }

template <class Work>
int framed(const char* function, const void* handle, Work&& work) {
    return noThrow(function, [&]() { return callEffect(handle, work); });
}

// A feature handle whose instance half is 0 names no instance (-6), unlike a
// null instance handle.
template <class Work>
int framedFeature(const char* function, uint64_t featureHandle, Work&& work) {
    if (getEffectManageHandle(featureHandle) == 0) return kApiUnknownHandle;
    return framed(function, instanceOf(featureHandle), std::forward<Work>(work));
}

// The feature kind a typed intensity needs: a built-in feature of that type
// name, or any feature; null type for "no such row".
struct ParamRow {
    bool handled;
    const char* builtinType;  // null: any feature
};

ParamRow paramRow(int type) {
    const char* beauty = AsynMsgTarget::builtinFeatureType(AsynMsgTarget::kFaceBeauty);
    const char* reshape = AsynMsgTarget::builtinFeatureType(AsynMsgTarget::kFaceReshape);
    switch (type) {
        case 1: case 2: case 9: return {true, beauty};
        case 3: case 4: case 5: return {true, reshape};
        case 10: case 11: return {true, nullptr};
        default: return {false, nullptr};
    }
}

void setParam(EffectManager& manager, uint64_t featureHandle, int type, float value) {
    const ParamRow row = paramRow(type);
    if (!row.handled) return;
    VQEBaseFeature* feature = manager.getFeaturePointer(featureHandle);
    if (!feature) return;
    if (!row.builtinType) {
        feature->setIntensity(value);
        return;
    }
    // Typed intensities only mean something to the built-in feature they name.
    auto* builtin = dynamic_cast<BuiltinResourceFeature*>(feature);
    if (!builtin || feature->getType() != row.builtinType) {
        VQE_LOG(6, "vqe_effect_set_param: type %d does not apply to feature %s", type, feature->getType().c_str());
        return;
    }
    builtin->setTypedIntensity(type, value);
}

}  // namespace

VQE_EXPORT int vqe_effect_beautify_set_width_height(vqe_effect_handle_t handle, int width, int height) {
    trace(__func__, handle, width, height);
    return framed(__func__, handle, [&](EffectManager& e) { return e.setDisplayMetric(width, height); });
}

VQE_EXPORT int vqe_effect_add_feature(vqe_effect_handle_t handle, const char* name, uint64_t* featureHandle) {
    trace(__func__, handle, name ? name : "");
    return framed(__func__, handle, [&](EffectManager& e) {
        EffectQuorerSetter setter(e.lustrinHost());
        return e.addFeature(name, featureHandle);
    });
}

VQE_EXPORT int vqe_effect_get_feature(vqe_effect_handle_t handle, const char* type, uint64_t* featureHandle) {
    trace(__func__, handle, type ? type : "");
    return framed(__func__, handle, [&](EffectManager& e) { return e.getFeature(type, featureHandle); });
}

VQE_EXPORT void vqe_effect_delete_feature(uint64_t featureHandle) {
    noThrowVoid(__func__, [&] {
        trace(__func__, featureHandle);
        if (!featureHandle) return;
        framedFeature(__func__, featureHandle, [&](EffectManager& e) {
            // The instance's context stays installed while the destructor runs.
            EffectQuorerSetter setter(e.lustrinHost());
            e.deleteFeature(featureHandle);
            return 0;
        });
    });
}

VQE_EXPORT int vexod_get_feature_pointer_by_handle(uint64_t featureHandle, void** feature) {
    trace(__func__, featureHandle);
    if (!featureHandle) return kApiNoFeature;
    if (!feature) {
        VQE_LOG(6, "vexod_get_feature_pointer_by_handle: null out pointer");
        return kApiNullHandle;
    }
    *feature = nullptr;
    return framedFeature(__func__, featureHandle, [&](EffectManager& e) {
        VQEBaseFeature* found = e.getFeaturePointer(featureHandle);
        *feature = found;
        return found ? int{kApiOk} : int{kApiFeatureNotMade};
    });
}

VQE_EXPORT int vqe_effect_set_param(uint64_t featureHandle, int type, float value) {
    trace(__func__, featureHandle, type, value);
    if (!featureHandle) return kApiNoFeature;
    return framedFeature(__func__, featureHandle, [&](EffectManager& e) {
        EffectQuorerSetter setter(e.lustrinHost());
        setParam(e, featureHandle, type, value);
        return int{kApiOk};
    });
}
