#include "render_core/core/DataBuffer.h"

#include <cstdlib>
#include <cstring>

#include "foundation/log/VQELog.h"
#include "render_core/core/Color.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VRC {

static_assert(sizeof(Vec2) == 8 && sizeof(Vec3) == 12 && sizeof(Vec4) == 16, "packed vectors");
static_assert(sizeof(Mat3) == 36 && sizeof(Mat4) == 64, "packed matrices");
static_assert(sizeof(Color) == 16, "packed colour");

DataBuffer::DataBuffer(DataType type) { m_type = type; }
DataBuffer::DataBuffer(const char* name, DataType type) : DataBuffer(type) {
    m_name = name ? name : "";
}
DataBuffer::DataBuffer(const std::string& name, DataType type) : DataBuffer(type) {
    m_name = name;
}

DataBuffer::~DataBuffer() { releaseBlock(); }

void DataBuffer::releaseBlock() {
    if (m_ownsData) std::free(m_data);
    m_data = nullptr;
}

Uniform* DataBuffer::clone() {
    auto* copy = new DataBuffer(m_name, m_type);
    cloneData(copy);
    return copy;
}

void DataBuffer::cloneData(DataBuffer* target) const {
    if (!target || target == this) return;
    if (m_dataSize > 0 && m_data) {
        if (!target->allocateMemory(m_dataSize)) return;
        std::memcpy(target->m_data, m_data, m_dataSize);
    } else {
        target->releaseBlock();
        target->m_ownsData = true;
        target->m_dataSize = 0;
    }
    target->m_elementSize = m_elementSize;
    target->m_elementCount = m_elementCount;
    target->m_dataDirty = true;
}

bool DataBuffer::allocateMemory(size_t size) {
    if (!m_ownsData || size != m_dataSize || (!m_data && size > 0)) {
        void* block = size > 0 ? std::malloc(size) : nullptr;
        if (size > 0 && !block) {
            VQE_LOGE("DataBuffer %s: cannot allocate %zu bytes", m_name.c_str(), size);
            return false;
        }
        releaseBlock();
        m_data = block;
        m_ownsData = true;
        m_dataSize = size;
    }
    m_dataDirty = true;
    return true;
}

void DataBuffer::store(const void* bytes, size_t elementSize, size_t count) {
    if (!bytes || count == 0) return;
    const size_t size = elementSize * count;
    if (count > 0xFFFFFFFFu || size / count != elementSize) {
        VQE_LOGE("DataBuffer %s: %zu elements of %zu bytes is too large", m_name.c_str(), count,
                 elementSize);
        return;
    }
    if (!allocateMemory(size)) return;
    std::memcpy(m_data, bytes, size);
    m_elementSize = static_cast<unsigned>(elementSize);
    m_elementCount = static_cast<unsigned>(count);
}

void DataBuffer::setData(int value) { store(&value, sizeof(int), 1); }
void DataBuffer::setData(bool value) { setData(static_cast<int>(value)); }
void DataBuffer::setData(float value) { store(&value, sizeof(float), 1); }
void DataBuffer::setData(const Vec2& value) { store(&value, sizeof(Vec2), 1); }
void DataBuffer::setData(const Vec3& value) { store(&value, sizeof(Vec3), 1); }
void DataBuffer::setData(const Vec4& value) { store(&value, sizeof(Vec4), 1); }
void DataBuffer::setData(const Color& value) { store(&value, sizeof(Color), 1); }
void DataBuffer::setData(const Mat3& value) { store(value.m, sizeof(Mat3), 1); }
void DataBuffer::setData(const Mat4& value) { store(value.m, sizeof(Mat4), 1); }
void DataBuffer::setData(const int* v, size_t n) { store(v, sizeof(int), n); }
void DataBuffer::setData(const unsigned int* v, size_t n) { store(v, sizeof(unsigned), n); }
void DataBuffer::setData(const unsigned short* v, size_t n) { store(v, sizeof(unsigned short), n); }
void DataBuffer::setData(const float* v, size_t n) { store(v, sizeof(float), n); }
void DataBuffer::setData(const Vec2* v, size_t n) { store(v, sizeof(Vec2), n); }
void DataBuffer::setData(const Vec3* v, size_t n) { store(v, sizeof(Vec3), n); }
void DataBuffer::setData(const Vec4* v, size_t n) { store(v, sizeof(Vec4), n); }
void DataBuffer::setData(const std::vector<int>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<unsigned int>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<unsigned short>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<float>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<Vec2>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<Vec3>& v) { setData(v.data(), v.size()); }
void DataBuffer::setData(const std::vector<Vec4>& v) { setData(v.data(), v.size()); }
// Matrix arrays record their element size too, so array uploads know it.
void DataBuffer::setData(const std::vector<Mat3>& v) { store(v.data(), sizeof(Mat3), v.size()); }
void DataBuffer::setData(const std::vector<Mat4>& v) { store(v.data(), sizeof(Mat4), v.size()); }

void DataBuffer::setData(float* values, size_t count, size_t floatsPerElement, bool borrow) {
    if (!values || count == 0 || floatsPerElement == 0) return;
    if (!borrow) {
        store(values, sizeof(float) * floatsPerElement, count);
        return;
    }
    const size_t size = count * floatsPerElement * sizeof(float);
    if (count > 0xFFFFFFFFu || size / count / sizeof(float) != floatsPerElement) return;
    releaseBlock();
    m_data = values;
    m_ownsData = false;
    m_dataSize = size;
    m_elementSize = static_cast<unsigned>(sizeof(float) * floatsPerElement);
    m_elementCount = static_cast<unsigned>(count);
}

void DataBuffer::setData(const void* bytes) {
    if (!bytes || !m_data || m_dataSize == 0) return;
    if (bytes != m_data) std::memmove(m_data, bytes, m_dataSize);
    m_dataDirty = true;
}

}  // namespace VRC
