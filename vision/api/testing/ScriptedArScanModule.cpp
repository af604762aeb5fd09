#include "vision/api/testing/ScriptedArScanModule.h"

namespace vision {
namespace testing {

namespace {
ScriptedArScanModule* g_ars = nullptr;
}

struct ArScanCalls {
    static void* init(const char* serial, int64_t serialSize, const char* voc, int64_t vocSize) {
        auto* self = g_ars;
        self->log("ARS_InitARScanFromBuffer(serial=" + ScriptedModule::modelText(serial, serialSize) +
                  ", voc=" + ScriptedModule::modelText(voc, vocSize) + ")");
        return self->refuse ? nullptr : self->newHandle();
    }
    static ARScanResult run(void* scanner, const uint8_t*, int32_t width, int32_t height, int32_t stride,
                            ARScanPixelFormatType format, ARScanImageOrient orient, int32_t x, int32_t y,
                            int32_t regionWidth, int32_t regionHeight, bool) {
        auto* self = g_ars;
        self->log("ARS_RunARScan(scanner=" + self->name(scanner) + ", width=" + std::to_string(width) +
                  ", height=" + std::to_string(height) + ", stride=" + std::to_string(stride) +
                  ", format=" + std::to_string(format) + ", orient=" + std::to_string(orient) +
                  ", region=" + std::to_string(x) + "," + std::to_string(y) + "," + std::to_string(regionWidth) +
                  "," + std::to_string(regionHeight) + ")");
        return self->result;
    }
    static const char* name(void* scanner, int32_t index) {
        auto* self = g_ars;
        self->log("ARS_GetName(scanner=" + self->name(scanner) + ", index=" + std::to_string(index) + ")");
        if (index < 0 || static_cast<size_t>(index) >= self->names.size()) return nullptr;
        return self->names[static_cast<size_t>(index)].c_str();
    }
    static int32_t reset(void* scanner) {
        g_ars->log("ARS_ResetARScan(scanner=" + g_ars->name(scanner) + ")");
        return 0;
    }
    static int32_t destroy(void* scanner) { return g_ars->releaseHandle("ARS_DestroyARScan", scanner); }
};

ScriptedArScanModule::ScriptedArScanModule() {
    m_table = {&ArScanCalls::init, &ArScanCalls::run, &ArScanCalls::name, &ArScanCalls::reset, &ArScanCalls::destroy};
    g_ars = this;
    ModuleRegistry<ArScanApi>::set(&m_table);
}
ScriptedArScanModule::~ScriptedArScanModule() {
    ModuleRegistry<ArScanApi>::set(nullptr);
    g_ars = nullptr;
}
ScriptedArScanModule* ScriptedArScanModule::current() { return g_ars; }

}  // namespace testing
}  // namespace vision
