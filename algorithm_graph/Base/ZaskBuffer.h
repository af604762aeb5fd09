#pragma once
// Result buffers: what one output slot of one node produced in one frame.
// A recycled buffer keeps its contents; the producing algorithm overwrites
// what it needs.

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/AlgorithmResultType.h"
#include "algorithm_graph/Base/blit/LEBlitTypes.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class LEBlitter;

class ZaskBuffer : public LustrinEngine::RefBase {
public:
    explicit ZaskBuffer(AlgorithmResultType type);

    AlgorithmResultType getType() const { return m_type; }
    void setType(AlgorithmResultType type) { m_type = type; }
    ZaskBuffer* clone() const { return _doClone(); }
    double getRunTime() const { return m_runTime; }
    void setRunTime(double seconds) { m_runTime = seconds; }

protected:
    struct NoTypeCheck {};
    ZaskBuffer(AlgorithmResultType type, NoTypeCheck) : m_type(type) {}
    ~ZaskBuffer() override = default;
    virtual ZaskBuffer* _doClone() const { return nullptr; }

private:
    double m_runTime = 0.0;
    AlgorithmResultType m_type;
};

class ZaskMidBuffer : public LustrinEngine::RefBase {
public:
    explicit ZaskMidBuffer(AlgorithmResultType type);
    AlgorithmResultType getType() const { return m_type; }
    void setType(AlgorithmResultType type) { m_type = type; }

protected:
    ~ZaskMidBuffer() override = default;

private:
    AlgorithmResultType m_type;
};

// One frame input, copied into the graph: the frame-input record's fields.
class ZaskInputBuffer : public ZaskBuffer, public AlgorithmInput {
public:
    ZaskInputBuffer() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) { pixelFormat = static_cast<LEPixelFormat>(0); }
    void assign(const AlgorithmInput& input) { static_cast<AlgorithmInput&>(*this) = input; }

protected:
    ~ZaskInputBuffer() override = default;
};

// The description of an image without pixels.
class ZaskBaseImage : public ZaskBuffer {
public:
    explicit ZaskBaseImage(AlgorithmResultType type) : ZaskBuffer(type) {}

    uint32_t getWidth() const { return m_width; }
    uint32_t getHeight() const { return m_height; }
    LEPixelFormat getPixelFormat() const { return m_pixelFormat; }
    uint32_t getBytesPerPixel() const { return m_bytesPerPixel; }
    // Rows padded to the alignment, computed in 64 bits; a size beyond 64 bits
    // (32-bit sides can reach 2^68 bytes) saturates instead of wrapping.
    uint64_t getBytesPerRow() const;
    uint64_t getSize() const;
    uint32_t getAlign() const { return m_align; }
    LERotateMode getRotateMode() const { return m_rotateMode; }
    LEFlipMode getFlipMode() const { return m_flipMode; }
    float getXScale() const { return m_xScale; }
    float getYScale() const { return m_yScale; }
    bool isDirty() const { return m_dirty; }

    void setWidth(uint32_t width);
    void setHeight(uint32_t height);
    void setPixelFormat(LEPixelFormat format);
    // 0 becomes 1; a value that is not a power of two is raised to the next one.
    void setAlign(uint32_t align);
    void setRotateMode(LERotateMode mode);
    void setFlipMode(LEFlipMode mode);
    void setXScale(float scale);
    void setYScale(float scale);
    void clearDirty() { m_dirty = false; }

protected:
    ~ZaskBaseImage() override = default;
    void setDirtyFlag() { m_dirty = true; }

private:
    template <class T>
    void assign(T& field, T value) {
        if (field != value) {
            field = value;
            m_dirty = true;
        }
    }

    uint32_t m_width = 0;
    uint32_t m_height = 0;
    LEPixelFormat m_pixelFormat = LE_PIXEL_FORMAT_INVALID;
    uint32_t m_bytesPerPixel = 0;
    uint32_t m_align = 1;
    LERotateMode m_rotateMode = LE_ROTATE_0;
    LEFlipMode m_flipMode = LE_FLIP_NONE;
    float m_xScale = 1.0f;
    float m_yScale = 1.0f;
    bool m_dirty = true;
};

class ZaskImage : public ZaskBaseImage {
public:
    ZaskImage() : ZaskBaseImage(RESULT_IMAGE) {}

