// Built-in feature setters and colour filters of the C interface: each either
// calls the effect manager's setter on the built-in feature's handle or, with
// queued requests switched on, queues the request for the next frame.
#include <algorithm>
#include <cmath>
#include <mutex>
#include <string>

#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/base/EffectManager.h"

using namespace VQE;
using namespace VQE::api;

namespace {

using F = AsynMsgTarget::BuiltinFeature;

// Adjustment packages are looked up and switched one call at a time.
std::mutex& adjustmentLock() {
    static std::mutex lock;
    return lock;
}

float clampPosition(float position) { return std::min(1.f, std::max(0.f, position)); }

// A queued request: 0, or -1 when the request queue refused it (it is lost;
// the queue logged why).
int queued(EffectManager& e, const google::protobuf::MessageLite& msg) {
    return e.SendAsynMsg(msg) ? static_cast<int>(kApiOk) : static_cast<int>(kApiFail);
}

// A framed call: -5 null handle, -6 unknown, else the work's result; never throws.
template <class Work>
int framed(const char* function, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(function, [&]() { return callEffect(handle, work); });
}

// The resource setters' shared shape: usage event with one parameter, trace,
// handle checks, null path -47, then a queued request or the direct setter.
template <class Message, class SetField, class Direct>
int resourceSetter(const char* function, const char* param, vqe_effect_handle_t handle, const char* path,
                   SetField setField, Direct direct) {
    UsageEvent usage(function);
    usage.param(param, path ? path : "");
    trace(function, handle, path);
    return usage.result(framed(function, handle, [&](EffectManager& e) {
        if (!path) return static_cast<int>(kApiNullArgument);
        if (usingAsynApi()) {
            Message msg;
            setField(msg, path);
            return queued(e, msg);
        }
        return direct(e, std::string(path));
    }));
}

}  // namespace

// ---------------------------------------------------------------- resource setters

VQE_EXPORT int vqe_effect_set_beauty(vqe_effect_handle_t handle, const char* path) {
    return resourceSetter<IAsynProto::vqe_effect_set_beauty>(
        "vqe_effect_set_beauty", "beauty_name", handle, path,
        [](IAsynProto::vqe_effect_set_beauty& m, const char* p) { m.set_beauty_name(p); },
        [](EffectManager& e, const std::string& p) { return e.setBeautyFace(e.builtinFeatureHandle(F::kFaceBeauty), p); });
}

VQE_EXPORT int vqe_effect_set_buildin_hdr(vqe_effect_handle_t handle, const char* path) {
    return resourceSetter<IAsynProto::vqe_effect_set_buildin_hdr>(
        "vqe_effect_set_buildin_hdr", "filePath", handle, path,
        [](IAsynProto::vqe_effect_set_buildin_hdr& m, const char* p) { m.set_filepath(p); },
        [](EffectManager& e, const std::string& p) { return e.setBuildInHdr(e.builtinFeatureHandle(F::kHdrnet), p); });
}

VQE_EXPORT int vqe_effect_set_buildin_makeup(vqe_effect_handle_t handle, const char* path) {
    return resourceSetter<IAsynProto::vqe_effect_set_buildin_makeup>(
        "vqe_effect_set_buildin_makeup", "strMakeupName", handle, path,
        [](IAsynProto::vqe_effect_set_buildin_makeup& m, const char* p) { m.set_strmakeupname(p); },
        [](EffectManager& e, const std::string& p) {
            return e.setBuildInMakeup(e.builtinFeatureHandle(F::kFaceMakeupV2), p);
        });
}

VQE_EXPORT int vqe_effect_set_reshape_face(vqe_effect_handle_t handle, const char* path) {
    return resourceSetter<IAsynProto::vqe_effect_set_reshape_face>(
        "vqe_effect_set_reshape_face", "strPath", handle, path,
        [](IAsynProto::vqe_effect_set_reshape_face& m, const char* p) { m.set_filepath(p); },
        [](EffectManager& e, const std::string& p) {
            return e.setReshapeFace(e.builtinFeatureHandle(F::kFaceReshape), p);
        });
}

VQE_EXPORT int vqe_effect_set_skin_tone_filter(vqe_effect_handle_t handle, const char* path) {
    return resourceSetter<IAsynProto::vqe_effect_set_skin_tone_filter>(
        "vqe_effect_set_skin_tone_filter", "filter_path", handle, path,
        [](IAsynProto::vqe_effect_set_skin_tone_filter& m, const char* p) { m.set_filter_path(p); },
        [](EffectManager& e, const std::string& p) {
            return e.setSkinToneFilter(e.builtinFeatureHandle(F::kSkinTone), p);
        });
}

// ---------------------------------------------------------------- intensities

