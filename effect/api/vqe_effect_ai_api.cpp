// The simplified interface: the buffer path (upload, process, read back),
// texture entry points, intensities by type and the feature list.
#include <GLES2/gl2.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/api/ApiFrame.h"
#include "effect/api/ApiInstanceData.h"
#include "effect/api/FrameConvert.h"
#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/YuvConvert.h"
#include "effect/api/vqe_effect_api.h"
#include "effect/asyn_api/BuiltinSetters.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/FeatureRegisterConfig.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

using namespace VQE;
using namespace VQE::api;

namespace {

bool isYuv(int format) {
    return format == VQE_AI_PIXEL_FORMAT_I420 || format == VQE_AI_PIXEL_FORMAT_NV12 ||
           format == VQE_AI_PIXEL_FORMAT_NV21;
}

// Bytes of a frame the buffer path can move, or 0 (the caller refuses it):
// formats other than RGBA, BGRA, I420, NV12, NV21, sizes out of range, odd YUV sizes.
size_t frameBytes(const char* function, int format, int width, int height) {
    const size_t bytes = pixelBufferSize(format, width, height);
    if (bytes == 0) {
        VQE_LOG(6, "%s: cannot move a %dx%d frame of pixel format %d", function, width, height, format);
    }
    return bytes;
}

// Uploads a frame.  RGBA frames go into the instance's kept input texture and
// YUV frames through its input converter, whose texture it keeps (owned =
// false for both); BGRA frames get a new texture (owned = true).
GLuint upload(uint64_t slot, const uint8_t* pixels, int format, int width, int height, size_t bytes,
              bool& owned) {
    owned = false;
    // RGBA (the common case) goes into the texture the instance keeps; BGRA
    // needs the converter's channel swap and gets a texture of its own.
    if (format == VQE_AI_PIXEL_FORMAT_RGBA) return instanceData(slot).uploadRgba(width, height, pixels);
    owned = !isYuv(format);
    if (owned) return PixelFormatConvertor2::BufToTexture(width, height, format, pixels, bytes);
    PixelFormatConvertor2* converter = instanceData(slot).inputConverter(format);
    return converter ? converter->cvtYUVBufToTexture(width, height, pixels, bytes) : 0;
}

int readBack(uint64_t slot, GLuint texture, int format, int width, int height, uint8_t* out, size_t bytes) {
    InstanceData& data = instanceData(slot);
    if (isYuv(format)) return data.outputConverter(format)->cvtTexture2YUVBuf(width, height, texture, out, bytes);
    // Any converter reads packed pixels.
    return data.outputConverter(VQE_AI_PIXEL_FORMAT_I420)->cvtTextureToBuf(width, height, texture, format, out,
                                                                          bytes);
}

int algorithmTexture(EffectManager& engine, GLuint texture, double timestamp, bool force) {
    vqe_src_texture_st source;
    source.textureId = texture;
    vqe_algorithm_param_st param;
    param.time = timestamp;
    param.algorithmForce = force;
    return engine.algorithmMultiTexture(&source, 1u, &param);
}

// A built-in setter under the frame (always direct: the simplified interface
// has no queued form).
template <class Op>
int builtin(const char* function, vqe_effect_handle_t handle, Op&& op) {
    return noThrow(function, [&]() { return callEffect(handle, [&](EffectManager& e) { return op(e); }); });
}

std::string text(const char* s) { return s ? std::string(s) : std::string(); }

}  // namespace

// ---------------------------------------------------------------- set-up

VQE_EXPORT int vqe_effect_ai_init(vqe_effect_handle_t handle, int width, int height, const char* modelDir,
                                  const char* deviceName) {
    return noThrow("vqe_effect_ai_init", [&]() {
        const int ret = vqe_effect_init(handle, width, height, modelDir, deviceName);
        if (ret != 0) return ret;
        // The simplified interface composes effects from nodes.
        const int mode = vqe_effect_composer_set_mode(handle, 1, 0);
        if (mode != 0) return mode;
        return vqe_effect_set_buildChain_flag(handle, true);
    });
}

