#pragma once
// One stage of an encoder as the entity and symbol encoders see it: the
// vertex or fragment side of a render encoder, or a compute encoder.  The
// argument code is written once over this interface for every stage.

#include <cstddef>

#include "platform/metal/ComputePass.h"
#include "platform/metal/RenderPass.h"

namespace LustrinEngine::MTL {

class StageEncoder {
public:
    virtual ~StageEncoder() = default;
    virtual const char* stageName() const = 0;
    virtual void setBuffer(platform::mtl::Buffer* buffer, size_t offset, int index) = 0;
    virtual void setBytes(const void* bytes, size_t length, int index) = 0;
    virtual void setTexture(platform::mtl::Texture* texture, int index) = 0;
    virtual void setSamplerState(platform::mtl::SamplerState* sampler, int index) = 0;
};

class RenderStageEncoder : public StageEncoder {
public:
    RenderStageEncoder(platform::mtl::RenderCommandEncoder* encoder, bool vertex) : m_encoder(encoder), m_vertex(vertex) {}
    const char* stageName() const override { return m_vertex ? "Vertex" : "Fragment"; }
    void setBuffer(platform::mtl::Buffer* buffer, size_t offset, int index) override {
        m_vertex ? m_encoder->setVertexBuffer(buffer, offset, index) : m_encoder->setFragmentBuffer(buffer, offset, index);
    }
    void setBytes(const void* bytes, size_t length, int index) override {
        m_vertex ? m_encoder->setVertexBytes(bytes, length, index) : m_encoder->setFragmentBytes(bytes, length, index);
    }
    void setTexture(platform::mtl::Texture* texture, int index) override {
        m_vertex ? m_encoder->setVertexTexture(texture, index) : m_encoder->setFragmentTexture(texture, index);
    }
    void setSamplerState(platform::mtl::SamplerState* sampler, int index) override {
        m_vertex ? m_encoder->setVertexSamplerState(sampler, index) : m_encoder->setFragmentSamplerState(sampler, index);
    }

private:
    platform::mtl::RenderCommandEncoder* m_encoder;
    bool m_vertex;
};

class ComputeStageEncoder : public StageEncoder {
public:
    explicit ComputeStageEncoder(platform::mtl::ComputeCommandEncoder* encoder) : m_encoder(encoder) {}
    const char* stageName() const override { return "Compute"; }
    void setBuffer(platform::mtl::Buffer* buffer, size_t offset, int index) override {
        m_encoder->setBuffer(buffer, offset, index);
    }
    void setBytes(const void* bytes, size_t length, int index) override { m_encoder->setBytes(bytes, length, index); }
    void setTexture(platform::mtl::Texture* texture, int index) override { m_encoder->setTexture(texture, index); }
    void setSamplerState(platform::mtl::SamplerState* sampler, int index) override {
        m_encoder->setSamplerState(sampler, index);
    }

private:
    platform::mtl::ComputeCommandEncoder* m_encoder;
};

}  // namespace LustrinEngine::MTL