VQE_EXPORT int vqe_effect_set_intensity(vqe_effect_handle_t handle, int type, float value) {
    trace("vqe_effect_set_intensity", handle, type, value);
    return framed("vqe_effect_set_intensity", handle, [&](EffectManager& e) {
        if (!std::isfinite(value)) {
            VQE_LOG(6, "vqe_effect_set_intensity: intensity %f of type %d refused", value, type);
            return static_cast<int>(kApiFail);
        }
        if (usingAsynApi()) {
            IAsynProto::vqe_effect_set_intensity msg;
            msg.set_intensitytype(type);
            msg.set_fintensity(value);
            return queued(e, msg);
        }
        if (type >= BuiltinSetters::kAdjustmentFirst && type <= BuiltinSetters::kAdjustmentLast) {
            std::lock_guard<std::mutex> lock(adjustmentLock());
            return BuiltinSetters::setIntensity(e, type, value);
        }
        return BuiltinSetters::setIntensity(e, type, value);
    });
}

VQE_EXPORT int vqe_effect_update_reshape_face(vqe_effect_handle_t handle, float intensity) {
    trace("vqe_effect_update_reshape_face", handle, intensity);
    return framed("vqe_effect_update_reshape_face", handle, [&](EffectManager& e) {
        if (usingAsynApi()) {
            IAsynProto::vqe_effect_update_reshape_face msg;
            msg.set_fintensity(intensity);
            return queued(e, msg);
        }
        return BuiltinSetters::updateReshapeFace(e, intensity);
    });
}

VQE_EXPORT int vqe_effect_update_reshape_face_intensity(vqe_effect_handle_t handle, float eye, float cheek) {
    trace("vqe_effect_update_reshape_face_intensity", handle, eye, cheek);
    return framed("vqe_effect_update_reshape_face_intensity", handle, [&](EffectManager& e) {
        if (usingAsynApi()) {
            IAsynProto::vqe_effect_update_reshape_face_intensity msg;
            msg.set_eyeintensity(eye);
            msg.set_cheekintensity(cheek);
            return queued(e, msg);
        }
        return BuiltinSetters::updateReshapeFaceIntensity(e, eye, cheek);
    });
}

VQE_EXPORT int vqe_effect_set_adjustment_intensity(vqe_effect_handle_t handle, const char* path, const char* name,
                                                   float value) {
    trace("vqe_effect_set_adjustment_intensity", handle, path, name, value);
    return framed("vqe_effect_set_adjustment_intensity", handle, [&](EffectManager& e) {
        if (!name) return static_cast<int>(kApiNullArgument);
        std::lock_guard<std::mutex> lock(adjustmentLock());
        const std::string folder = path ? path : "";
        if (usingAsynApi()) {
            IAsynProto::vqe_effect_set_adjustment_intensity msg;
            msg.set_vqe_intensity_name(name);
            msg.set_resource(folder);
            msg.set_intensity(value);
            return queued(e, msg);
        }
        return BuiltinSetters::setAdjustmentIntensity(e, name, folder, value);
    });
}

// ---------------------------------------------------------------- colour filters

VQE_EXPORT int vqe_effect_set_color_filter_v2(vqe_effect_handle_t handle, const char* path) {
    UsageEvent usage("vqe_effect_set_color_filter_v2");
    usage.param("filter_path", path ? path : "");
    trace("vqe_effect_set_color_filter_v2", handle, path);
    return usage.result(framed("vqe_effect_set_color_filter_v2", handle, [&](EffectManager& e) {
        if (!path) return static_cast<int>(kApiNullArgument);
        return e.setColorFilterV2(e.builtinFeatureHandle(F::kFilter), std::string(path), usingAsynApi());
    }));
}

VQE_EXPORT int vqe_effect_switch_color_filter_v2(vqe_effect_handle_t handle, const char* left, const char* right,
                                                 float position) {
    return framed("vqe_effect_switch_color_filter_v2", handle, [&](EffectManager& e) {
        if (!left || !right) return static_cast<int>(kApiNullArgument);
        return e.setColorFilterV2(e.builtinFeatureHandle(F::kFilter), std::string(left), std::string(right),
                                  clampPosition(position), usingAsynApi());
    });
}

VQE_EXPORT int vqe_effect_set_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* path,
                                                        float intensity) {
    UsageEvent usage("vqe_effect_set_color_filter_intensity_v3");
    usage.param("filter_path", path ? path : "");
    usage.param("intensity", intensity);
    trace("vqe_effect_set_color_filter_intensity_v3", handle, path, intensity);
    return usage.result(framed("vqe_effect_set_color_filter_intensity_v3", handle, [&](EffectManager& e) {
        if (!path) return static_cast<int>(kApiNullArgument);
        return e.setColorFilterWithIntensityV3(e.builtinFeatureHandle(F::kFilter), std::string(path), intensity,
                                               usingAsynApi());
    }));
}

VQE_EXPORT int vqe_effect_switch_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* left,
                                                           const char* right, float position, float leftIntensity,
                                                           float rightIntensity) {
    return framed("vqe_effect_switch_color_filter_intensity_v3", handle, [&](EffectManager& e) {
        if (!left || !right) return static_cast<int>(kApiNullArgument);
        return e.setColorFilterWithIntensityV3(e.builtinFeatureHandle(F::kFilter), std::string(left),
                                               std::string(right), clampPosition(position), leftIntensity,
                                               rightIntensity, usingAsynApi());
    });
}