VQE_EXPORT int vqe_effect_available_features(char (*names)[VQE_FEATURE_NAME_CAPACITY], int* count) {
    return noThrow("vqe_effect_available_features", [&]() {
        if (!count) return static_cast<int>(kApiNullArgument);
        FeatureRegisterConfig::registerFeatures();
        const std::vector<std::string> list = VQEFeatureFactory::getAvailableFeaturesName();
        const int capacity = *count;
        const int length = static_cast<int>(list.size());
        *count = length;
        const int copied = std::max(0, std::min(capacity, length));
        if (copied > 0 && !names) return static_cast<int>(kApiNullArgument);
        for (int i = 0; i < copied; ++i) {
            const size_t n = std::min(list[i].size(), static_cast<size_t>(VQE_FEATURE_NAME_CAPACITY - 1));
            std::memcpy(names[i], list[i].data(), n);
            names[i][n] = '\0';
        }
        return capacity < length ? static_cast<int>(kApiFail) : static_cast<int>(kApiOk);
    });
}

// The simplified interface sets the display size it renders at: unlike init,
// where 0 x 0 means "given later", a side of 0 here could never be drawn.
VQE_EXPORT int vqe_effect_ai_set_width_height(vqe_effect_handle_t handle, int width, int height) {
    if (handle && (width <= 0 || height <= 0 || !validFrameSize(width, height))) {
        VQE_LOG(6, "vqe_effect_ai_set_width_height: size %d x %d refused", width, height);
        return kApiFail;
    }
    return vqe_effect_set_width_height(handle, width, height);
}

VQE_EXPORT int vqe_effect_ai_set_camera_device_position(vqe_effect_handle_t handle, int position) {
    return vqe_effect_set_camera_device_position(handle, position);
}

VQE_EXPORT int vqe_effect_ai_set_orientation(vqe_effect_handle_t handle, int orientation) {
    return vqe_effect_set_orientation(handle, orientation);
}

VQE_EXPORT int vqe_effect_ai_use_pipeline_processor(vqe_effect_handle_t handle, bool on) {
    return noThrow("vqe_effect_ai_use_pipeline_processor",
                   [&]() { return callEffect(handle, [&](EffectManager& e) { return e.usePipelineProcessor(on); }); });
}

VQE_EXPORT int vqe_effect_ai_clean_pipeline_processor_task(vqe_effect_handle_t handle) {
    return vqe_effect_clean_pipeline_processor_task(handle);
}

VQE_EXPORT int vqe_effect_ai_use_3buffer(vqe_effect_handle_t handle, bool on) {
    return noThrow("vqe_effect_ai_use_3buffer",
                   [&]() { return callEffect(handle, [&](EffectManager& e) { return e.usePipeline3Buffer(on); }); });
}

VQE_EXPORT int vqe_effect_ai_use_builtin_sensor(vqe_effect_handle_t, bool on) {
    return noThrow("vqe_effect_ai_use_builtin_sensor", [&]() {
        const bool value = on;
        EffectABConfig::configABValue("enable_build_in_sensor_service", &value, 0);
        return static_cast<int>(kApiOk);
    });
}

// ---------------------------------------------------------------- built-in features

VQE_EXPORT int vqe_effect_ai_set_beauty(vqe_effect_handle_t handle, const char* path) {
    return builtin("vqe_effect_ai_set_beauty", handle,
                   [&](EffectManager& e) { return BuiltinSetters::setBeauty(e, text(path)); });
}

VQE_EXPORT int vqe_effect_ai_set_buildin_makeup(vqe_effect_handle_t handle, const char* path) {
    return builtin("vqe_effect_ai_set_buildin_makeup", handle,
                   [&](EffectManager& e) { return BuiltinSetters::setBuildInMakeup(e, text(path)); });
}

VQE_EXPORT int vqe_effect_ai_set_reshape_face(vqe_effect_handle_t handle, const char* path) {
    return builtin("vqe_effect_ai_set_reshape_face", handle,
                   [&](EffectManager& e) { return BuiltinSetters::setReshapeFace(e, text(path)); });
}

VQE_EXPORT int vqe_effect_ai_update_reshape_face(vqe_effect_handle_t handle, float intensity) {
    return builtin("vqe_effect_ai_update_reshape_face", handle,
                   [&](EffectManager& e) { return BuiltinSetters::updateReshapeFace(e, intensity); });
}

