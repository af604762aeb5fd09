// Frame entry points of the full interface: textures, native buffers,
// several inputs and outputs, detection runs, auxiliary inputs, and their
// device-texture variants.  The device-texture variants turn each device
// texture into its GL view (this instance has no scene engine to hold
// converted textures, so the app's GL texture serves as it is) and call the
// texture variant with the GL names.
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/ApiInstanceData.h"
#include "effect/api/ApiRecords.h"
#include "effect/api/vqe_effect_algorithm_api.h"
#include "effect/base/EffectManager.h"
#include "effect/base/EffectQuorerSetter.h"
#include "effect/base/RenderInterface.h"

using VQE::EffectManager;
using namespace VQE::api;

namespace {

int nullArgument(const char* fn, const char* what) {
    VQE_LOG(6, "%s: null %s", fn, what);
    return kApiNullArgument;
}

template <class Work>
int onEngine(const char* fn, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(fn, [&]() { return callEffect(handle, std::forward<Work>(work)); });
}

// The frame of the calls that install no context: the slot is held, nothing else.
template <class Work>
int onEngineWithoutContext(const char* fn, vqe_effect_handle_t handle, Work&& work) {
    return noThrow(fn, [&]() {
        if (!handle) return int{kApiNullHandle};
        const uint64_t slot = slotOf(handle);
        VQE::HandleGuard<EffectManager> guard = VQE::effectManagers->getPointerHandleGuard(slot);
        if (!guard) return int{kApiUnknownHandle};
        return work(*guard.get(), slot);
    });
}

std::vector<VQE::vqe_src_texture_st> sourcesOf(const vqe_src_texture_st* sources, unsigned int count) {
    std::vector<VQE::vqe_src_texture_st> out;
    out.reserve(count);
    for (unsigned int i = 0; i < count; ++i) out.push_back(sourceOf(sources[i]));
    return out;
}

constexpr int32_t kGlRenderer = static_cast<int32_t>(LustrinEngine::RendererType::GLES2);

// The GL view of the app's device texture (null pointer or no view: none).
DeviceTexture glView(EffectManager& e, const void* deviceTexture) {
    if (!deviceTexture) return DeviceTexture();
    return e.transformDeviceTexture(*static_cast<const DeviceTexture*>(deviceTexture), kGlRenderer, false);
}
unsigned int nameOf(const DeviceTexture& t) { return t.isNull() ? 0u : static_cast<unsigned int>(t.texture->getId()); }
void* bufferOf(const DeviceTexture& t) { return t.isNull() ? nullptr : t.texture->getNativeBuffer(); }

vqe_src_texture_st sourceOfDevice(EffectManager& e, const vqe_src_device_texture_st& d) {
    vqe_src_texture_st s{};
    const DeviceTexture t = glView(e, d.device_texture);
    s.texture = nameOf(t);
    s.width = d.width;
    s.height = d.height;
    s.format = d.format;
    s.buffer = d.buffer;
    s.native_buffer = d.native_buffer ? d.native_buffer : bufferOf(t);
    return s;
}

}  // namespace

// ---------------------------------------------------------------- textures

VQE_EXPORT int vqe_effect_process_texture(vqe_effect_handle_t handle, unsigned int src, unsigned int dst,
                                          double timestamp) {
    return vqe_effect_process_texture_with_loading_timeout(handle, src, dst, 0, timestamp);
}

VQE_EXPORT int vqe_effect_process_texture_with_loading_timeout(vqe_effect_handle_t handle, unsigned int src,
                                                               unsigned int dst, int timeout_us, double timestamp) {
    const char* fn = "vqe_effect_process_texture_with_loading_timeout";
    return onEngine(fn, handle, [&](EffectManager& e) {
        if (timeout_us != 0) {
            VQE_LOG(3, "%s timeStamp=%f resourceLoadingTimeoutUs=%d ", fn, timestamp, timeout_us);
            e.loadResourceWithTimeout(timeout_us);
        }
        return e.processTexture(src, nullptr, dst, nullptr, timestamp);
    });
}

VQE_EXPORT int vqe_effect_process_texture_with_native_buffer(vqe_effect_handle_t handle, unsigned int src,
                                                             void* src_buffer, unsigned int dst, void* dst_buffer,
                                                             double timestamp) {
    if (!src_buffer || !dst_buffer) return vqe_effect_process_texture(handle, src, dst, timestamp);
    return onEngine("vqe_effect_process_texture_with_native_buffer", handle,
                    [&](EffectManager& e) { return e.processTexture(src, src_buffer, dst, dst_buffer, timestamp); });
}

