#include "vision/api/testing/ScriptedActionModules.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace vision {
namespace testing {

namespace {

ScriptedActionDetectModule* g_detect = nullptr;
ScriptedActionRecognitionModule* g_recognition = nullptr;

std::string num(double value) {
    char text[32];
    snprintf(text, sizeof(text), "%g", value);
    return text;
}

struct OwnedTemplates : ActionTemplateSet {
    std::vector<float> rows;
};

struct OwnedResult : ActionRecognitionResult {
    std::vector<int32_t> validRoom;
    std::vector<int32_t> labelRoom;
    std::vector<float> scoreRoom;
};

}  // namespace

struct ActionDetectCalls {
    static int32_t create(void** handle) {
        auto* self = g_detect;
        const int32_t code = self->answer("AD_CreateHandler");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("AD_CreateHandler()");
        return code;
    }
    static int32_t load(void* handle, const char* data, int64_t size, int64_t kind) {
        auto* self = g_detect;
        self->log("AD_InitModelFromBuf(handle=" + self->name(handle) + ", model=" +
                  ScriptedModule::modelText(data, size) + ", kind=" + std::to_string(kind) + ")");
        return self->answer("AD_InitModelFromBuf");
    }
    static int32_t detect(void* handle, const ActionDetectInput* input, int64_t* actions) {
        auto* self = g_detect;
        self->log("AD_DoActionDetection(handle=" + self->name(handle) +
                  ", kind=" + std::to_string(input ? input->kind : -1) + ")");
        const int32_t code = self->answer("AD_DoActionDetection");
        if (code != 0 || !input || !actions) return code;
        self->inputs.push_back(*input);
        *actions = input->kind == AD_KIND_STATIC ? self->staticAnswer : self->sequenceAnswer;
        return 0;
    }
    static int32_t release(void* handle) {
        auto* self = g_detect;
        self->log("AD_ReleaseHandle(handle=" + self->name(handle) + ")");
        self->dropHandle(handle);
        return self->answer("AD_ReleaseHandle");
    }
};

ScriptedActionDetectModule::ScriptedActionDetectModule() {
    m_table.AD_CreateHandler = &ActionDetectCalls::create;
    m_table.AD_InitModelFromBuf = &ActionDetectCalls::load;
    m_table.AD_DoActionDetection = &ActionDetectCalls::detect;
    m_table.AD_ReleaseHandle = &ActionDetectCalls::release;
    g_detect = this;
    ModuleRegistry<ActionDetectApi>::set(&m_table);
}

ScriptedActionDetectModule::~ScriptedActionDetectModule() {
    ModuleRegistry<ActionDetectApi>::set(nullptr);
    g_detect = nullptr;
}

ScriptedActionDetectModule* ScriptedActionDetectModule::current() { return g_detect; }

struct ActionRecognitionCalls {
    static int32_t create(void** handle) {
        auto* self = g_recognition;
        const int32_t code = self->answer("ActionRecognition_CreateHandle");
        if (code == 0 && handle) *handle = self->newHandle();
        self->log("ActionRecognition_CreateHandle()");
        return code;
    }
    static ActionTemplateSet* loadTemplates(void* handle, const char* data, int64_t size) {
        auto* self = g_recognition;
        self->log("ActionRecognition_LoadTemplateFromBuff(handle=" + self->name(handle) +
                  ", data=" + ScriptedModule::modelText(data, size) + ")");
        if (self->answer("ActionRecognition_LoadTemplateFromBuff") != 0) return nullptr;
        auto* set = new OwnedTemplates();
        set->rows.assign(size_t(self->classCount) * 2, 0.5f);
        set->classCount = self->classCount;
        set->templateCount = 2;
        set->templates = set->rows.data();
        ++self->liveTemplates;
        return set;
    }
    static int32_t setTemplates(void* handle, int32_t classCount, int32_t templateCount, const float*) {
        auto* self = g_recognition;
        self->log("ActionRecognition_SetTemplateParams(handle=" + self->name(handle) +
                  ", classes=" + std::to_string(classCount) + ", templates=" + std::to_string(templateCount) + ")");
        return self->answer("ActionRecognition_SetTemplateParams");
    }
    static int32_t setParam(void* handle, int32_t key, float value) {
        auto* self = g_recognition;
        self->log("ActionRecognition_SetParamF(handle=" + self->name(handle) + ", key=" + std::to_string(key) +
                  ", value=" + num(value) + ")");
        return self->answer("ActionRecognition_SetParamF");
    }
    static ActionRecognitionResult* mallocResult(void* handle) {
        auto* self = g_recognition;
        self->log("ActionRecognition_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("ActionRecognition_MallocResultMemory") != 0) return nullptr;
        auto* result = new OwnedResult();
        result->validRoom.assign(size_t(self->capacity), 0);
        result->labelRoom.assign(size_t(self->capacity), -1);
        result->scoreRoom.assign(size_t(self->capacity) * size_t(self->classCount), 0.0f);
        result->capacity = self->capacity;
        result->valid = result->validRoom.data();
        result->labels = result->labelRoom.data();
        result->scores = result->scoreRoom.data();
        ++self->liveResults;
        return result;
    }
    static int32_t run(void* handle, const ActionRecognitionArgs* args, ActionRecognitionResult* result) {
        auto* self = g_recognition;
        self->log("ActionRecognition_DO(handle=" + self->name(handle) +
                  ", targets=" + std::to_string(args ? args->targetCount : -1) + ")");
        if (args) self->lastArgs = *args;
        const int32_t code = self->answer("ActionRecognition_DO");
        if (code != 0 || !result) return code;
        const size_t people = std::min<size_t>(self->valid.size(), size_t(result->capacity));
        for (size_t i = 0; i < people; ++i) {
            result->valid[i] = self->valid[i];
            result->labels[i] = i < self->labels.size() ? self->labels[i] : -1;
        }
        const size_t room = size_t(result->capacity) * size_t(self->classCount);
        std::copy(self->scores.begin(), self->scores.begin() + std::min(room, self->scores.size()), result->scores);
        return 0;
    }
    static void freeResult(ActionRecognitionResult* result) {
        auto* self = g_recognition;
        self->log("ActionRecognition_FreeResultMemory()");
        if (!result) return;
        --self->liveResults;
        delete static_cast<OwnedResult*>(result);
    }
    static void freeTemplates(ActionTemplateSet* set) {
        auto* self = g_recognition;
        self->log("ActionRecognition_FreeTemplateMemory()");
        if (!set) return;
        --self->liveTemplates;
        delete static_cast<OwnedTemplates*>(set);
    }
    static int32_t release(void* handle) {
        auto* self = g_recognition;
        self->log("ActionRecognition_ReleaseHandle(handle=" + self->name(handle) + ")");
        self->dropHandle(handle);
        return self->answer("ActionRecognition_ReleaseHandle");
    }
};

ScriptedActionRecognitionModule::ScriptedActionRecognitionModule() {
    m_table.ActionRecognition_CreateHandle = &ActionRecognitionCalls::create;
    m_table.ActionRecognition_LoadTemplateFromBuff = &ActionRecognitionCalls::loadTemplates;
    m_table.ActionRecognition_SetTemplateParams = &ActionRecognitionCalls::setTemplates;
    m_table.ActionRecognition_SetParamF = &ActionRecognitionCalls::setParam;
    m_table.ActionRecognition_MallocResultMemory = &ActionRecognitionCalls::mallocResult;
    m_table.ActionRecognition_DO = &ActionRecognitionCalls::run;
    m_table.ActionRecognition_FreeResultMemory = &ActionRecognitionCalls::freeResult;
    m_table.ActionRecognition_FreeTemplateMemory = &ActionRecognitionCalls::freeTemplates;
    m_table.ActionRecognition_ReleaseHandle = &ActionRecognitionCalls::release;
    g_recognition = this;
    ModuleRegistry<ActionRecognitionApi>::set(&m_table);
}

ScriptedActionRecognitionModule::~ScriptedActionRecognitionModule() {
    ModuleRegistry<ActionRecognitionApi>::set(nullptr);
    g_recognition = nullptr;
}

ScriptedActionRecognitionModule* ScriptedActionRecognitionModule::current() { return g_recognition; }

}  // namespace testing
}  // namespace vision
