#include "tools/hostsim/BeautyEngine.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/api/ApiFrame.h"
#include "effect/api/vqe_effect_builtin_api.h"
#include "effect/base/EffectManager.h"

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
    out = std::move(parsed);
    return true;
}

int BeautyEngine::vqe_effect_ai_create(EffectHandle* handle) {
    const int ret = m_inner.vqe_effect_ai_create(handle);
    if (ret != 0 || (m_settings.faces.empty() && m_settings.body.empty()) || !handle) return ret;
    std::vector<VQE::FixedFace> faces;
    if (!m_settings.faces.empty()) {
        VQE::FixedFace face;
        if (!VQE::FixedFaceSource::loadFaceFile(m_settings.faces, face)) {
            std::fprintf(stderr, "hostsim: --faces %s is not a face file\n", m_settings.faces.c_str());
            return -1;
        }
        faces.push_back(face);
    }
    VQE::FixedBody body;
    if (!m_settings.body.empty() && !VQE::FixedFaceSource::loadBodyFile(m_settings.body, body)) {
        std::fprintf(stderr, "hostsim: --body %s is not a body file\n", m_settings.body.c_str());
        return -1;
    }
    auto* c = reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(*handle));
    auto guard = VQE::effectManagers->getPointerHandleGuard(VQE::api::slotOf(c));
    if (!guard) return -1;
    guard.get()->setAlgorithmSystemFactory([faces, body] {
        auto* source = new VQE::FixedFaceSource(faces);
        source->setBody(body);
        return std::unique_ptr<VQE::AlgorithmSystemInterface>(source);
    });
    return 0;
}

int BeautyEngine::vqe_effect_ai_init(EffectHandle handle, int width, int height, const char* modelDir,
                                     const char* deviceName) {
    const int ret = m_inner.vqe_effect_ai_init(handle, width, height, modelDir, deviceName);
    if (ret != 0) return ret;
    auto* c = reinterpret_cast<vqe_effect_handle_t>(static_cast<uintptr_t>(handle));
    int code = 0;
    if (!m_settings.folder.empty()) {
        code = ::vqe_effect_set_beauty(c, m_settings.folder.c_str());
        if (code == 0) code = ::vqe_effect_set_intensity(c, 2, m_settings.smooth);
        if (code == 0) code = ::vqe_effect_set_intensity(c, 1, m_settings.brighten);
        if (code != 0)
            std::fprintf(stderr, "hostsim: face beauty %s could not be set (%d)\n", m_settings.folder.c_str(), code);
    }
    if (code == 0 && !m_settings.skinTone.empty()) {
        code = ::vqe_effect_set_skin_tone_filter(c, m_settings.skinTone.c_str());
        if (code != 0)
            std::fprintf(stderr, "hostsim: skin tone %s could not be set (%d)\n", m_settings.skinTone.c_str(), code);
    }
    if (code == 0 && !m_settings.reshape.empty()) {
        code = ::vqe_effect_set_reshape_face(c, m_settings.reshape.c_str());
        if (code != 0)
            std::fprintf(stderr, "hostsim: reshape %s could not be set (%d)\n", m_settings.reshape.c_str(), code);
    }
    return code;
}

}  // namespace hostsim