VQE_EXPORT int vqe_effect_process_textures_with_native_buffers(vqe_effect_handle_t handle,
                                                               const vqe_src_texture_st* sources, unsigned int count,
                                                               const vqe_src_texture_st* dst, double timestamp) {
    const char* fn = "vqe_effect_process_textures_with_native_buffers";
    if (!sources || count == 0) return nullArgument(fn, "source list");
    if (!dst) return nullArgument(fn, "destination");
    return onEngine(fn, handle, [&](EffectManager& e) {
        const std::vector<VQE::vqe_src_texture_st> list = sourcesOf(sources, count);
        return e.processTextures(list.data(), static_cast<int32_t>(list.size()), sourceOf(*dst), timestamp);
    });
}

VQE_EXPORT int vqe_effect_process_textures_with_extra_infos(vqe_effect_handle_t handle, const vqe_src_texture_st*,
                                                            unsigned int, const vqe_src_texture_st*, int, void*,
                                                            double) {
    // Retired: the lookup still runs, the answer is always "unknown".
    noThrow("vqe_effect_process_textures_with_extra_infos", [&]() {
        if (handle) VQE::effectManagers->getPointerHandleGuard(slotOf(handle));
        return 0;
    });
    return kApiUnknownHandle;
}

VQE_EXPORT int vqe_effect_process_texture_mimo(vqe_effect_handle_t handle, const vqe_texture_param_st* params,
                                               unsigned int count, double timestamp) {
    const char* fn = "vqe_effect_process_texture_mimo";
    if (!params || count == 0) return nullArgument(fn, "texture records");
    return onEngine(fn, handle, [&](EffectManager& e) {
        std::vector<VQE::vqe_texture_param_st> records(count);
        for (unsigned int i = 0; i < count; ++i) {
            records[i].texture = params[i].texture;
            records[i].width = params[i].width;
            records[i].height = params[i].height;
            records[i].nativeBuffer = params[i].native_buffer;
            records[i].usage = params[i].usage;
        }
        return e.processTextureMimo(records.data(), count, timestamp);
    });
}

VQE_EXPORT int vqe_effect_process_texture_with_detection_data(vqe_effect_handle_t handle, unsigned int src,
                                                              unsigned int dst, int rotation, void* effect_info) {
    return onEngine("vqe_effect_process_texture_with_detection_data", handle, [&](EffectManager& e) {
        return e.processTexture(src, nullptr, dst, nullptr, static_cast<int32_t>(rotation),
                                static_cast<VQE::vqe_base_effect_info_st*>(effect_info));
    });
}

VQE_EXPORT int vqe_effect_process_texture_with_detection_data_and_timestamp(vqe_effect_handle_t handle,
                                                                            unsigned int src, unsigned int dst,
                                                                            int rotation, void* effect_info,
                                                                            double timestamp) {
    return vqe_effect_process_texture_with_extra_info(handle, src, nullptr, dst, nullptr, rotation, effect_info,
                                                      timestamp);
}

VQE_EXPORT int vqe_effect_process_texture_with_extra_info(vqe_effect_handle_t handle, unsigned int src,
                                                          void* src_buffer, unsigned int dst, void* dst_buffer,
                                                          int rotation, void* effect_info, double timestamp) {
    return onEngine("vqe_effect_process_texture_with_extra_info", handle, [&](EffectManager& e) {
        e.frameBundle().SetDouble("effect_frame_time_stamp", timestamp);
        return e.processTexture(src, src_buffer, dst, dst_buffer, static_cast<int32_t>(rotation),
                                static_cast<VQE::vqe_base_effect_info_st*>(effect_info));
    });
}

// ---------------------------------------------------------------- detection runs

VQE_EXPORT int vqe_effect_algorithm_multi_texture(vqe_effect_handle_t handle, const vqe_src_texture_st* sources,
                                                  unsigned int count, int force, double timestamp) {
    vqe_algorithm_param_st param{};
    param.timestamp = timestamp;
    param.force = force != 0;
    return vqe_effect_algorithm_multi_texture_with_params(handle, sources, count, &param);
}