VQE_EXPORT int vqe_effect_ai_update_reshape_face_intensity(vqe_effect_handle_t handle, float eye, float cheek) {
    return builtin("vqe_effect_ai_update_reshape_face_intensity", handle,
                   [&](EffectManager& e) { return BuiltinSetters::updateReshapeFaceIntensity(e, eye, cheek); });
}

VQE_EXPORT int vqe_effect_ai_switch_color_filter_v2(vqe_effect_handle_t handle, const char* leftPath,
                                                    const char* rightPath, float position) {
    const float clamped = std::min(1.0f, std::max(0.0f, position));
    return builtin("vqe_effect_ai_switch_color_filter_v2", handle, [&](EffectManager& e) {
        return BuiltinSetters::switchColorFilter(e, text(leftPath), text(rightPath), clamped);
    });
}

VQE_EXPORT int vqe_effect_ai_set_color_filter_v2(vqe_effect_handle_t handle, const char* path) {
    return builtin("vqe_effect_ai_set_color_filter_v2", handle,
                   [&](EffectManager& e) { return BuiltinSetters::setColorFilter(e, text(path)); });
}

VQE_EXPORT int vqe_effect_ai_set_intensity(vqe_effect_handle_t handle, int type, float value) {
    return builtin("vqe_effect_ai_set_intensity", handle, [&](EffectManager& e) -> int {
        if (!std::isfinite(value)) {
            VQE_LOG(6, "vqe_effect_ai_set_intensity: intensity %f of type %d refused", value, type);
            return kApiFail;
        }
        switch (type) {
            // The simplified interface's types; the full setter knows more.
            case 1: case 2: case 3: case 4: case 5: case 9: case 10: case 12: case 17: case 18:
                return BuiltinSetters::setIntensity(e, type, value);
            default:
                VQE_LOG(6, "vqe_effect_ai_set_intensity: no intensity of type %d", type);
                return kApiFail;
        }
    });
}

// ---------------------------------------------------------------- textures

VQE_EXPORT int vqe_effect_ai_process_texture(vqe_effect_handle_t handle, unsigned int source, unsigned int destination,
                                             double timestamp) {
    return noThrow("vqe_effect_ai_process_texture", [&]() {
        return callEffect(handle, [&](EffectManager& e) {
            // A frame reads one texture and writes another; anything else
            // would draw into nothing or into its own input.
            if (source == 0 || destination == 0 || source == destination || !glIsTexture(source) ||
                !glIsTexture(destination)) {
                VQE_LOG(6, "vqe_effect_ai_process_texture: invalid textures %u -> %u", source, destination);
                return static_cast<int>(kEffectInvalidTexture);
            }
            const int ret = e.processTexture(source, nullptr, destination, nullptr, timestamp);
            glFlush();
            return ret;
        });
    });
}

VQE_EXPORT int vqe_effect_ai_algorithm_texture_force(vqe_effect_handle_t handle, unsigned int texture,
                                                     double timestamp, bool force) {
    return noThrow("vqe_effect_ai_algorithm_texture_force", [&]() {
        return callEffect(handle, [&](EffectManager& e) { return algorithmTexture(e, texture, timestamp, force); });
    });
}

VQE_EXPORT int vqe_effect_ai_algorithm_texture(vqe_effect_handle_t handle, unsigned int texture, double timestamp) {
    return vqe_effect_ai_algorithm_texture_force(handle, texture, timestamp, false);
}

VQE_EXPORT int vqe_effect_ai_algorithm_texture_with_buffer(vqe_effect_handle_t handle, unsigned int texture,
                                                           const unsigned char* buffer, int format, int width,
                                                           int height, double timestamp) {
    return noThrow("vqe_effect_ai_algorithm_texture_with_buffer", [&]() {
        return callEffect(handle, [&](EffectManager& e) -> int {
            vqe_src_texture_st source;
            source.textureId = texture;
            source.width = width;
            source.height = height;
            std::vector<uint8_t> scaled;
            if (buffer) {
                // The CPU copy is RGBA of width x height; other layouts are refused.
                if (format != VQE_AI_PIXEL_FORMAT_RGBA ||
                    frameBytes("vqe_effect_ai_algorithm_texture_with_buffer", format, width, height) == 0) {
                    return kApiFail;
                }
                source.cpuBuffer = buffer;
                const AlgorithmPreProcessConfig pre = e.getAlgorithmSize();
                if (pre.width > 0 && pre.height > 0 && pre.width < width && pre.height < height) {
                    const size_t bytes = pixelBufferSize(format, width, height);
                    if (resizeRgbaFrame(buffer, bytes, width, height, pre.width, pre.height, scaled) != 0) {
                        return kApiFail;
                    }
                    source.cpuBuffer = scaled.data();
                    source.width = pre.width;
                    source.height = pre.height;
                }
            }
            vqe_algorithm_param_st param;
            param.time = timestamp;
            return e.algorithmMultiTexture(&source, 1u, &param);
        });
    });
}

