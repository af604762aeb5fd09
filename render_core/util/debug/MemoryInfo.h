#pragma once
// Process-wide counter of the render core's GPU texture memory and draw calls.
//
// The GL textures report every storage they create or release; the GL devices
// count draw calls.  Every change of the texture total is posted to the
// message centre as MSG_ID_TEXTURE_MEMORY with the total in KiB.  Counters
// are changed on the GL thread; only the per-texture record map (kept in
// record mode 2) is locked, so dumpRecord() may run on another thread.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "render_core/core/RenderEnums.h"

namespace VRC {

class Texture;

constexpr int MSG_ID_TEXTURE_MEMORY = 35;

// > 0 and not 64 opens the accounting; 2 also keeps records; 3 also logs setIsOpen.
using MemRecordMode = int32_t;

struct TextureRecordInfo {
    Texture* texture = nullptr;
    int width = 0;
    int height = 0;
    int64_t size = 0;
};

class MemoryInfo {
public:
    static MemoryInfo* getInstance();
    virtual ~MemoryInfo() = default;

    void setRecordMode(MemRecordMode mode);
    MemRecordMode getRecordMode() const { return m_recordMode; }
    void setIsOpen(bool open);
    bool isOpen() const { return m_open; }

    // `count` images of width x height (1 for 2D or one cube face, the depth
    // of a 3D texture); `name` is informational.
    void addGpuTextureSize(Texture* texture, PixelFormat format, int width, int height,
                           const std::string& name, bool mipmap, int count);
    void minusGpuTextureSize(Texture* texture, PixelFormat format, int width, int height,
                             const std::string& name, bool mipmap, int count);
    // Bytes of one storage as the accounting counts it (mipmaps add a half);
    // 64-bit so that large or deep textures do not overflow.
    static int64_t textureByteSize(PixelFormat format, int width, int height, bool mipmap,
                                   int count);

    int64_t getGpuTextureSize() const { return m_textureSize; }
    int64_t getGpuTextureSizePeak() const { return m_textureSizePeak; }
    void resetGpuTextureSizePeak() { m_textureSizePeak = 0; }

    void addADrawCallNum();
    void endDrawCallNumCollect();
    int getDrawCallNum() const { return m_drawCallNum; }
    int getRunningDrawCallNum() const { return m_drawCallCounter; }

    void logDebugInfo();
    std::string dumpRecord();
    size_t recordCount();

private:
    MemoryInfo() = default;

    int m_drawCallNum = 0;
    int m_drawCallCounter = 0;
    bool m_drawCallNumChanged = true;
    int64_t m_textureSize = 0;
    int64_t m_textureSizePeak = 0;
    bool m_sizeChanged = true;
    bool m_open = true;
    std::mutex m_recordMutex;
    std::unordered_map<Texture*, TextureRecordInfo> m_records;
    MemRecordMode m_recordMode = 0;
    bool m_peakChanged = false;
    double m_shownMiB = -1.0;
};

// Budget in MiB for preloading image-sequence frames of 2D stickers.
class SequenceMemoryCacheManager {
public:
    static SequenceMemoryCacheManager* getInstance();
    void setMaxMemCache(int mib) { m_maxMemCache = mib; }
    int getMaxMemCache() const { return m_maxMemCache; }

private:
    int m_maxMemCache = 120;
};

}  // namespace VRC
