#include "vision/api/testing/ScriptedColorTransferModule.h"

#include <string>

namespace vision {
namespace testing {

namespace {
ScriptedColorTransferModule* g_transfer = nullptr;

std::string matText(const Dorvo_Mat& m) {
    return std::to_string(m.width) + "x" + std::to_string(m.height) + "x" + std::to_string(m.channels) +
           " stride " + std::to_string(m.bytes_per_row);
}
}  // namespace

struct ColorTransferCalls {
    static int32_t create(void** handle) { return g_transfer->createHandle("ColorTransfer_CreateHandle", handle); }
    static int32_t init(void* handle, const ColorTransferParams* params) {
        auto* self = g_transfer;
        self->lastUseMask = params ? params->use_mask : -1;
        self->log("ColorTransfer_init(handle=" + self->name(handle) + ", mask=" + std::to_string(self->lastUseMask) +
                  ")");
        return self->answer("ColorTransfer_init");
    }
    static int32_t feature(void* handle, const Dorvo_Mat* image, ColorTransferFeature* out) {
        auto* self = g_transfer;
        self->log("ColorTransfer_CalcImageFeature(handle=" + self->name(handle) + ", image=" +
                  (image ? matText(*image) : std::string("null")) + ")");
        const int32_t code = self->answer("ColorTransfer_CalcImageFeature");
        if (code == 0 && out) *out = self->imageFeature;
        return code;
    }
    static int32_t setRef(void* handle, const ColorTransferFeature* feature) {
        auto* self = g_transfer;
        if (feature) self->lastRefFeature = *feature;
        self->log("ColorTransfer_SetRefImageFeature(handle=" + self->name(handle) + ")");
        return self->answer("ColorTransfer_SetRefImageFeature");
    }
    static int32_t transfer(void* handle, const Dorvo_Mat* frame, const Dorvo_Mat* mask, ColorTransferResult* out) {
        auto* self = g_transfer;
        self->lastFrameSum = 0;
        if (frame) {
            self->lastFrame = *frame;
            for (int32_t y = 0; y < frame->height; ++y) {
                const uint8_t* row = frame->data + static_cast<int64_t>(y) * frame->bytes_per_row;
                for (int32_t x = 0; x < frame->width * frame->channels; ++x) self->lastFrameSum += row[x];
            }
        }
        self->lastHadMask = mask != nullptr;
        self->lastMaskSum = 0;
        if (mask) {
            self->lastMask = *mask;
            // Read as a module would: every row at its stride, so a stride past
            // the mask's own rows reads outside its buffer (seen by the sanitiser).
            for (int32_t y = 0; y < mask->height; ++y) {
                const uint8_t* row = mask->data + static_cast<int64_t>(y) * mask->bytes_per_row;
                for (int32_t x = 0; x < mask->width * mask->channels; ++x) self->lastMaskSum += row[x];
            }
        }
        self->log("ColorTransfer_CalcColorTransfer(handle=" + self->name(handle) + ", frame=" +
                  (frame ? matText(*frame) : std::string("null")) + ", mask=" +
                  (mask ? matText(*mask) : std::string("null")) + ")");
        const int32_t code = self->answer("ColorTransfer_CalcColorTransfer");
        if (code == 0 && out) *out = self->result;
        return code;
    }
    static int32_t release(void* handle) { return g_transfer->releaseHandle("ColorTransfer_ReleaseHandle", handle); }
};

ScriptedColorTransferModule::ScriptedColorTransferModule() {
    m_table.ColorTransfer_CreateHandle = &ColorTransferCalls::create;
    m_table.ColorTransfer_init = &ColorTransferCalls::init;
    m_table.ColorTransfer_CalcImageFeature = &ColorTransferCalls::feature;
    m_table.ColorTransfer_SetRefImageFeature = &ColorTransferCalls::setRef;
    m_table.ColorTransfer_CalcColorTransfer = &ColorTransferCalls::transfer;
    m_table.ColorTransfer_ReleaseHandle = &ColorTransferCalls::release;
    g_transfer = this;
    ModuleRegistry<ColorTransferApi>::set(&m_table);
}

ScriptedColorTransferModule::~ScriptedColorTransferModule() {
    ModuleRegistry<ColorTransferApi>::set(nullptr);
    g_transfer = nullptr;
}

ScriptedColorTransferModule* ScriptedColorTransferModule::current() { return g_transfer; }

}  // namespace testing
}  // namespace vision
