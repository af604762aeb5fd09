#include "render_core/util/debug/MemoryInfo.h"

#include <cinttypes>
#include <cmath>
#include <cstdio>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/util/message/MessageCenter.h"

namespace VRC {

MemoryInfo* MemoryInfo::getInstance() {
    static MemoryInfo* instance = new MemoryInfo();
    return instance;
}

void MemoryInfo::setRecordMode(MemRecordMode mode) {
    m_recordMode = mode;
    m_open = mode > 0 && mode != 64;
}

void MemoryInfo::setIsOpen(bool open) {
    if (m_recordMode == 3) {
        VQE_LOG(8, "MemoryInfo setIsOpen:%s", open ? "true" : "false");
    }
    m_open = open;
}

int64_t MemoryInfo::textureByteSize(PixelFormat format, int width, int height, bool mipmap,
                                    int count) {
    unsigned char bits = 0;
    unsigned int internalFormat = 0, glFormat = 0, type = 0, extra = 0;
    // The GLES 3 table is a superset of the GLES 2 one (it adds ETC2 and floats).
    GLFormat30::ToGLFormat(format, bits, internalFormat, glFormat, type, extra);
    if (width <= 0 || height <= 0 || count <= 0) return 0;
    const uint64_t b = static_cast<uint64_t>(width) * static_cast<uint64_t>(height) *
                       static_cast<uint64_t>(count) * bits;
    if (b < 8) return 0;
    return static_cast<int64_t>(mipmap ? 3 * (b / 16) : b / 8);
}

void MemoryInfo::addGpuTextureSize(Texture* texture, PixelFormat format, int width, int height,
                                   const std::string&, bool mipmap, int count) {
    if (!m_open) return;
    const int64_t size = textureByteSize(format, width, height, mipmap, count);
    if (size == 0) return;
    m_textureSize += size;
    if (m_textureSize > m_textureSizePeak) {
        m_textureSizePeak = m_textureSize;
        m_peakChanged = true;
    }
    m_sizeChanged = true;
    MessageCenter::postMessage(MSG_ID_TEXTURE_MEMORY, 0, static_cast<long>(m_textureSize / 1024),
                               "");
    if (m_recordMode == 2) {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_records[texture] = TextureRecordInfo{texture, width, height, size};
    }
}

void MemoryInfo::minusGpuTextureSize(Texture* texture, PixelFormat format, int width, int height,
                                     const std::string&, bool mipmap, int count) {
    if (!m_open) return;
    const int64_t size = textureByteSize(format, width, height, mipmap, count);
    if (size == 0) return;
    m_textureSize -= size;
    m_sizeChanged = true;
    MessageCenter::postMessage(MSG_ID_TEXTURE_MEMORY, 0, static_cast<long>(m_textureSize / 1024),
                               "");
    if (m_recordMode == 2) {
        std::lock_guard<std::mutex> lock(m_recordMutex);
        m_records.erase(texture);
    }
}

void MemoryInfo::addADrawCallNum() {
    if (m_open) ++m_drawCallCounter;
}

void MemoryInfo::endDrawCallNumCollect() {
    if (!m_open) return;
    if (m_drawCallCounter != m_drawCallNum) {
        m_drawCallNum = m_drawCallCounter;
        m_drawCallNumChanged = true;
    }
    m_drawCallCounter = 0;
}

void MemoryInfo::logDebugInfo() {
    if (!m_open || !m_sizeChanged) return;
    const double mib = static_cast<double>(m_textureSize) / (1024.0 * 1024.0);
    if (std::fabs(mib - m_shownMiB) > 0.2) {
        VQE_LOG(3, "DebugInfo::logDebugInfo: textureSize: %.3f MB.", mib);
        m_shownMiB = mib;
    }
    m_sizeChanged = false;
}

size_t MemoryInfo::recordCount() {
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_records.size();
}

std::string MemoryInfo::dumpRecord() {
    if (m_recordMode != 2 || !m_peakChanged) return std::string();
    m_peakChanged = false;
    std::lock_guard<std::mutex> lock(m_recordMutex);
    static const char* kRule = "++++++++++++++++++++++++++++++++++++++++++++++\n";
    std::string report;
    int64_t total = 0;
    char line[160];
    for (const auto& entry : m_records) {
        const TextureRecordInfo& r = entry.second;
        report += kRule;
        std::snprintf(line, sizeof(line),
                      "Record: Texture addr = %p size = %lld, (wid, hei) = (%d, %d)\n",
                      static_cast<void*>(r.texture), static_cast<long long>(r.size), r.width,
                      r.height);
        report += line;
        report += kRule;
        total += r.size;
    }
    report += "\n";
    report += "ToTal size = ";
    report += std::to_string(total);
    report += "\n";
    VQE_LOG(8, "%s", report.c_str());
    return report;
}

SequenceMemoryCacheManager* SequenceMemoryCacheManager::getInstance() {
    static SequenceMemoryCacheManager* instance = new SequenceMemoryCacheManager();
    return instance;
}

}  // namespace VRC
