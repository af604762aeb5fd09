#include "effect/api/ApiInstanceData.h"

#include <GLES2/gl2.h>

#include <mutex>
#include <unordered_map>

#include "effect/api/PixelFormatConvertor2.h"
#include "effect/api/vqe_pixel_format.h"

namespace VQE::api {

namespace {
std::mutex s_mutex;
std::unordered_map<uint64_t, std::unique_ptr<InstanceData>>& table() {
    static auto* map = new std::unordered_map<uint64_t, std::unique_ptr<InstanceData>>();
    return *map;
}
int index(int format) {
    switch (format) {
        case VQE_AI_PIXEL_FORMAT_I420: return 0;
        case VQE_AI_PIXEL_FORMAT_NV12: return 1;
        case VQE_AI_PIXEL_FORMAT_NV21: return 2;
        default: return -1;
    }
}
}  // namespace

InstanceData::InstanceData() {
    // Full-range input matrices; the converters build their programs on first use.
    m_input[0].reset(new PixelFormatConvertor2(PixelFormatConvertor2::I420_TO_RGBA));
    m_input[1].reset(new PixelFormatConvertor2(PixelFormatConvertor2::NV12_TO_RGBA));
    m_input[2].reset(new PixelFormatConvertor2(PixelFormatConvertor2::NV21_TO_RGBA));
    m_output[0].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_I420));
    m_output[1].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_NV12));
    m_output[2].reset(new PixelFormatConvertor2(PixelFormatConvertor2::RGBA_TO_NV21));
}

InstanceData::~InstanceData() {
    if (m_outputTexture != 0) glDeleteTextures(1, &m_outputTexture);
    if (m_rgbaInput.name != 0) glDeleteTextures(1, &m_rgbaInput.name);
}

bool InstanceData::prepare(KeptTexture& texture, int width, int height, const void* pixels) {
    if (texture.name != 0 && glIsTexture(texture.name) != GL_TRUE) texture = KeptTexture();
    const bool fresh = texture.name == 0 || texture.width != width || texture.height != height;
    if (texture.name == 0) glGenTextures(1, &texture.name);
    if (texture.name == 0) return false;
    glBindTexture(GL_TEXTURE_2D, texture.name);
    if (fresh) {
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        texture.width = width;
        texture.height = height;
    } else if (pixels) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels);
    }
    return true;
}

unsigned int InstanceData::uploadRgba(int width, int height, const unsigned char* rgba) {
    GLint previous = 0, alignment = 4;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    glGetIntegerv(GL_UNPACK_ALIGNMENT, &alignment);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    const bool ok = prepare(m_rgbaInput, width, height, rgba);
    glPixelStorei(GL_UNPACK_ALIGNMENT, alignment);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    return ok ? m_rgbaInput.name : 0;
}

unsigned int InstanceData::outputTexture(int width, int height) {
    if (m_outputTexture != 0 && (glIsTexture(m_outputTexture) != GL_TRUE)) m_outputTexture = 0;
    if (m_outputTexture != 0 && m_outputWidth == width && m_outputHeight == height) return m_outputTexture;
    GLint previous = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &previous);
    if (m_outputTexture == 0) glGenTextures(1, &m_outputTexture);
    glBindTexture(GL_TEXTURE_2D, m_outputTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, static_cast<GLuint>(previous));
    m_outputWidth = width;
    m_outputHeight = height;
    return m_outputTexture;
}

PixelFormatConvertor2* InstanceData::inputConverter(int format) {
    const int i = index(format);
    return i < 0 ? nullptr : m_input[i].get();
}

PixelFormatConvertor2* InstanceData::outputConverter(int format) {
    const int i = index(format);
    return i < 0 ? nullptr : m_output[i].get();
}

InstanceData& instanceData(uint64_t slot) {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto& entry = table()[slot];
    if (!entry) entry.reset(new InstanceData());
    return *entry;
}

void dropInstanceData(uint64_t slot) {
    std::unique_ptr<InstanceData> data;
    {
        std::lock_guard<std::mutex> lock(s_mutex);
        auto it = table().find(slot);
        if (it == table().end()) return;
        data = std::move(it->second);
        table().erase(it);
    }
    // Deleted outside the lock: the converters free their GL objects.
}

}  // namespace VQE::api
