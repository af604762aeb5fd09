#include "vision/api/testing/ScriptedJointsModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedJointsModule* g_joints = nullptr;
}

struct JointsCalls {
    static int32_t make(const char* function, void** handle) {
        auto* self = g_joints;
        const int32_t code = self->answer(function);
        if (code == 0 && handle) *handle = self->newHandle();
        self->log(std::string(function) + "()");
        return code;
    }
    static int32_t create(void** handle) { return make("ZVJointsCreate", handle); }
    static int32_t festival(void** handle) { return make("ZVJointsCreateFestival", handle); }
    static int32_t load(void* handle, const char* data, int64_t size) {
        auto* self = g_joints;
        self->log("ZVJointsInitFromBuf(handle=" + self->name(handle) +
                  ", model=" + ScriptedModule::modelText(data, size) + ")");
        return self->answer("ZVJointsInitFromBuf");
    }
    static int32_t predict(void* handle, const void*, int32_t format, int32_t width, int32_t height, int32_t stride,
                           int32_t rotation, int32_t delay, const ZVJoint** joints, int32_t* count) {
        auto* self = g_joints;
        self->log("ZVJointsDelayedPredict(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", rotation=" + std::to_string(rotation) +
                  ", delay=" + std::to_string(delay) + ")");
        if (joints) *joints = self->nullArray ? nullptr : self->joints.data();
        if (count) *count = static_cast<int32_t>(self->joints.size());
        return self->answer("ZVJointsDelayedPredict");
    }
    static int32_t release(void* handle) {
        auto* self = g_joints;
        self->log("ZVJointsFree(handle=" + self->name(handle) + ")");
        self->dropHandle(handle);
        return self->answer("ZVJointsFree");
    }
};

ScriptedJointsModule::ScriptedJointsModule() {
    m_table.ZVJointsCreate = &JointsCalls::create;
    m_table.ZVJointsCreateFestival = &JointsCalls::festival;
    m_table.ZVJointsInitFromBuf = &JointsCalls::load;
    m_table.ZVJointsDelayedPredict = &JointsCalls::predict;
    m_table.ZVJointsFree = &JointsCalls::release;
    g_joints = this;
    ModuleRegistry<JointsApi>::set(&m_table);
}

ScriptedJointsModule::~ScriptedJointsModule() {
    ModuleRegistry<JointsApi>::set(nullptr);
    g_joints = nullptr;
}

ScriptedJointsModule* ScriptedJointsModule::current() { return g_joints; }

}  // namespace testing
}  // namespace vision
