#include "platform/metal/Buffer.h"

#include <GLES3/gl32.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "platform/metal/Device.h"

namespace platform::mtl {

Buffer* Buffer::create(Device* device, size_t length, const void* bytes) {
    if (!device || length == 0) {
        std::fprintf(stderr, "[mtl] newBuffer: length 0 or no device refused\n");
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> data(new (std::nothrow) uint8_t[length]);
    if (!data) {
        std::fprintf(stderr, "[mtl] newBuffer: cannot allocate %zu bytes\n", length);
        return nullptr;
    }
    if (bytes)
        std::memcpy(data.get(), bytes, length);
    else
        std::memset(data.get(), 0, length);
    return new Buffer(device, length, std::move(data));
}

Buffer::Buffer(Device* device, size_t length, std::unique_ptr<uint8_t[]> data)
    : m_device(device), m_length(length), m_data(std::move(data)) {
    m_device->retain();
    m_device->countAllocation(static_cast<int64_t>(m_length));
}

Buffer::~Buffer() {
    if (m_glName) {
        unsigned name = m_glName;
        m_device->post([name] { glDeleteBuffers(1, &name); });
    }
    m_device->countAllocation(-static_cast<int64_t>(m_length));
    m_device->release();
}

unsigned Buffer::uploadToGl() {
    if (!m_glName) glGenBuffers(1, &m_glName);
    glBindBuffer(GL_COPY_WRITE_BUFFER, m_glName);
    glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(m_length), m_data.get(), GL_DYNAMIC_DRAW);
    glBindBuffer(GL_COPY_WRITE_BUFFER, 0);
    return m_glName;
}

void Buffer::downloadFromGl() {
    if (!m_glName) return;
    glBindBuffer(GL_COPY_READ_BUFFER, m_glName);
    const void* mapped = glMapBufferRange(GL_COPY_READ_BUFFER, 0, static_cast<GLsizeiptr>(m_length), GL_MAP_READ_BIT);
    if (mapped) {
        std::memcpy(m_data.get(), mapped, m_length);
        glUnmapBuffer(GL_COPY_READ_BUFFER);
    } else {
        std::fprintf(stderr, "[mtl] buffer of %zu bytes could not be read back\n", m_length);
    }
    glBindBuffer(GL_COPY_READ_BUFFER, 0);
}

}  // namespace platform::mtl
