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

#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/api/vqe_effect_device_api.h"
#include "effect/api/vqe_effect_fixed_face_api.h"
#include "effect/api/vqe_effect_log_api.h"
#include "effect/api/vqe_effect_result_api.h"
#include "extension/EngineFunctions.h"

namespace hostsim {

// The engine calls hostsim makes beside the adapter's.
struct HostFunctions {
    decltype(&::vqe_effect_set_beauty) setBeauty = nullptr;
    decltype(&::vqe_effect_set_intensity) setIntensity = nullptr;
    decltype(&::vqe_effect_set_skin_tone_filter) setSkinTone = nullptr;
    decltype(&::vqe_effect_set_reshape_face) setReshape = nullptr;
    decltype(&::vqe_effect_set_buildin_makeup) setBuiltinMakeup = nullptr;
    decltype(&::vqe_effect_use_fixed_faces) useFixedFaces = nullptr;
    decltype(&::vqe_effect_set_log_level) setLogLevel = nullptr;
    decltype(&::vqe_effect_add_log_to_local_func_with_key) addLogFunc = nullptr;
    decltype(&::vqe_register_slam_camera_factory_callback) registerSlamFactory = nullptr;
    decltype(&::vqe_register_slam_camera_callback) registerSlamCamera = nullptr;
    decltype(&::vqe_effect_ai_get_face_detect_result) getFaces = nullptr;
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

private:
    void* m_library = nullptr;
    tavro::rtc::extension::EngineFunctions m_engine;
    HostFunctions m_host;
};

}  // namespace hostsim