VQE_EXPORT int vqe_effect_get_color_filter_intensity_v3(vqe_effect_handle_t handle, const char* path,
                                                        float* intensity) {
    trace("vqe_effect_get_color_filter_intensity_v3", handle, path, static_cast<void*>(intensity));
    return framed("vqe_effect_get_color_filter_intensity_v3", handle, [&](EffectManager& e) {
        if (!path || !intensity) return static_cast<int>(kApiNullArgument);
        return e.getColorFilterIntensityV3(e.builtinFeatureHandle(F::kFilter), std::string(path), intensity);
    });
}

// ---------------------------------------------------------------- other setters

VQE_EXPORT int vqe_effect_set_default_makeup_segmentation(vqe_effect_handle_t handle, bool on) {
    trace("vqe_effect_set_default_makeup_segmentation", handle, on);
    return framed("vqe_effect_set_default_makeup_segmentation", handle, [&](EffectManager& e) {
        VQE_LOG(4, "%s: vqe_effect_set_default_makeup_segmentation enable = %d", "vqe_effect_api", on ? 1 : 0);
        return e.setDefaultMakeupSegmentation(on);
    });
}

VQE_EXPORT int vqe_effect_set_music_effect(vqe_effect_handle_t handle, const char* path) {
    UsageEvent usage("vqe_effect_set_music_effect");
    usage.param("strPath", path ? path : "");
    trace("vqe_effect_set_music_effect", handle, path);
    return usage.result(framed("vqe_effect_set_music_effect", handle, [](EffectManager&) { return kApiFail; }));
}

VQE_EXPORT int vqe_effect_update_music_effect_volume(vqe_effect_handle_t handle, float volume) {
    trace("vqe_effect_update_music_effect_volume", handle, volume);
    return framed("vqe_effect_update_music_effect_volume", handle, [](EffectManager&) { return kApiFail; });
}

VQE_EXPORT int vqe_effect_get_filter_info(vqe_effect_handle_t handle, void* /*unused*/, void* info) {
    if (!info) return kApiNullHandle;
    return framed("vqe_effect_get_filter_info", handle, [](EffectManager&) { return kApiFail; });
}

// ---------------------------------------------------------------- adjustments switched on and off

#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/base/RenderManager.h"
#include "effect/base/VQEBaseFeature.h"

VQE_EXPORT int vqe_effect_set_buildin_adjustment(vqe_effect_handle_t handle, int type, const char* path,
                                                 int pathLength) {
    trace("vqe_effect_set_buildin_adjustment", handle);
    return noThrow("vqe_effect_set_buildin_adjustment", [&]() {
        if (pathLength > 0) {
            // Switching on answers 0 whatever the package did (it logged).
            vqe_effect_set_adjustment_resource(handle, type, path);
            return static_cast<int>(kApiOk);
        }
        vqe_effect_set_adjustment_resource(handle, type, nullptr);
        return callEffect(handle, [&](EffectManager& e) {
            uint64_t featureHandle = 0;
            if (path && e.getFeature(std::string("GeneralEffect"), std::string(path), featureHandle) == 0 &&
                e.isGeneralEffectFeature(featureHandle)) {
                e.setFeatureEnable(featureHandle, 0);
                e.attachFeature(featureHandle);
            }
            return static_cast<int>(kApiOk);
        });
    });
}

VQE_EXPORT int vqe_effect_remove_buildin_adjustment(vqe_effect_handle_t handle) {
    trace("vqe_effect_remove_buildin_adjustment", handle);
    return framed("vqe_effect_remove_buildin_adjustment", handle, [&](EffectManager& e) {
        std::vector<std::pair<int, std::vector<std::string>>> entries;
        {
            std::lock_guard<std::mutex> lock(adjustmentLock());
            for (const auto& entry : e.adjustmentTable())
                if (entry.first >= BuiltinSetters::kAdjustmentFirst && entry.first <= BuiltinSetters::kAdjustmentLast &&
                    entry.second.size() == 2)
                    entries.push_back(entry);
        }
        for (const auto& entry : entries) {
            vqe_effect_set_adjustment_intensity(handle, entry.second[0].c_str(), entry.second[1].c_str(), 0.f);
            std::lock_guard<std::mutex> lock(adjustmentLock());
            e.adjustmentTable().erase(entry.first);
        }
        return static_cast<int>(kApiOk);
    });
}

VQE_EXPORT int vqe_effect_update_beauty(vqe_effect_handle_t handle, float first, float second) {
    trace("vqe_effect_update_beauty", handle, first, second);
    if (!handle) return kApiNullHandle;
    if (usingAsynApi()) {
        return framed("vqe_effect_update_beauty", handle, [&](EffectManager& e) {
            IAsynProto::vqe_effect_update_beauty msg;
            msg.set_fsmoothintensity(first);
            msg.set_fbrightenintensity(second);
            return queued(e, msg);
        });
    }
    const int code = vqe_effect_set_intensity(handle, 2, first);
    return code == 0 ? vqe_effect_set_intensity(handle, 1, second) : code;
}
