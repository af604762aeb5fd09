#include "tools/hostsim/EngineLibrary.h"

#include <dlfcn.h>

#include <type_traits>

namespace hostsim {

namespace {

template <typename Visit>
void forEachHostFunction(HostFunctions& table, Visit&& visit) {
    CALV_HOST_FUNCTIONS(CALV_FUNCTION_VISIT)
}

template <typename Visit>
void forEachMvFunction(MvFunctions& table, Visit&& visit) {
    CALV_MV_FUNCTIONS(CALV_FUNCTION_VISIT)
}

template <typename Visit>
void forEachDetectFunction(DetectFunctions& table, Visit&& visit) {
    CALV_DETECT_FUNCTIONS(CALV_FUNCTION_VISIT)
}

template <typename Visit>
void forEachSceneEngineFunction(SceneEngineFunctions& table, Visit&& visit) {
    CALV_SCENE_ENGINE_FUNCTIONS(CALV_FUNCTION_VISIT)
}

}  // namespace

bool EngineLibrary::open(const std::string& path, std::string& error) {
    if (m_library) return true;
    // Local binding: the library's symbols serve this program only through
    // the tables, never by name.
    void* library = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        const char* why = ::dlerror();
        error = "cannot load the engine library " + path + ": " + (why ? why : "unknown error");
        return false;
    }
    std::string missing;
    auto resolve = [&](const char* name, auto& slot) {
        using Slot = std::remove_reference_t<decltype(slot)>;
        slot = reinterpret_cast<Slot>(::dlsym(library, name));
        if (!slot) missing += std::string(missing.empty() ? "" : ", ") + name;
    };
    tavro::rtc::extension::EngineFunctions engine;
    HostFunctions host;
    MvFunctions mv;
    DetectFunctions detect;
    SceneEngineFunctions sceneEngine;
    tavro::rtc::extension::forEachEngineFunction(engine, resolve);
    forEachHostFunction(host, resolve);
    forEachMvFunction(mv, resolve);
    forEachDetectFunction(detect, resolve);
    forEachSceneEngineFunction(sceneEngine, resolve);
    if (!missing.empty()) {
        ::dlclose(library);
        error = "the engine library " + path + " lacks " + missing;
        return false;
    }
    m_library = library;
    m_engine = engine;
    m_host = host;
    m_mv = mv;
    m_detect = detect;
    m_sceneEngine = sceneEngine;
    return true;
}

}  // namespace hostsim
