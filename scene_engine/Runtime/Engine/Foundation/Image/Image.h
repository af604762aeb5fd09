#pragma once
// The engine's CPU image: pixel bytes described by size, pixel format and
// component type, optionally split into mipmap levels, with the encoded
// bytes (PNG or PKM) it was decoded from.  Sizes are computed in 64 bits and
// a picture above 2 GiB is refused, so no load allocates short and copies past.

#include <cstdint>
#include <vector>

#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

RTTI* _RTTIOf(const LTGPixelFormat*);
RTTI* _RTTIOf(const LTGDataType*);

class Image : public Object {
    LTG_DECLARE_RTTI(Image)
public:
    struct MipmapLevel {
        int width = 0;
        int height = 0;
        int depth = 0;
        const void* data = nullptr;
        uint32_t size = 0;
    };

    // Largest pixel buffer an image holds.
    static constexpr int64_t kMaxDataSize = int64_t(1) << 31;

    Image() = default;
    // A zero-filled buffer of width x height pixels; nothing for a compressed format.
    Image(int width, int height, LTGPixelFormat format, int depth, LTGDataType dataType, bool alphaPremultiplied);

    static bool isCompressed(LTGPixelFormat format) { return int(format) > 136; }
    int perPixelSize() const { return getPixelFormatSize(m_format); }
    // width x height x bytes per pixel, or the recorded size of compressed data.
    int64_t getImageSize(int width, int height) const;

    // Copies the bytes; the same size reuses the buffer.  False for the
    // image's own buffer, a compressed format or a refused size.
    bool load(const void* bytes, int width, int height, int depth, LTGPixelFormat format, LTGDataType dataType);
    // Keeps the bytes without copying; freed with the image when `owns`.  A
    // keep-alive holds the bytes' owner until the image lets them go.
    bool loadwithoutcpy(void* bytes, int width, int height, int depth, LTGPixelFormat format, LTGDataType dataType,
                        bool owns, RefBase* keepAlive = nullptr);
    bool loadCompressed(const void* bytes, int64_t byteCount, int width, int height, int depth, LTGPixelFormat format,
                        LTGDataType dataType);
    // Copies each level; the first gives the size.
    bool load(const std::vector<MipmapLevel>& levels, LTGPixelFormat format, LTGDataType dataType);

    const void* getData(int level = 0) const;
    uint32_t getDataSizeOfMipmap(int level) const;
    // The recorded size of compressed data; null for uncompressed formats.
    const uint32_t* getImageSizes() const;
    // The pixel at (x, y, z); null outside the image, without data or for compressed data.
    void* getDataBy(int x, int y, int z) const;
    int calcImageMipCount() const;
    void releaseMemoryData();
    // A new owned pixel buffer of that many bytes (contents undefined).
    void assignMemoryData(uint32_t bytes);

    MemoryView* getOuterData() const { return m_outerData.get(); }
    // Stores the encoded bytes and decodes them into the image.
    void setOuterData(MemoryView* view);
    void updateOuterData(MemoryView* view) { m_outerData = view; }
    void loadInnerDataFromOuterData(MemoryView* view);

    int getWidth() const { return m_width; }
    void setWidth(int w) { m_width = w; }
    int getHeight() const { return m_height; }
    void setHeight(int h) { m_height = h; }
    int getDepth() const { return m_depth; }
    LTGPixelFormat getFormat() const { return m_format; }
    void setFormat(LTGPixelFormat f) { m_format = f; }
    LTGDataType getDataType() const { return m_dataType; }
    void setDataType(LTGDataType t) { m_dataType = t; }
    uint32_t getDataSize() const { return m_dataSize; }
    bool ownsMemory() const { return m_ownsMemory; }
    const std::vector<MipmapLevel>& getMipmapLevels() const { return m_levels; }

    bool getInnerAlphaPremul() const { return m_innerAlphaPremul; }
    void initInnerAlphaPremul(bool on) { m_innerAlphaPremul = on; }
    bool getOuterAlphaPremul() const { return m_outerAlphaPremul; }
    void initOuterAlphaPremul(bool on) { m_outerAlphaPremul = on; }
    bool setInnerAlphaPremul(bool) { return false; }
    bool setOuterAlphaPremul(bool) { return false; }

    void onLoadEnd() override {}
    void onSaveEnd() override {}
    void initMemoryView() {}
    void syncInnerDataToOuterData() {}

protected:
    ~Image() override;

private:
    // width x height x depth x bytes per pixel, or -1 (logged) when refused.
    int64_t checkedSize(int width, int height, int depth, int64_t bytesPerPixel) const;
    void freeLevels();
    void freePixels();
    void beginCopyingLoad();
    // Copies size bytes into the pixel buffer (reused when the size matches) and stores the description.
    bool copyIn(const void* bytes, int64_t size, int width, int height, int depth, LTGPixelFormat pixelFormat,
                LTGDataType dataType);

    int m_width = 0;
    int m_height = 0;
    int m_depth = 0;
    LTGPixelFormat m_format = LTGPixelFormat::RGBA8Unorm;
    LTGDataType m_dataType = LTGDataType::U8norm;
    void* m_data = nullptr;
    uint32_t m_dataSize = 0;
    std::vector<MipmapLevel> m_levels;
    bool m_innerAlphaPremul = true;
    bool m_outerAlphaPremul = false;
    SharePtr<MemoryView> m_outerData;
    bool m_ownsMemory = true;
    SharePtr<RefBase> m_keepAlive;
};

}  // namespace LustrinEngine
