// hostsim's extra engine calls bound to the linked engine, for programs (the
// tests) that link it; the hostsim program itself loads the library.
#include "tools/hostsim/EngineLibrary.h"

namespace hostsim {

const HostFunctions& linkedHostFunctions() {
    static const HostFunctions table = [] {
        HostFunctions t;
        t.setBeauty = &::vqe_effect_set_beauty;
        t.setIntensity = &::vqe_effect_set_intensity;
        t.setSkinTone = &::vqe_effect_set_skin_tone_filter;
        t.setReshape = &::vqe_effect_set_reshape_face;
        t.setBuiltinMakeup = &::vqe_effect_set_buildin_makeup;
        t.useFixedFaces = &::vqe_effect_use_fixed_faces;
        t.setLogLevel = &::vqe_effect_set_log_level;
        t.addLogFunc = &::vqe_effect_add_log_to_local_func_with_key;
        t.registerSlamFactory = &::vqe_register_slam_camera_factory_callback;
        t.registerSlamCamera = &::vqe_register_slam_camera_callback;
        t.getFaces = &::vqe_effect_ai_get_face_detect_result;
        return t;
    }();
    return table;
}

}  // namespace hostsim
