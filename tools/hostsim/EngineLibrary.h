#pragma once
// The engine as hostsim reaches it: the shared library loaded at run time,
// as a host loads it, so the library's own load-time registration (every
// vision module it carries) runs exactly as it does for an app.
//
// The adapter's binding goes through `engine()`; hostsim's own extra calls
// (beauty setters, fixed faces, the log echo, the AR camera hooks) through
// `host()`.  A program that links the engine instead uses the linked tables
// (linkedEngineFunctions, linkedHostFunctions); the rest of hostsim does not
// know which it got.

#include <string>

#include "effect/api/vqe_effect_adjustment_api.h"
#include "effect/api/vqe_effect_ai_detector_api.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_composer_api.h"
#include "effect/api/vqe_effect_device_api.h"
#include "effect/api/vqe_effect_fixed_face_api.h"
#include "effect/api/vqe_effect_log_api.h"
#include "effect/api/vqe_effect_mv_api.h"
#include "effect/Features/LustrinEngine/ltx_effect_api.h"
#include "effect/api/vqe_effect_result_api.h"
#include "extension/EngineFunctions.h"

namespace hostsim {

// The engine calls hostsim makes beside the adapter's (member, exported
// function), as in extension/EngineFunctions.h.
#define CALV_HOST_FUNCTIONS(X)                                               \
    X(setBeauty, vqe_effect_set_beauty)                                      \
    X(setIntensity, vqe_effect_set_intensity)                                \
    X(setSkinTone, vqe_effect_set_skin_tone_filter)                          \
    X(setReshape, vqe_effect_set_reshape_face)                               \
    X(setBuiltinMakeup, vqe_effect_set_buildin_makeup)                       \
    X(setBuiltinHdr, vqe_effect_set_buildin_hdr)                             \
    X(useFixedFaces, vqe_effect_use_fixed_faces)                             \
    X(setLogLevel, vqe_effect_set_log_level)                                 \
    X(addLogFunc, vqe_effect_add_log_to_local_func_with_key)                 \
    X(configAbValue, vqe_effect_config_ab_value)                             \
    X(registerSlamFactory, vqe_register_slam_camera_factory_callback)        \
    X(registerSlamCamera, vqe_register_slam_camera_callback)                 \
    X(getFaces, vqe_effect_ai_get_face_detect_result)                        \
    X(composerSetMode, vqe_effect_composer_set_mode)                         \
    X(composerSetNodes, vqe_effect_composer_set_nodes)                       \
    X(composerSetBrushParam, vqe_effect_composer_set_brush2d_param)          \
    X(composerUndoBrush, vqe_effect_composer_undo_brush2d_stroke)            \
    X(composerRedoBrush, vqe_effect_composer_redo_brush2d_stroke)            \
    X(updateManipulation, vqe_effect_update_manipulation)

struct HostFunctions {
    CALV_HOST_FUNCTIONS(CALV_FUNCTION_SLOT)
};

// The music-video calls of --mv, on an instance of hostsim's own.
#define CALV_MV_FUNCTIONS(X)                                                 \
    X(create, vqe_effect_create)                                             \
    X(init, vqe_effect_init)                                                 \
    X(destroy, vqe_effect_destroy)                                           \
    X(setTemplate, vqe_effect_mv_set_template)                               \
    X(seek, vqe_effect_mv_seek)                                              \
    X(generateInfo, vqe_effect_mv_generate_info)                             \
    X(releaseInfo, vqe_effect_mv_release_info)                               \
    X(setLoadTimeout, vqe_effect_mv_set_load_resource_timeout)

struct MvFunctions {
    CALV_MV_FUNCTIONS(CALV_FUNCTION_SLOT)
};

// The standalone face detector of --detect-faces.
#define CALV_DETECT_FUNCTIONS(X)                                             \
    X(faceCreate, vqe_effect_ai_face_detect_create)                          \
    X(faceDetect, vqe_effect_ai_face_detect)                                 \
    X(faceDestroy, vqe_effect_ai_face_detect_destroy)

struct DetectFunctions {
    CALV_DETECT_FUNCTIONS(CALV_FUNCTION_SLOT)
};

// The scene engine's own C interface, for --scene-engine.
#define CALV_SCENE_ENGINE_FUNCTIONS(X)                                       \
    X(setApiMessageEnabled, lustrinef_effect_set_api_message_enabled)        \
    X(getApiMessageEnabled, lustrinef_effect_get_api_message_enabled)        \
    X(getSdkVersion, lustrinef_effect_get_sdk_version)                       \
    X(create, lustrinef_effect_create)                                       \
    X(init, lustrinef_effect_init)                                           \
    X(destroy, lustrinef_effect_destroy)                                     \
    X(algorithmCreate, lustrinef_algorithm_create)                           \
    X(algorithmInit, lustrinef_algorithm_init)                               \
    X(algorithmDestroy, lustrinef_algorithm_destroy)                         \
    X(attachAlgorithm, lustrinef_effect_attach_algorithm)                    \
    X(attachPhotoAlgorithm, lustrinef_effect_attach_photo_algorithm)         \
    X(onLoad, lustrinef_effect_onLoad)                                       \
    X(onUnload, lustrinef_effect_onUnload)                                   \
    X(onPause, lustrinef_effect_onPause)                                     \
    X(onResume, lustrinef_effect_onResume)                                   \
    X(setDeviceRotation, lustrinef_effect_set_device_rotation)               \
    X(setDeviceOrientation, lustrinef_effect_set_device_orientation)         \
    X(setWidthHeight, lustrinef_effect_set_width_height)                     \
    X(processTexture, lustrinef_effect_process_texture)

struct SceneEngineFunctions {
    CALV_SCENE_ENGINE_FUNCTIONS(CALV_FUNCTION_SLOT)
};

// The functions linked into this program (tests that link the engine).
const HostFunctions& linkedHostFunctions();

class EngineLibrary {
public:
    // The library stays loaded until the process ends: its threads and the
    // callbacks registered with it may outlive this object during exit.
    EngineLibrary() = default;
    EngineLibrary(const EngineLibrary&) = delete;
    EngineLibrary& operator=(const EngineLibrary&) = delete;

    // Loads the library at `path` and resolves every function of both
    // tables; false with a message in `error` (nothing stays loaded).
    bool open(const std::string& path, std::string& error);

    const tavro::rtc::extension::EngineFunctions& engine() const { return m_engine; }
    const HostFunctions& host() const { return m_host; }
    const MvFunctions& mv() const { return m_mv; }
    const DetectFunctions& detect() const { return m_detect; }
    const SceneEngineFunctions& sceneEngine() const { return m_sceneEngine; }

private:
    void* m_library = nullptr;
    tavro::rtc::extension::EngineFunctions m_engine;
    HostFunctions m_host;
    MvFunctions m_mv;
    DetectFunctions m_detect;
    SceneEngineFunctions m_sceneEngine;
};

}  // namespace hostsim
