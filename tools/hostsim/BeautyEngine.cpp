#include "tools/hostsim/BeautyEngine.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>


namespace hostsim {

namespace {

bool parseUnit(const std::string& text, float& out) {
    char* end = nullptr;
    const float v = std::strtof(text.c_str(), &end);
    if (text.empty() || end != text.c_str() + text.size() || !(v >= 0.f && v <= 1.f)) return false;
    out = v;
    return true;
}

}  // namespace

bool parseBeautyFlag(const std::string& value, BeautySettings& out, std::string& error) {
    BeautySettings parsed;
    const size_t first = value.find(',');
    parsed.folder = value.substr(0, first);
    if (parsed.folder.empty()) {
        error = "--beauty wants FOLDER[,SMOOTH,BRIGHTEN], got " + value;
        return false;
    }
    if (first != std::string::npos) {
        const size_t second = value.find(',', first + 1);
        if (second == std::string::npos || !parseUnit(value.substr(first + 1, second - first - 1), parsed.smooth) ||
            !parseUnit(value.substr(second + 1), parsed.brighten)) {
            error = "--beauty intensities are two numbers in [0, 1], got " + value;
            return false;
        }
    }
    // Only the beauty fields: the other flags' settings stay whatever order
    // the flags came in.
    out.folder = std::move(parsed.folder);
    out.smooth = parsed.smooth;
    out.brighten = parsed.brighten;
    return true;
}

bool parseLipstickFlag(const std::string& value, BeautySettings& out, std::string& error) {
    const size_t comma = value.find(',');
    const std::string folder = value.substr(0, comma);
    float lips = 0.8f;
    if (folder.empty() || (comma != std::string::npos && !parseUnit(value.substr(comma + 1), lips))) {
        error = "--lipstick wants FOLDER[,INTENSITY] with an intensity in [0, 1], got " + value;
        return false;
    }
    out.makeup = folder;
    out.lips = lips;
    return true;
}

int BeautyEngine::vqe_effect_ai_create(EffectHandle* handle) {
    const int ret = m_inner.vqe_effect_ai_create(handle);
    if (ret != 0 || (m_settings.faces.empty() && m_settings.body.empty()) || !handle) return ret;
    auto* c = reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(*handle));
    const int code = m_engine.useFixedFaces(c, m_settings.faces.c_str(), m_settings.body.c_str());
    if (code != 0)
        std::fprintf(stderr, "hostsim: --faces %s or --body %s is not a face or body file\n",
                     m_settings.faces.c_str(), m_settings.body.c_str());
    return code;
}

int BeautyEngine::vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                                     const char* deviceName) {
    const int ret = m_inner.vqe_effect_ai_init(handle, width, height, modelDir, deviceName);
    if (ret != 0) return ret;
    auto* c = reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(handle));
    int code = 0;
    if (!m_settings.folder.empty()) {
        code = m_engine.setBeauty(c, m_settings.folder.c_str());
        if (code == 0) code = m_engine.setIntensity(c, 2, m_settings.smooth);
        if (code == 0) code = m_engine.setIntensity(c, 1, m_settings.brighten);
        if (code != 0)
            std::fprintf(stderr, "hostsim: face beauty %s could not be set (%d)\n", m_settings.folder.c_str(), code);
    }
    if (code == 0 && !m_settings.skinTone.empty()) {
        code = m_engine.setSkinTone(c, m_settings.skinTone.c_str());
        if (code != 0)
            std::fprintf(stderr, "hostsim: skin tone %s could not be set (%d)\n", m_settings.skinTone.c_str(), code);
    }
    if (code == 0 && !m_settings.makeup.empty()) {
        // Intensity type 17 is the built-in makeup's lips.
        code = m_engine.setBuiltinMakeup(c, m_settings.makeup.c_str());
        if (code == 0) code = m_engine.setIntensity(c, 17, m_settings.lips);
        if (code != 0)
            std::fprintf(stderr, "hostsim: lipstick %s could not be set (%d)\n", m_settings.makeup.c_str(), code);
    }
    if (code == 0 && !m_settings.reshape.empty()) {
        code = m_engine.setReshape(c, m_settings.reshape.c_str());
        if (code != 0)
            std::fprintf(stderr, "hostsim: reshape %s could not be set (%d)\n", m_settings.reshape.c_str(), code);
    }
    if (code == 0 && !m_settings.hdr.empty()) {
        code = m_engine.setBuiltinHdr(c, m_settings.hdr.c_str());
        if (code != 0) std::fprintf(stderr, "hostsim: HDR %s could not be set (%d)\n", m_settings.hdr.c_str(), code);
    }
    if (code == 0) code = m_brush.begin(c);
    return code;
}

int BeautyEngine::vqe_effect_ai_process_buffer(EffectHandle handle, const unsigned char* input, int inputFormat,
                                               int width, int height, int stride, unsigned char* output,
                                               int outputFormat, double timestampMs) {
    if (m_brush.enabled()) {
        const int code = m_brush.beforeFrame(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), m_brushFrame++);
        if (code != 0) return code;
    }
    const int ret = m_inner.vqe_effect_ai_process_buffer(handle, input, inputFormat, width, height, stride, output,
                                                         outputFormat, timestampMs);
    if (ret != 0 || m_settings.facesOut.empty()) return ret;
    if (!m_facesOut) {
        m_facesOut = std::fopen(m_settings.facesOut.c_str(), "w");
        if (!m_facesOut) {
            std::fprintf(stderr, "hostsim: cannot write --faces-out %s\n", m_settings.facesOut.c_str());
            return -1;
        }
    }
    vqe_ai_face_info_st faces{};
    const int got = m_engine.getFaces(reinterpret_cast<void*>(static_cast<uintptr_t>(handle)), &faces);
    if (got != 0) faces.face_count = 0;
    const std::string line = facesLine(m_frame++, faces);
    if (std::fputs(line.c_str(), m_facesOut) < 0 || std::fputc('\n', m_facesOut) < 0 || std::fflush(m_facesOut) != 0) {
        std::fprintf(stderr, "hostsim: cannot write --faces-out %s\n", m_settings.facesOut.c_str());
        return -1;
    }
    return 0;
}

std::string facesLine(int frame, const vqe_ai_face_info_st& faces) {
    std::string line = "{\"frame\": " + std::to_string(frame) + ", \"faces\": [";
    char number[64];
    const int count = std::max(0, std::min<int>(faces.face_count, VQE_AI_MAX_FACE_NUM));
    for (int i = 0; i < count; ++i) {
        const AIFaceInfoBase& f = faces.base_infos[i];
        std::snprintf(number, sizeof number, "%.4g", f.score);
        line += std::string(i ? ", " : "") + "{\"id\": " + std::to_string(f.id) + ", \"box\": [" +
                std::to_string(f.rect.left) + ", " + std::to_string(f.rect.top) + ", " + std::to_string(f.rect.right) +
                ", " + std::to_string(f.rect.bottom) + "], \"score\": " + number + ", \"points\": [";
        for (int p = 0; p < 106; ++p) {
            std::snprintf(number, sizeof number, "%s%.2f, %.2f", p ? ", " : "", f.points_array[p].x,
                          f.points_array[p].y);
            line += number;
        }
        line += "]}";
    }
    return line + "]}";
}

}  // namespace hostsim