    void* getData() const { return m_data; }
    // Shows the caller's pixels; they are not owned.
    void setData(void* data);
    // Owned, zeroed pixels of getSize bytes; null (and a log line) when that
    // cannot be allocated.
    void genData();
    bool hasOwnMemory() const { return m_ownsMemory; }

protected:
    explicit ZaskImage(AlgorithmResultType type) : ZaskBaseImage(type) {}
    ~ZaskImage() override { freeData(); }

private:
    void freeData();

    void* m_data = nullptr;
    bool m_ownsMemory = false;
};

class ZaskBlitImage : public ZaskImage {
public:
    ZaskBlitImage() : ZaskImage(RESULT_BLIT_IMAGE) {}

    // Copies the description (not the scales); the source object is made once.
    void setSrcImage(const ZaskBaseImage* image);
    // The same with the given row alignment in place of the image's.
    void setSrcImage(const ZaskBaseImage* image, uint32_t align);
    const ZaskBaseImage* getSrcImage() const { return m_srcImage.get(); }

protected:
    ~ZaskBlitImage() override = default;

private:
    LustrinEngine::SharePtr<ZaskBaseImage> m_srcImage;
};

class ZaskGanImage : public ZaskBlitImage {
public:
    ZaskGanImage() = default;

    int32_t getChannels() const { return m_channels; }
    void setChannels(int32_t channels) { m_channels = channels; }
    const float* getMatrix() const { return m_matrix; }
    void setMatrix(const float* matrix);

protected:
    ~ZaskGanImage() override = default;

private:
    int32_t m_channels = 0;
    float m_matrix[6] = {};
};

class ZaskGanImageArray : public ZaskBuffer {
public:
    ZaskGanImageArray() : ZaskBuffer(RESULT_INVALID, NoTypeCheck{}) {}

    std::vector<LustrinEngine::SharePtr<ZaskGanImage>> images;
    void setImageWidth(int32_t width) { m_imageWidth = width; }
    void setImageHeight(int32_t height) { m_imageHeight = height; }
    int32_t getImageWidth() const { return m_imageWidth; }
    int32_t getImageHeight() const { return m_imageHeight; }
    // Empties the images; the sizes stay.
    void clear() { images.clear(); }

protected:
    ~ZaskGanImageArray() override = default;

private:
    int32_t m_imageWidth = 0;
    int32_t m_imageHeight = 0;
};

class ZaskTexture : public ZaskBaseImage {
public:
    ZaskTexture() : ZaskBaseImage(RESULT_TEXTURE) {}

    // A different texture destroys the held one through the held blitter.
    void setTexture(_LETexture* texture, const std::shared_ptr<LEBlitter>& blitter);
    _LETexture* getTexture() const { return m_texture; }

protected:
    explicit ZaskTexture(AlgorithmResultType type) : ZaskBaseImage(type) {}
    ~ZaskTexture() override;

private:
    _LETexture* m_texture = nullptr;
    std::shared_ptr<LEBlitter> m_blitter;
};

class ZaskBlitTexture : public ZaskTexture {
public:
    ZaskBlitTexture() : ZaskTexture(RESULT_BLIT_TEXTURE) {}
    void setSrcImage(const ZaskBaseImage* image);
    const ZaskBaseImage* getSrcImage() const { return m_srcImage.get(); }

protected:
    ~ZaskBlitTexture() override = default;

private:
    LustrinEngine::SharePtr<ZaskBaseImage> m_srcImage;
};

class ZaskArrayBuffer : public ZaskBuffer {
public:
    ZaskArrayBuffer() : ZaskBuffer(RESULT_ARRAY) {}

    const void* getData() const { return m_data; }
    uint32_t getLength() const { return m_length; }
    uint32_t getStride() const { return m_stride; }
    void setData(const void* data) { m_data = data; }
    void setLength(uint32_t length) { m_length = length; }
    // 0 becomes 1.
    void setStride(uint32_t stride) { m_stride = stride == 0 ? 1 : stride; }

protected:
    ~ZaskArrayBuffer() override = default;

private:
    const void* m_data = nullptr;
    uint32_t m_length = 0;
    uint32_t m_stride = 1;
};

}  // namespace Zask
