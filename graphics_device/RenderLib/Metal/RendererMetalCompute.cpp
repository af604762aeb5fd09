// Compute on a sequence: the compute encoder that replaces whatever encoder
// is open, and the dispatch of a compute entity in both generations.

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/MetalStageEncoder.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/ComputePass.h"
#include "platform/metal/Pipeline.h"

namespace LustrinEngine {

namespace {

// Counts beyond the platform's int range are clamped, so a huge request
// cannot wrap into a small or negative one.
platform::mtl::Size grid(uint64_t x, uint64_t y, uint64_t z) {
    auto clamp = [](uint64_t v) { return static_cast<int>(v > 0x7FFFFFFFu ? 0x7FFFFFFFu : v); };
    return platform::mtl::Size{clamp(x), clamp(y), clamp(z)};
}

}  // namespace

platform::mtl::ComputeCommandEncoder* RendererMetal::computeEncoder(MTL::Sequence* s) {
    if (!s || !s->m_commandBuffer) return nullptr;
    if (auto* open = dynamic_cast<platform::mtl::ComputeCommandEncoder*>(s->m_encoder.get())) return open;
    // Clears of a pass nothing has drawn into yet run before the compute
    // work, so they are not lost with the render encoder that never opened.
    if (s->m_framebuffer && s->m_pendingClears) renderEncoder(s);
    if (s->m_encoder) s->m_encoder->endEncoding();
    s->m_encoder = nullptr;
    platform::mtl::ComputeCommandEncoder* encoder = s->m_commandBuffer->computeCommandEncoder();
    s->m_encoder = encoder;
    return encoder;
}

void RendererMetal::beginCompute(handle_DeviceSequence_t*) {}

void RendererMetal::endCompute(handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s) return;
    if (s->m_encoder) s->m_encoder->endEncoding();
    s->m_encoder = nullptr;
}

void RendererMetal::dispatch(handle_ComputeEntity_t* handle, unsigned int x, unsigned int y, unsigned int z,
                             handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!handle || !s) return;
    const auto known = m_computeEntityPipelines.find(handle);
    if (known != m_computeEntityPipelines.end() && !known->second) {
        LGFX_LOGE("RendererDevice: dispatch() of an entity whose pipeline was destroyed");
        return;
    }
    // The layer releases autoreleased objects at once without a pool, so both
    // generations hold one here (the sequence keeps the encoder).
    platform::mtl::AutoreleasePool pool;
    if (m_legacy) {
        RendererMetalOldCreator::EntityMetal& entity = *RendererMetalOldCreator::toLegacyEntity(handle);
        if (!entity.pipeline || !entity.pipeline->computePipelineState) return;
        platform::mtl::ComputeCommandEncoder* encoder = computeEncoder(s);
        if (!encoder) return;
        MTL::ComputeStageEncoder stage(encoder);
        encodeLegacySymbols(stage, nullptr, entity);
        encoder->setComputePipelineState(entity.pipeline->computePipelineState.get());
        const uint16_t* size = entity.pipeline->threadgroupSize;
        encoder->dispatchThreadgroups(grid(x, y, z), grid(size[0], size[1], size[2]));
        return;
    }
    MTL::ComputeEntityMetal* entity = MTL::toComputeEntity(handle);
    if (!entity->pipelineState) return;
    platform::mtl::ComputeCommandEncoder* encoder = computeEncoder(s);
    if (!encoder) return;
    MTL::ComputeStageEncoder stage(encoder);
    applyEncoder(stage, entity->pass);
    encoder->setComputePipelineState(entity->pipelineState.get());
    const uint64_t* size = entity->threadsPerThreadgroup;
    encoder->dispatchThreadgroups(grid(x, y, z), grid(size[0], size[1], size[2]));
}

}  // namespace LustrinEngine
