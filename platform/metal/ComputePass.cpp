#include "platform/metal/ComputePass.h"

#include <GLES3/gl32.h>

#include <algorithm>
#include <cstdio>

#include "platform/metal/Buffer.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

namespace {

template <class T>
std::shared_ptr<T> holdObject(T* object) {
    if (!object) return nullptr;
    object->retain();
    return std::shared_ptr<T>(object, [](T* o) { o->release(); });
}

}  // namespace

struct ComputeCommandEncoder::Bindings {
    struct Slot {
        std::shared_ptr<Buffer> buffer;
        size_t offset = 0;
        std::shared_ptr<std::vector<uint8_t>> bytes;
    };
    Slot buffers[kBufferSlots];
    std::shared_ptr<Texture> textures[kTextureSlots];
};

ComputeCommandEncoder* CommandBuffer::computeCommandEncoder() {
    if (status() >= CommandBufferStatus::Committed || m_encoderOpen) {
        std::fprintf(stderr, "[mtl] compute encoder refused: buffer committed or another encoder open\n");
        return nullptr;
    }
    m_encoderOpen = true;
    return autoreleased(new ComputeCommandEncoder(this));
}

ComputeCommandEncoder::ComputeCommandEncoder(CommandBuffer* commandBuffer)
    : CommandEncoder(commandBuffer), m_bindings(std::make_shared<Bindings>()) {}

ComputeCommandEncoder::~ComputeCommandEncoder() {
    if (!m_ended) {
        std::fprintf(stderr, "[mtl] compute encoder released without endEncoding\n");
        endEncoding();
    }
    if (m_pipelineState) m_pipelineState->release();
}

void ComputeCommandEncoder::onEnd() {
    const unsigned units = m_samplerUnits;
    CommandEncoder::record([units] {
        for (int unit = 0; unit < kTextureSlots; ++unit)
            if (units & (1u << unit)) glBindSampler(static_cast<GLuint>(unit), 0);
    });
}

void ComputeCommandEncoder::setComputePipelineState(ComputePipelineState* state) {
    if (state) state->retain();
    if (m_pipelineState) m_pipelineState->release();
    m_pipelineState = state;
}

void ComputeCommandEncoder::setBuffer(Buffer* buffer, size_t offset, int index) {
    if (index < 0 || index >= kBufferSlots) {
        std::fprintf(stderr, "[mtl] buffer slot %d outside 0..%d refused\n", index, kBufferSlots - 1);
        return;
    }
    std::shared_ptr<Buffer> held = holdObject(buffer);
    if (buffer) {
        useBuffer(buffer);
        m_written.push_back(buffer);
    }
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([bindings, held, offset, index] {
        Bindings::Slot& slot = bindings->buffers[index];
        slot = Bindings::Slot();
        slot.buffer = held;
        slot.offset = offset;
    });
}

void ComputeCommandEncoder::setBytes(const void* bytes, size_t length, int index) {
    if (index < 0 || index >= kBufferSlots || (!bytes && length)) {
        std::fprintf(stderr, "[mtl] bytes for slot %d refused\n", index);
        return;
    }
    auto copy = std::make_shared<std::vector<uint8_t>>(static_cast<const uint8_t*>(bytes),
                                                       static_cast<const uint8_t*>(bytes) + length);
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([bindings, copy, index] {
        Bindings::Slot& slot = bindings->buffers[index];
        slot = Bindings::Slot();
        slot.bytes = copy;
    });
}

void ComputeCommandEncoder::setTexture(Texture* texture, int index) {
    if (index < 0 || index >= kTextureSlots) {
        std::fprintf(stderr, "[mtl] texture slot %d outside 0..%d refused\n", index, kTextureSlots - 1);
        return;
    }
    std::shared_ptr<Texture> held = holdObject(texture);
    std::shared_ptr<Bindings> bindings = m_bindings;
    record([bindings, held, index] { bindings->textures[index] = held; });
}

void ComputeCommandEncoder::setSamplerState(SamplerState* sampler, int index) {
    if (index < 0 || index >= kTextureSlots) {
        std::fprintf(stderr, "[mtl] sampler slot %d outside 0..%d refused\n", index, kTextureSlots - 1);
        return;
    }
    std::shared_ptr<SamplerState> held = holdObject(sampler);
    if (record([held, index] { glBindSampler(static_cast<GLuint>(index), held ? held->glName() : 0); }))
        m_samplerUnits |= 1u << index;
}