VQE_EXPORT int vqe_effect_algorithm_multi_texture_with_params(vqe_effect_handle_t handle,
                                                              const vqe_src_texture_st* sources, unsigned int count,
                                                              const vqe_algorithm_param_st* param) {
    const char* fn = "vqe_effect_algorithm_multi_texture_with_params";
    if (!param) {
        if (!handle) return kApiNullHandle;
        return nullArgument(fn, "parameter record");
    }
    return onEngine(fn, handle, [&](EffectManager& e) {
        // No sources is the engine's own answer (-36).
        const std::vector<VQE::vqe_src_texture_st> list =
            sources ? sourcesOf(sources, count) : std::vector<VQE::vqe_src_texture_st>();
        return e.algorithmMultiTexture(list.empty() ? nullptr : list.data(), static_cast<int32_t>(list.size()),
                                       paramOf(*param));
    });
}

VQE_EXPORT int vqe_effect_set_auxiliary_texture(vqe_effect_handle_t handle, unsigned int texture, const char* name,
                                                int width, int height) {
    return onEngine("vqe_effect_set_auxiliary_texture", handle,
                    [&](EffectManager& e) { return e.setAuxiliaryTexture(texture, name, width, height); });
}

VQE_EXPORT int vqe_effect_set_auxiliary_algorithm_buffer(vqe_effect_handle_t handle,
                                                         const vqe_src_texture_st* sources, int count) {
    return onEngineWithoutContext("vqe_effect_set_auxiliary_algorithm_buffer", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      // No sources or no count is the engine's own refusal (-1).
                                      std::vector<VQE::vqe_src_texture_st> list;
                                      if (sources && count > 0) list = sourcesOf(sources, static_cast<unsigned>(count));
                                      return e.setAuxiliaryAlgorithmBuffer(list.empty() ? nullptr : list.data(),
                                                                           static_cast<int32_t>(list.size()), nullptr);
                                  });
}

VQE_EXPORT int vqe_effect_set_algorithm_replay_mode(vqe_effect_handle_t handle, int mode, const char* name) {
    return onEngine("vqe_effect_set_algorithm_replay_mode", handle,
                    [&](EffectManager& e) { return e.setAlgorithmReplayMode(mode, name); });
}

VQE_EXPORT int vqe_effect_load_algorithm(vqe_effect_handle_t handle, uint64_t requirement) {
    const char* fn = "vqe_effect_load_algorithm";
    UsageEvent usage(fn);
    usage.param("requirement", requirement);
    trace(fn, handle, static_cast<unsigned long long>(requirement));
    return usage.result(onEngine(fn, handle, [&](EffectManager& e) {
        VqeRequirement r;
        r.algorithmReq = std::bitset<128>(requirement);
        return e.loadAlgorithm(r);
    }));
}

VQE_EXPORT int vqe_effect_load_gpu_resource(vqe_effect_handle_t handle) {
    const char* fn = "vqe_effect_load_gpu_resource";
    trace(fn, handle);
    return onEngine(fn, handle, [](EffectManager& e) { return e.loadResource(); });
}

// ---------------------------------------------------------------- device textures

VQE_EXPORT int vqe_effect_process_texture_device_texture(vqe_effect_handle_t handle, const void* src,
                                                         const void* dst, double timestamp) {
    return onEngineWithoutContext("vqe_effect_process_texture_device_texture", handle, [&](EffectManager& e, uint64_t) {
        vqe_effect_process_texture(handle, nameOf(glView(e, src)), nameOf(glView(e, dst)), timestamp);
        return 0;
    });
}

VQE_EXPORT int vqe_effect_process_texture_with_native_buffer_device_texture(vqe_effect_handle_t handle,
                                                                            const void* src, const void* dst,
                                                                            double timestamp) {
    return onEngineWithoutContext("vqe_effect_process_texture_with_native_buffer_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      const DeviceTexture s = glView(e, src), d = glView(e, dst);
                                      vqe_effect_process_texture_with_native_buffer(handle, nameOf(s), bufferOf(s),
                                                                                    nameOf(d), bufferOf(d), timestamp);
                                      return 0;
                                  });
}

VQE_EXPORT int vqe_effect_process_texture_with_detection_data_device_texture(vqe_effect_handle_t handle,
                                                                             const void* src, const void* dst,
                                                                             int rotation, void* effect_info) {
    return onEngineWithoutContext("vqe_effect_process_texture_with_detection_data_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      vqe_effect_process_texture_with_detection_data(
                                          handle, nameOf(glView(e, src)), nameOf(glView(e, dst)), rotation,
                                          effect_info);
                                      return 0;
                                  });
}