// ---------------------------------------------------------------- buffers

VQE_EXPORT int vqe_effect_ai_algorithm_buffer(vqe_effect_handle_t handle, const unsigned char* pixels, int format,
                                              int width, int height, int /*stride*/, double timestamp) {
    static const char* const kName = "vqe_effect_ai_algorithm_buffer";
    return noThrow(kName, [&]() {
        return callEffect(handle, [&](EffectManager& e) -> int {
            if (!pixels) return kApiNullArgument;
            const size_t bytes = frameBytes(kName, format, width, height);
            if (bytes == 0) return kApiFail;
            const uint64_t slot = slotOf(handle);
            bool owned = false;
            const GLuint texture = upload(slot, pixels, format, width, height, bytes, owned);
            if (texture == 0) return kApiFail;
            const int ret = algorithmTexture(e, texture, timestamp, false);
            if (owned) glDeleteTextures(1, &texture);
            return ret;
        });
    });
}

VQE_EXPORT int vqe_effect_ai_process_buffer(vqe_effect_handle_t handle, const unsigned char* input, int inputFormat,
                                            int width, int height, int /*stride*/, unsigned char* output,
                                            int outputFormat, double timestamp) {
    static const char* const kName = "vqe_effect_ai_process_buffer";
    return noThrow(kName, [&]() {
        return callEffect(
            handle,
            [&](EffectManager& e) -> int {
                if (!input || !output) return kApiNullArgument;
                // Refused up front, before anything is uploaded or written.
                const size_t inBytes = frameBytes(kName, inputFormat, width, height);
                const size_t outBytes = frameBytes(kName, outputFormat, width, height);
                if (inBytes == 0 || outBytes == 0) return kApiFail;
                const uint64_t slot = slotOf(handle);
                bool owned = false;
                GLuint source = upload(slot, input, inputFormat, width, height, inBytes, owned);
                if (source == 0) return kApiFail;
                const GLuint destination = instanceData(slot).outputTexture(width, height);
                int ret = destination != 0 ? e.processTexture(source, nullptr, destination, nullptr, timestamp)
                                           : static_cast<int>(kApiFail);
                if (ret == 0) ret = readBack(slot, destination, outputFormat, width, height, output, outBytes);
                if (owned) glDeleteTextures(1, &source);
                return ret;
            },
            kApiFail);
    });
}

// ---------------------------------------------------------------------------
// Detection results of the simplified interface: the effect manager's result
// into a work record, then completed or reshaped into the caller's record.
// A null record answers -6 like an unknown handle.

namespace {

// Runs the getter on the handle's manager: -5 null handle, -6 null record or
// unknown handle.
template <class Work>
int aiResultCall(const char* function, void* handle, const void* record, Work&& work) {
    return noThrow(function, [&] {
        if (!handle) return static_cast<int>(kApiNullHandle);
        if (!record) return static_cast<int>(kApiUnknownHandle);
        return callEffect(handle, std::forward<Work>(work));
    });
}

template <class List>
int copyMasks(EffectManager& manager, int (EffectManager::*getter)(VQE::vqe_base_effect_info_st*),
              vqe_ai_face_mask_result_st* out) {
    auto masks = std::make_shared<List>();
    masks->clear();
    const int ret = (manager.*getter)(reinterpret_cast<VQE::vqe_base_effect_info_st*>(masks.get()));
    if (ret != 0) return ret;
    // At most the caller's 10 entries; the count written is the number copied
    // (also 0, so an earlier call's count never stays behind).
    const int n = std::max(0, std::min({masks->count, masks->capacity, static_cast<int32_t>(VQE_AI_MAX_FACE_NUM)}));
    for (int i = 0; i < n; ++i) std::memcpy(&out->masks[i], &masks->entries[i], sizeof(vqe_ai_face_mask_st));
    out->count = n;
    return 0;
}

}  // namespace

