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

// The module's maxima: five people, 50 templates of up to five centres.
constexpr size_t kPeople = 5;
constexpr size_t kCentres = 50 * 5;

struct OwnedTemplates : ActionRecognitionTemplate {
    std::vector<float> features;
    std::vector<int32_t> centres;
    std::vector<float> thresholds;
};

struct OwnedResult : ActionRecognitionRet {
    std::vector<AIRect> rectRoom = std::vector<AIRect>(kPeople);
    std::vector<AIKeypoint> pointRoom = std::vector<AIKeypoint>(kPeople * 18);
    std::vector<int32_t> idRoom = std::vector<int32_t>(kPeople);
    std::vector<int32_t> validRoom = std::vector<int32_t>(kPeople);
    std::vector<float> distRoom = std::vector<float>(kPeople * kCentres * 12);
    std::vector<float> scoreRoom = std::vector<float>(kPeople * kCentres);
    std::vector<int32_t> labelRoom = std::vector<int32_t>(kPeople, -1);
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
    static ActionRecognitionTemplate* loadTemplates(void* handle, const char* data, int64_t size) {
        auto* self = g_recognition;
        self->log("ActionRecognition_LoadTemplateFromBuff(handle=" + self->name(handle) +
                  ", data=" + ScriptedModule::modelText(data, size) + ")");
        if (self->answer("ActionRecognition_LoadTemplateFromBuff") != 0) return nullptr;
        auto* set = new OwnedTemplates();
        const size_t n = size_t(std::max(self->templateCount, 0));
        set->features.assign(n * 768, 0.5f);
        set->centres.assign(n, 1);
        set->thresholds.assign(n, 0.0f);
        *static_cast<ActionRecognitionTemplate*>(set) = {set->features.data(), int32_t(n), set->centres.data(),
                                                         nullptr, nullptr, nullptr, set->thresholds.data()};
        ++self->liveTemplates;
        return set;
    }
    static int32_t setTemplates(void* handle, const float* feat, int32_t num, const int32_t* centres,
                                const float* weights, const float* low, const float* high, const float* threshold) {
        auto* self = g_recognition;
        int32_t total = 0;
        for (int32_t i = 0; centres && i < num; ++i) total += centres[i];
        self->log("ActionRecognition_SetTemplateParams(handle=" + self->name(handle) +
                  ", templates=" + std::to_string(num) + ", centres=" + std::to_string(total) +
                  ", feat=" + (feat ? "set" : "null") + ", weights=" + (weights ? "set" : "null") +
                  ", low=" + (low ? "set" : "null") + ", high=" + (high ? "set" : "null") +
                  ", threshold=" + (threshold ? "set" : "null") + ")");
        return self->answer("ActionRecognition_SetTemplateParams");
    }
    static int32_t setParam(void* handle, int32_t key, float value) {
        auto* self = g_recognition;
        self->log("ActionRecognition_SetParamF(handle=" + self->name(handle) + ", key=" + std::to_string(key) +
                  ", value=" + num(value) + ")");
        return self->answer("ActionRecognition_SetParamF");
    }
    static ActionRecognitionRet* mallocResult(void* handle) {
        auto* self = g_recognition;
        self->log("ActionRecognition_MallocResultMemory(handle=" + self->name(handle) + ")");
        if (self->answer("ActionRecognition_MallocResultMemory") != 0) return nullptr;
        auto* result = new OwnedResult();
        *static_cast<ActionRecognitionRet*>(result) = {false,
                                                       0,
                                                       result->rectRoom.data(),
                                                       result->pointRoom.data(),
                                                       result->idRoom.data(),
                                                       result->validRoom.data(),
                                                       result->distRoom.data(),
                                                       result->scoreRoom.data(),
                                                       result->labelRoom.data()};
        ++self->liveResults;
        return result;
    }
    static int32_t run(void* handle, const ActionRecognitionArgs* args, ActionRecognitionRet* result) {
        auto* self = g_recognition;
        self->log("ActionRecognition_DO(handle=" + self->name(handle) +
                  ", targets=" + std::to_string(args ? args->target_num : -1) + ")");
        if (args) self->lastArgs = *args;
        const int32_t code = self->answer("ActionRecognition_DO");
        if (code != 0 || !result || !args) return code;
        const size_t people = std::min<size_t>(self->valid.size(), std::min<size_t>(kPeople, size_t(args->target_num)));
        for (size_t i = 0; i < people; ++i) {
            result->is_valid[i] = self->valid[i];
            result->labels[i] = i < self->labels.size() ? self->labels[i] : -1;
        }
        const size_t room = kPeople * kCentres;
        std::copy(self->scores.begin(), self->scores.begin() + std::min(room, self->scores.size()), result->scores);
        result->target_num = int32_t(people);
        result->is_ready = true;
        return 0;
    }
    static int32_t freeResult(ActionRecognitionRet* result) {
        auto* self = g_recognition;
        self->log("ActionRecognition_FreeResultMemory()");
        if (!result) return 0;
        --self->liveResults;
        delete static_cast<OwnedResult*>(result);
        return 0;
    }
    static int32_t freeTemplates(ActionRecognitionTemplate* set) {
        auto* self = g_recognition;
        self->log("ActionRecognition_FreeTemplateMemory()");
        if (!set) return 0;
        --self->liveTemplates;
        delete static_cast<OwnedTemplates*>(set);
        return 0;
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
