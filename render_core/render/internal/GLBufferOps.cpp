#include "render_core/render/internal/GLBufferOps.h"

#include <GLES2/gl2.h>

#include <cstdint>

#include "foundation/log/VQELog.h"
#include "render_core/core/Program.h"
#include "render_core/render/gles20/GLFormat.h"

namespace VRC::glbuffer {

unsigned create(unsigned target, unsigned elementSize, unsigned count, unsigned glUsage,
                const void* data) {
    const uint64_t size = static_cast<uint64_t>(elementSize) * count;
    if (size > static_cast<uint64_t>(INT32_MAX)) {
        VQE_LOGE("GL buffer of %u x %u bytes is too large", count, elementSize);
        return 0;
    }
    GLuint name = 0;
    glGenBuffers(1, &name);
    checkGLError("glGenBuffers");
    if (name == 0) return 0;
    glBindBuffer(target, name);
    glBufferData(target, static_cast<GLsizeiptr>(size), data, glUsage);
    checkGLError("glBufferData");
    glBindBuffer(target, 0);
    return name;
}

void update(unsigned target, unsigned name, unsigned elementSize, unsigned capacity,
            const void* data, unsigned first, unsigned count) {
    if (!data || name == 0 || first >= capacity) return;
    const unsigned written = count > capacity - first ? capacity - first : count;
    if (written == 0) return;
    glBindBuffer(target, name);
    glBufferSubData(target, static_cast<GLintptr>(first) * elementSize,
                    static_cast<GLsizeiptr>(written) * elementSize, data);
    checkGLError("glBufferSubData");
    glBindBuffer(target, 0);
}

void destroy(unsigned& name) {
    if (name != 0 && glIsBuffer(name)) {
        glDeleteBuffers(1, &name);
        checkGLError("glDeleteBuffers");
    }
    name = 0;
}

bool apply(std::unordered_map<std::string, AttributeBufferPair>& attributes,
           const SharePtr<IndexBuffer>& indexBuffer, Program* program, std::vector<int>& enabled,
           ToGLType toGLType) {
    if (!program) return false;
    unsigned lastBound = 0;
    for (auto& [name, pair] : attributes) {
        BufferDescription& d = pair.m_description;
        const int location = program->getAttributeId(name);
        d.m_attributeIndex = location;
        if (location < 0) continue;
        glEnableVertexAttribArray(static_cast<GLuint>(location));
        enabled.push_back(location);
        const unsigned buffer = pair.m_buffer ? pair.m_buffer->getBuffer() : 0;
        if (buffer == 0) return false;
        if (buffer != lastBound) glBindBuffer(GL_ARRAY_BUFFER, buffer);
        glVertexAttribPointer(static_cast<GLuint>(location), static_cast<GLint>(d.m_componentCount),
                              toGLType(d.m_dataType), d.m_normalized ? GL_TRUE : GL_FALSE,
                              static_cast<GLsizei>(pair.m_buffer->getElementSize()),
                              reinterpret_cast<const void*>(static_cast<uintptr_t>(d.m_offset)));
        checkGLError("glVertexAttribPointer");
        lastBound = buffer;
    }
    if (indexBuffer) {
        const unsigned buffer = indexBuffer->getBuffer();
        if (buffer == 0) return false;
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffer);
        checkGLError("glBindBuffer");
    }
    return true;
}

void resume(std::vector<int>& enabled) {
    for (int location : enabled) glDisableVertexAttribArray(static_cast<GLuint>(location));
    enabled.clear();
    glBindBuffer(GL_ARRAY_BUFFER, 0);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    checkGLError("glBindBuffer");
}

}  // namespace VRC::glbuffer