VQE_EXPORT int vqe_effect_ai_get_face_detect_result(void* handle, vqe_ai_face_info_st* out) {
    return aiResultCall(__func__, handle, out, [&](EffectManager& manager) {
        const int ret = manager.getFaceDetectResult(reinterpret_cast<VQE::vqe_base_effect_info_st*>(out));
        if (ret != 0) return ret;
        const int faces = std::max(0, std::min(out->face_count, static_cast<int32_t>(VQE_AI_MAX_FACE_NUM)));
        for (int i = 0; i < faces; ++i) {
            AIFaceInfoBase& face = out->base_infos[i];
            const float dx = face.points_array[74].x - face.points_array[77].x;
            const float dy = face.points_array[74].y - face.points_array[77].y;
            face.eye_dist = std::sqrt(dx * dx + dy * dy);
        }
        return 0;
    });
}

VQE_EXPORT int vqe_effect_ai_get_face_seg_result(void* handle, int kind, vqe_ai_face_mask_result_st* out) {
    return aiResultCall(__func__, handle, out, [&](EffectManager& manager) {
        switch (kind) {
            case 1:
                return copyMasks<algorithm_result_mouth_mask_info_st>(manager, &EffectManager::getFaceMouthSegResult,
                                                                      out);
            case 2:
                return copyMasks<algorithm_result_teeth_mask_info_st>(manager, &EffectManager::getFaceTeethSegResult,
                                                                      out);
            case 3:
                return copyMasks<algorithm_result_face_mask_info_st>(manager, &EffectManager::getFaceRestSegResult,
                                                                     out);
            default:
                return 0;  // other kinds are accepted and answer nothing
        }
    });
}

VQE_EXPORT int vqe_effect_ai_get_hand_detect_result(void* handle, vqe_ai_hand_result_st* out) {
    return aiResultCall(__func__, handle, out, [&](EffectManager& manager) {
        vqe_hand_detect_result_st work{};
        const int ret = manager.getHandDetectResult(reinterpret_cast<VQE::vqe_base_effect_info_st*>(&work));
        if (ret != 0) return ret;
        out->hand_count = work.hand_count;
        for (int i = 0; i < VQE_HAND_MAX_NUM; ++i) out->hands[i] = work.hands[i].info;
        return 0;
    });
}

VQE_EXPORT int vqe_effect_ai_get_skeleton_detect_result(void* handle, vqe_ai_skeleton_result_st* out) {
    return aiResultCall(__func__, handle, out, [&](EffectManager& manager) {
        vqe_skeleton_detect_result_st work{};
        const int ret = manager.getSkeletonDetectResult(reinterpret_cast<VQE::vqe_base_effect_info_st*>(&work));
        if (ret != 0) return ret;
        out->reserved = work.reserved;
        const int n = std::max(0, std::min(work.body_count, static_cast<int32_t>(VQE_AI_SKELETON_MAX_NUM)));
        out->skeleton_count = n;
        for (int i = 0; i < n; ++i) {
            const vqe_skeleton_info_st& body = work.bodies[i];
            vqe_ai_skeleton_info_st& skeleton = out->skeletons[i];
            for (int k = 0; k < VQE_SKELETON_KEY_POINT_NUM; ++k) {
                skeleton.key_points[k].x = body.key_points[k].x;
                skeleton.key_points[k].y = body.key_points[k].y;
                skeleton.key_points[k].detected = body.key_points[k].is_detect ? 1 : 0;
            }
            // Truncation toward zero; values beyond the int range saturate.
            for (int k = 0; k < 4; ++k) {
                const float v = body.rect[k];
                skeleton.rect[k] = std::isnan(v)            ? 0
                                   : v >= 2147483647.0f     ? INT32_MAX
                                   : v <= -2147483648.0f    ? INT32_MIN
                                                            : static_cast<int32_t>(v);
            }
        }
        return 0;
    });
}

VQE_EXPORT int vqe_effect_ai_get_face_attr_detect_result(void* handle, vqe_ai_face_attribute_result_st* out) {
    return aiResultCall(__func__, handle, out, [&](EffectManager& manager) {
        return manager.getExpressionResult(reinterpret_cast<VQE::vqe_base_effect_info_st*>(out));
    });
}