namespace {

// Worker only: one dispatch with the slots as the commands before it left them.
void replayDispatch(ComputePipelineState& state, const ComputeCommandEncoder::Bindings& bindings, const Size& groups,
                    const Size& threads) {
    const GLuint program =
        state.programFor(static_cast<unsigned>(threads.width), static_cast<unsigned>(threads.height),
                         static_cast<unsigned>(threads.depth));
    if (!program) return;
    glUseProgram(program);
    std::vector<GLuint> temporary;
    GLint maxUniform = 0, maxStorage = 0;
    glGetIntegerv(GL_MAX_UNIFORM_BUFFER_BINDINGS, &maxUniform);
    glGetIntegerv(GL_MAX_SHADER_STORAGE_BUFFER_BINDINGS, &maxStorage);
    for (int slot = 0; slot < ComputeCommandEncoder::kBufferSlots; ++slot) {
        const auto& b = bindings.buffers[slot];
        GLuint name = 0;
        GLintptr offset = 0;
        GLsizeiptr size = 0;
        if (b.buffer) {
            name = b.buffer->glName();
            offset = static_cast<GLintptr>(b.offset);
            size = static_cast<GLsizeiptr>(b.buffer->length() - std::min(b.offset, b.buffer->length()));
        } else if (b.bytes && !b.bytes->empty()) {
            // Inline bytes are padded to a vec4 so a std140 block of one
            // scalar is backed whole.
            std::vector<uint8_t> padded(*b.bytes);
            padded.resize((padded.size() + 15) / 16 * 16, 0);
            glGenBuffers(1, &name);
            glBindBuffer(GL_UNIFORM_BUFFER, name);
            glBufferData(GL_UNIFORM_BUFFER, static_cast<GLsizeiptr>(padded.size()), padded.data(), GL_STREAM_DRAW);
            glBindBuffer(GL_UNIFORM_BUFFER, 0);
            temporary.push_back(name);
            size = static_cast<GLsizeiptr>(padded.size());
        }
        if (!name || size <= 0) continue;
        if (slot < maxUniform) glBindBufferRange(GL_UNIFORM_BUFFER, static_cast<GLuint>(slot), name, offset, size);
        if (slot < maxStorage) glBindBufferRange(GL_SHADER_STORAGE_BUFFER, static_cast<GLuint>(slot), name, offset, size);
    }
    const std::vector<unsigned>& images = state.imageBindings();
    for (int slot = 0; slot < ComputeCommandEncoder::kTextureSlots; ++slot) {
        const std::shared_ptr<Texture>& t = bindings.textures[slot];
        if (!t) continue;
        if (std::find(images.begin(), images.end(), static_cast<unsigned>(slot)) != images.end()) {
            const GLboolean layered = t->glTarget() == GL_TEXTURE_2D ? GL_FALSE : GL_TRUE;
            glBindImageTexture(static_cast<GLuint>(slot), t->glName(), 0, layered, 0, GL_READ_WRITE,
                               t->glFormat().internalFormat);
        } else {
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(slot));
            glBindTexture(t->glTarget(), t->glName());
        }
    }
    glActiveTexture(GL_TEXTURE0);
    glDispatchCompute(static_cast<GLuint>(groups.width), static_cast<GLuint>(groups.height),
                      static_cast<GLuint>(groups.depth));
    // Later commands (and the read-back at completion) see what it wrote.
    glMemoryBarrier(GL_ALL_BARRIER_BITS);
    for (unsigned unit : images) glBindImageTexture(unit, 0, 0, GL_FALSE, 0, GL_READ_ONLY, GL_RGBA8);
    if (!temporary.empty()) glDeleteBuffers(static_cast<GLsizei>(temporary.size()), temporary.data());
    glUseProgram(0);
}

}  // namespace

void ComputeCommandEncoder::dispatchThreadgroups(const Size& threadgroups, const Size& threadsPerThreadgroup) {
    if (!m_pipelineState) {
        std::fprintf(stderr, "[mtl] dispatch without a compute pipeline state refused\n");
        return;
    }
    if (threadgroups.width < 0 || threadgroups.height < 0 || threadgroups.depth < 0 ||
        threadsPerThreadgroup.width <= 0 || threadsPerThreadgroup.height <= 0 || threadsPerThreadgroup.depth <= 0) {
        std::fprintf(stderr, "[mtl] dispatch with a negative grid or an empty threadgroup refused\n");
        return;
    }
    if (threadgroups.width == 0 || threadgroups.height == 0 || threadgroups.depth == 0) return;
    for (Buffer* buffer : m_written) m_commandBuffer->writesBuffer(buffer);
    m_written.clear();
    std::shared_ptr<ComputePipelineState> state = holdObject(m_pipelineState);
    std::shared_ptr<Bindings> bindings = m_bindings;
    ++m_dispatchCount;
    record([state, bindings, threadgroups, threadsPerThreadgroup] {
        replayDispatch(*state, *bindings, threadgroups, threadsPerThreadgroup);
    });
}

}  // namespace platform::mtl
