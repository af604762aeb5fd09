#pragma once
// A typed, named block of bytes: a uniform value or a vertex/index array.
//
// Values are stored as raw bytes ready for upload.  A setter reallocates only
// when the byte size changes (or the block is borrowed), so per-frame updates
// of a fixed-size value reuse the block; every setter but the borrowing one
// marks the data dirty.  Array setters given no elements change nothing.
// A borrowed block (setData(float*, n, k, true)) belongs to the caller, who
// keeps it alive; the buffer never frees a block it does not own.

#include <cstddef>
#include <string>
#include <vector>

#include "render_core/core/Uniform.h"

namespace VRC {

class Vec2;
class Vec3;
class Vec4;
class Mat3;
class Mat4;
class Color;

class DataBuffer : public Uniform {
public:
    explicit DataBuffer(DataType type = DT_NONE);
    DataBuffer(const char* name, DataType type);
    DataBuffer(const std::string& name, DataType type);
    ~DataBuffer() override;
    DataBuffer(const DataBuffer&) = delete;
    DataBuffer& operator=(const DataBuffer&) = delete;

    Uniform* clone() override;
    // Copies the value (bytes, element size and count) into `target`, which
    // then owns its copy and is dirty.
    void cloneData(DataBuffer* target) const;

    void setData(int value);
    void setData(bool value);
    void setData(float value);
    void setData(const Vec2& value);
    void setData(const Vec3& value);
    void setData(const Vec4& value);
    void setData(const Color& value);
    void setData(const Mat3& value);
    void setData(const Mat4& value);
    void setData(const int* values, size_t count);
    void setData(const unsigned int* values, size_t count);
    void setData(const unsigned short* values, size_t count);
    void setData(const float* values, size_t count);
    void setData(const Vec2* values, size_t count);
    void setData(const Vec3* values, size_t count);
    void setData(const Vec4* values, size_t count);
    void setData(const std::vector<int>& values);
    void setData(const std::vector<unsigned int>& values);
    void setData(const std::vector<unsigned short>& values);
    void setData(const std::vector<float>& values);
    void setData(const std::vector<Vec2>& values);
    void setData(const std::vector<Vec3>& values);
    void setData(const std::vector<Vec4>& values);
    void setData(const std::vector<Mat3>& values);
    void setData(const std::vector<Mat4>& values);
    // `count` elements of `floatsPerElement` floats; copied, or with `borrow`
    // referenced in place (the caller keeps them alive and unchanged in size).
    void setData(float* values, size_t count, size_t floatsPerElement, bool borrow);
    // Refreshes the current value: copies exactly getDataSize() bytes.
    void setData(const void* bytes);

    const void* getData() const { return m_data; }
    void* getData() { return m_data; }
    size_t getDataSize() const { return m_dataSize; }
    unsigned getElementSize() const { return m_elementSize; }
    // The element count that array uploads hand to GL.
    unsigned getArraySize() const { return m_elementCount; }
    bool isDataDirty() const { return m_dataDirty; }
    void setDataDirty(bool dirty) { m_dataDirty = dirty; }
    bool ownsData() const { return m_ownsData; }

protected:
    // Makes the block `size` bytes, owned; false (nothing changed) when memory is short.
    bool allocateMemory(size_t size);
    void store(const void* bytes, size_t elementSize, size_t count);
    void releaseBlock();

    void* m_data = nullptr;
    size_t m_dataSize = 0;
    unsigned m_elementSize = 0;
    unsigned m_elementCount = 0;
    bool m_dataDirty = false;
};

}  // namespace VRC
