#include "vision/api/testing/ScriptedTarselModule.h"

// Texts as UTF-8 strings.
#define ZX_USE_UTF8 1

#include <ZXing/BitMatrix.h>
#include <ZXing/MultiFormatWriter.h>
#include <ZXing/ReadBarcode.h>

#include <cstdio>

namespace vision {
namespace testing {

namespace {
ScriptedTarselModule* g_tarsel = nullptr;

std::string fmt(float v) {
    char text[32];
    std::snprintf(text, sizeof(text), "%g", v);
    return text;
}
}  // namespace

struct TarselCalls {
    static int32_t create(void** handle) {
        std::lock_guard<std::mutex> lock(g_tarsel->m_mutex);
        return g_tarsel->createHandle("Tarsel_CreateHandle", handle);
    }
    static int32_t hint(void* handle, int32_t kind, float value) {
        std::lock_guard<std::mutex> lock(g_tarsel->m_mutex);
        g_tarsel->log("Tarsel_SetDecodeHint(handle=" + g_tarsel->name(handle) + ", kind=" + std::to_string(kind) +
                      ", value=" + fmt(value) + ")");
        return g_tarsel->answer("Tarsel_SetDecodeHint");
    }
    static int32_t decode(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height,
                          int32_t stride, int32_t left, int32_t top, int32_t regionWidth, int32_t regionHeight,
                          int32_t reserved, TarselResult** result) {
        ScriptedTarselModule* self = g_tarsel;
        if (self->onDecode) self->onDecode();
        std::lock_guard<std::mutex> lock(self->m_mutex);
        ++self->m_decodes;
        self->log("Tarsel_Decode(handle=" + self->name(handle) + ", format=" + std::to_string(format) +
                  ", width=" + std::to_string(width) + ", height=" + std::to_string(height) +
                  ", stride=" + std::to_string(stride) + ", region=" + std::to_string(left) + "," +
                  std::to_string(top) + "," + std::to_string(regionWidth) + "," + std::to_string(regionHeight) +
                  ", reserved=" + std::to_string(reserved) + ")");
        if (result) *result = nullptr;
        const int32_t code = self->answer("Tarsel_Decode");
        if (code != 0 || !result || !pixels) return code;
        if (left < 0 || top < 0 || regionWidth < 1 || regionHeight < 1 || left + regionWidth > width ||
            top + regionHeight > height || stride < width * 4)
            return -1;
        ZXing::ImageView view(pixels + static_cast<size_t>(top) * stride + static_cast<size_t>(left) * 4,
                              regionWidth, regionHeight, ZXing::ImageFormat::RGBX, stride, 4);
        ZXing::DecodeHints hints;
        hints.setFormats(ZXing::BarcodeFormat::QRCode);
        const ZXing::Results found = ZXing::ReadBarcodes(view, hints);
        self->m_texts.clear();
        self->m_points.clear();
        self->m_codes.clear();
        for (const ZXing::Result& r : found) {
            if (!r.isValid()) continue;
            self->m_texts.push_back(r.text());
            std::vector<TarselPoint> corners;
            for (const auto& p : r.position())
                corners.push_back({static_cast<float>(p.x + left), static_cast<float>(p.y + top)});
            self->m_points.push_back(corners);
        }
        for (size_t k = 0; k < self->m_texts.size(); ++k)
            self->m_codes.push_back(TarselCode{1, self->m_texts[k].c_str(), self->m_points[k].data(),
                                               static_cast<int32_t>(self->m_points[k].size())});
        if (self->m_codes.empty() && self->zoomInFactor <= 0.0f) return 0;  // nothing could be scanned
        self->m_result.codes = self->m_codes.data();
        self->m_result.code_count = static_cast<int32_t>(self->m_codes.size());
        self->m_result.zoom_in_factor = self->zoomInFactor;
        *result = &self->m_result;
        return 0;
    }
    static int32_t release(void* handle) {
        std::lock_guard<std::mutex> lock(g_tarsel->m_mutex);
        return g_tarsel->releaseHandle("Tarsel_Release", handle);
    }
};

ScriptedTarselModule::ScriptedTarselModule() {
    m_table.Tarsel_CreateHandle = &TarselCalls::create;
    m_table.Tarsel_SetDecodeHint = &TarselCalls::hint;
    m_table.Tarsel_Decode = &TarselCalls::decode;
    m_table.Tarsel_Release = &TarselCalls::release;
    g_tarsel = this;
    ModuleRegistry<TarselApi>::set(&m_table);
}

ScriptedTarselModule::~ScriptedTarselModule() {
    ModuleRegistry<TarselApi>::set(nullptr);
    g_tarsel = nullptr;
}

ScriptedTarselModule* ScriptedTarselModule::current() { return g_tarsel; }

int ScriptedTarselModule::decodeCount() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_decodes;
}

std::vector<std::string> ScriptedTarselModule::lockedCalls() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return calls;
}

std::vector<uint8_t> ScriptedTarselModule::qrFrame(const std::string& text, int width, int height, int left, int top,
                                                   int size) {
    std::vector<uint8_t> frame(static_cast<size_t>(width) * height * 4, 0);
    for (size_t k = 0; k < frame.size(); k += 4) {
        frame[k] = frame[k + 1] = frame[k + 2] = 200;
        frame[k + 3] = 255;
    }
    if (text.empty() || size < 1) return frame;  // a frame without a code
    const ZXing::BitMatrix bits = ZXing::MultiFormatWriter(ZXing::BarcodeFormat::QRCode).encode(text, size, size);
    for (int y = 0; y < bits.height() && top + y < height; ++y) {
        for (int x = 0; x < bits.width() && left + x < width; ++x) {
            uint8_t* p = &frame[(static_cast<size_t>(top + y) * width + left + x) * 4];
            p[0] = p[1] = p[2] = bits.get(x, y) ? 0 : 255;
        }
    }
    return frame;
}

}  // namespace testing
}  // namespace vision