VQE_EXPORT int vqe_effect_process_texture_with_extra_info_device_texture(vqe_effect_handle_t handle,
                                                                         const void* src, const void* dst,
                                                                         int rotation, void* effect_info,
                                                                         double timestamp) {
    return onEngineWithoutContext("vqe_effect_process_texture_with_extra_info_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      const DeviceTexture s = glView(e, src), d = glView(e, dst);
                                      vqe_effect_process_texture_with_extra_info(handle, nameOf(s), bufferOf(s),
                                                                                 nameOf(d), bufferOf(d), rotation,
                                                                                 effect_info, timestamp);
                                      return 0;
                                  });
}

VQE_EXPORT int vqe_effect_process_textures_with_native_buffers_device_texture(
    vqe_effect_handle_t handle, const vqe_src_device_texture_st* sources, unsigned int count,
    const vqe_src_device_texture_st* dst, double timestamp) {
    return onEngineWithoutContext("vqe_effect_process_textures_with_native_buffers_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      std::vector<vqe_src_texture_st> list;
                                      for (unsigned int i = 0; sources && i < count; ++i)
                                          list.push_back(sourceOfDevice(e, sources[i]));
                                      vqe_src_texture_st target{};
                                      if (dst) target = sourceOfDevice(e, *dst);
                                      vqe_effect_process_textures_with_native_buffers(
                                          handle, list.empty() ? nullptr : list.data(),
                                          static_cast<unsigned int>(list.size()), dst ? &target : nullptr,
                                          timestamp);
                                      return 0;
                                  });
}

VQE_EXPORT int vqe_effect_process_texture_mimo_device_texture(vqe_effect_handle_t handle, const void* const* textures,
                                                              const vqe_texture_param_st* params, unsigned int count,
                                                              double timestamp) {
    const char* fn = "vqe_effect_process_texture_mimo_device_texture";
    if (handle && params && count > 0 && !textures) return nullArgument(fn, "device textures");
    return onEngineWithoutContext(fn, handle, [&](EffectManager& e, uint64_t) {
        std::vector<vqe_texture_param_st> records;
        for (unsigned int i = 0; params && i < count; ++i) {
            vqe_texture_param_st r = params[i];
            const DeviceTexture t = glView(e, textures[i]);
            r.texture = nameOf(t);
            if (!r.native_buffer) r.native_buffer = bufferOf(t);
            records.push_back(r);
        }
        return vqe_effect_process_texture_mimo(handle, records.empty() ? nullptr : records.data(),
                                               static_cast<unsigned int>(records.size()), timestamp);
    });
}

VQE_EXPORT int vqe_effect_algorithm_multi_texture_with_params_device_texture(
    vqe_effect_handle_t handle, const vqe_src_device_texture_st* sources, unsigned int count,
    const vqe_algorithm_param_st* param) {
    return onEngineWithoutContext("vqe_effect_algorithm_multi_texture_with_params_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      std::vector<vqe_src_texture_st> list;
                                      for (unsigned int i = 0; sources && i < count; ++i)
                                          list.push_back(sourceOfDevice(e, sources[i]));
                                      return vqe_effect_algorithm_multi_texture_with_params(
                                          handle, list.empty() ? nullptr : list.data(),
                                          static_cast<unsigned int>(list.size()), param);
                                  });
}

VQE_EXPORT int vqe_effect_set_auxiliary_texture_device_texture(vqe_effect_handle_t handle, const void* texture,
                                                               const char* name, int width, int height) {
    return onEngineWithoutContext(
        "vqe_effect_set_auxiliary_texture_device_texture", handle, [&](EffectManager& e, uint64_t slot) {
            VQE::EffectQuorerSetter engine(e.lustrinHost());
            unsigned int id = 0;
            if (name) {
                InstanceData& data = instanceData(slot);
                std::lock_guard<std::mutex> lock(data.auxiliaryEdit);
                const DeviceTexture view = glView(e, texture);
                // The entry follows the app: replaced by the new view, or gone with the texture.
                if (view.isNull())
                    data.auxiliaryTextures.erase(name);
                else
                    data.auxiliaryTextures[name] = view;
                id = nameOf(view);
            }
            return vqe_effect_set_auxiliary_texture(handle, id, name, width, height);
        });
}

VQE_EXPORT int vqe_effect_algorithm_texture_device_texture(vqe_effect_handle_t handle, const void* texture,
                                                           double timestamp) {
    return onEngineWithoutContext("vqe_effect_algorithm_texture_device_texture", handle,
                                  [&](EffectManager& e, uint64_t) {
                                      VQE::EffectQuorerSetter engine(e.lustrinHost());
                                      const unsigned int id = nameOf(glView(e, texture));
                                      return vqe_effect_algorithm_texture(handle, static_cast<int>(id), timestamp);
                                  });
}
