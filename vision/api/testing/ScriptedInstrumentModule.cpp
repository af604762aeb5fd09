#include "vision/api/testing/ScriptedInstrumentModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedInstrumentModule* g_instrument = nullptr;

int detectedCount(const ZVKeyPoint* points) {
    int n = 0;
    for (int i = 0; i < kInstrumentKeyPoints; ++i) n += points[i].is_detect ? 1 : 0;
    return n;
}
}  // namespace

struct InstrumentCalls {
    static int32_t create(void** handle) { return g_instrument->createHandle("Instrument_CreateHandle", handle); }
    static int32_t setParam(void* handle, int32_t id, float value) {
        const int32_t code = g_instrument->setFloatParam("Instrument_SetParam", handle, id, value);
        return code != 0 ? code : (id == kInstrumentDamping ? kInstrumentBadParam : 0);
    }
    static int32_t setConfig(void* handle, const InstrumentConfig* config) {
        auto* self = g_instrument;
        std::string entries;
        self->config.clear();
        for (int32_t i = 0; config && i < config->count; ++i) {
            const InstrumentActionAudio& e = config->entries[i];
            self->config.push_back(e);
            entries += (i ? "," : "") + std::to_string(e.action_id) + ":" + std::to_string(e.audio_id) + ":" +
                       std::to_string(e.reserved);
        }
        self->log("Instrument_SetConfig(handle=" + self->name(handle) + ", entries=[" + entries + "])");
        return self->answer("Instrument_SetConfig");
    }
    static int32_t checkPosition(void* handle, const ZVKeyPoint* points, bool* ready) {
        auto* self = g_instrument;
        self->lastPoints.assign(points, points + kInstrumentKeyPoints);
        self->log("Instrument_CheckPosition(handle=" + self->name(handle) +
                  ", detected=" + std::to_string(detectedCount(points)) + ")");
        const int32_t code = self->answer("Instrument_CheckPosition");
        if (code == 0) *ready = self->positionReady;
        return code;
    }
    static int32_t update(void* handle, const ZVKeyPoint* points, ActionResult* result) {
        auto* self = g_instrument;
        self->lastPoints.assign(points, points + kInstrumentKeyPoints);
        self->log("Instrument_UpdateInstruct(handle=" + self->name(handle) +
                  ", detected=" + std::to_string(detectedCount(points)) + ")");
        const int32_t code = self->answer("Instrument_UpdateInstruct");
        if (code != 0) return code;
        result->action_ids = self->actions.data();
        result->count = static_cast<int32_t>(self->actions.size());
        return 0;
    }
    static int32_t poll(void*, AudioResult* result) {
        auto* self = g_instrument;
        std::lock_guard<std::mutex> lock(self->m_audioMutex);
        ++self->m_polls;
        self->m_reported.swap(self->m_queued);
        self->m_queued.clear();
        result->audio_ids = self->m_reported.data();
        result->count = static_cast<int32_t>(self->m_reported.size());
        return 0;
    }
    static int32_t release(void* handle) { return g_instrument->releaseHandle("Instrument_Release", handle); }
};

ScriptedInstrumentModule::ScriptedInstrumentModule() {
    m_table.Instrument_CreateHandle = &InstrumentCalls::create;
    m_table.Instrument_SetParam = &InstrumentCalls::setParam;
    m_table.Instrument_SetConfig = &InstrumentCalls::setConfig;
    m_table.Instrument_CheckPosition = &InstrumentCalls::checkPosition;
    m_table.Instrument_UpdateInstruct = &InstrumentCalls::update;
    m_table.Instrument_GetPlayInstruct = &InstrumentCalls::poll;
    m_table.Instrument_Release = &InstrumentCalls::release;
    g_instrument = this;
    ModuleRegistry<InstrumentApi>::set(&m_table);
}

ScriptedInstrumentModule::~ScriptedInstrumentModule() {
    ModuleRegistry<InstrumentApi>::set(nullptr);
    g_instrument = nullptr;
}

void ScriptedInstrumentModule::queueAudio(const std::vector<int32_t>& ids) {
    std::lock_guard<std::mutex> lock(m_audioMutex);
    m_queued.insert(m_queued.end(), ids.begin(), ids.end());
}

ScriptedInstrumentModule* ScriptedInstrumentModule::current() { return g_instrument; }

}  // namespace testing
}  // namespace vision
