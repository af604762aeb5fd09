#pragma once
// Compute command encoders.
//
// Design rules:
//  - Arguments are slots, as on the platform: buffers (0..30) bind as storage
//    and uniform blocks of that binding, inline bytes as a small buffer made
//    when the commands replay, textures (0..15) as the sampler uniform or the
//    image uniform of that binding, samplers at the same unit.
//  - A kernel that declares no local size runs with the threads per
//    threadgroup of its dispatch: the state compiles one program per size on
//    first use.  A kernel that declares one runs with it.
//  - Storage buffers a dispatch binds may be written: their shared memory
//    receives the GPU's contents when the command buffer completes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/metal/RenderPass.h"
#include "platform/metal/Texture.h"

namespace platform::mtl {

class ComputePipelineState;

class ComputeCommandEncoder : public CommandEncoder {
public:
    static constexpr int kBufferSlots = 31;
    static constexpr int kTextureSlots = 16;

    explicit ComputeCommandEncoder(CommandBuffer* commandBuffer);

    void setComputePipelineState(ComputePipelineState* state);
    void setBuffer(Buffer* buffer, size_t offset, int index);
    void setBytes(const void* bytes, size_t length, int index);
    void setTexture(Texture* texture, int index);
    void setSamplerState(SamplerState* sampler, int index);
    // Nothing is dispatched without a pipeline state, with an empty grid or
    // with a negative size.
    void dispatchThreadgroups(const Size& threadgroups, const Size& threadsPerThreadgroup);

    // Encoder side, for callers that check what was encoded.
    int dispatchCount() const { return m_dispatchCount; }
    ComputePipelineState* computePipelineState() const { return m_pipelineState; }

    struct Bindings;

protected:
    ~ComputeCommandEncoder() override;
    void onEnd() override;

private:
    ComputePipelineState* m_pipelineState = nullptr;  // retained
    std::shared_ptr<Bindings> m_bindings;
    std::vector<Buffer*> m_written;  // not retained: the command buffer holds them
    unsigned m_samplerUnits = 0;
    int m_dispatchCount = 0;
};

}  // namespace platform::mtl
