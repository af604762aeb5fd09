// Draws of the Metal renderer: pipeline states cached per entity by the
// framebuffer's formats, the render encoder of the sequence's pass, the
// entity's arguments, vertex buffers and encoder commands, then the draw.

#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/MetalStageEncoder.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {

namespace {

using namespace platform::mtl;
using RendererMetalOldCreator::EntityMetal;

unsigned formatOf(const AttachmentDesc& attachment) {
    const auto* record = dynamic_cast<const MTL::Texture*>(attachment.texture.texture);
    return record && record->m_texture ? record->m_texture->pixelFormat() : 0;
}

int legacyColorCode(unsigned format) {
    switch (format) {
    case 10: return 1;  case 11: return 2;  case 12: return 3;  case 13: return 4;  case 14: return 5;
    case 20: return 6;  case 22: return 7;  case 23: return 8;  case 24: return 9;  case 25: return 10;
    case 30: return 11; case 31: return 12; case 32: return 13; case 33: return 14; case 34: return 15;
    case 40: return 16; case 41: return 17; case 42: return 18; case 43: return 19; case 70: return 20;
    case 71: return 21; case 72: return 22; case 80: return 23; case 81: return 24; case 90: return 25;
    case 94: return 26; case 92: return 27; case 93: return 28; case 554: return 29; case 555: return 30;
    default: return 0;
    }
}

int legacyDepthStencilCode(unsigned format) {
    switch (format) {
    case 252: return 2;
    case 253: return 3;
    case 260: return 5;
    default: return 0;
    }
}

// The descriptor's attachment formats from the framebuffer's.
void setAttachmentFormats(RenderPipelineDescriptor& d, const MTL::Framebuffer* framebuffer) {
    const size_t colors = framebuffer ? framebuffer->m_colorAttachments.size() : 0;
    for (size_t i = 0; i < colors && i < static_cast<size_t>(RenderPipelineDescriptor::kMaxColorAttachments); ++i)
        d.colorAttachments[i].pixelFormat = formatOf(framebuffer->m_colorAttachments[i]);
    for (size_t i = colors; i < 4; ++i) d.colorAttachments[i].pixelFormat = PixelFormatInvalid;
    d.depthAttachmentPixelFormat = framebuffer ? formatOf(framebuffer->m_depthAttachment) : 0;
    d.stencilAttachmentPixelFormat = framebuffer ? formatOf(framebuffer->m_stencilAttachment) : 0;
}

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

}  // namespace

uint64_t RendererMetal::pipelineKey(const MTL::Framebuffer* framebuffer) {
    if (!framebuffer) return 0;
    uint64_t key = formatOf(framebuffer->m_stencilAttachment) & 0x3FFu;
    key |= static_cast<uint64_t>(formatOf(framebuffer->m_depthAttachment) & 0x3FFu) << 10;
    for (size_t i = 0; i < framebuffer->m_colorAttachments.size() && i < 4; ++i)
        key |= static_cast<uint64_t>(formatOf(framebuffer->m_colorAttachments[i]) & 0x3FFu) << (20 + 10 * i);
    return key;
}

uint64_t RendererMetal::generateHash(const MTL::Framebuffer* framebuffer) {
    if (!framebuffer) return 0;
    uint64_t key = 0;
    for (size_t i = 0; i < framebuffer->m_colorAttachments.size() && i < 8; ++i)
        key |= static_cast<uint64_t>(legacyColorCode(formatOf(framebuffer->m_colorAttachments[i]))) << (6 * i);
    key |= static_cast<uint64_t>(legacyDepthStencilCode(formatOf(framebuffer->m_depthAttachment))) << 48;
    key |= static_cast<uint64_t>(legacyDepthStencilCode(formatOf(framebuffer->m_stencilAttachment))) << 52;
    return key;
}

void RendererMetal::draw(handle_RenderEntity_t* handle, handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!handle || !s || !s->m_commandBuffer) return;
    const auto known = m_entityPipelines.find(handle);
    if (known != m_entityPipelines.end() && !known->second) {
        LGFX_LOGE("RendererDevice: draw() of an entity whose pipeline was destroyed");
        return;
    }
    AutoreleasePool pool;
    if (m_legacy) {
        drawLegacy(*RendererMetalOldCreator::toLegacyEntity(handle), s);
        return;
    }
    MTL::RenderEntityMetal* entity = MTL::toRenderEntity(handle);
    const uint64_t key = pipelineKey(s->m_framebuffer);
    auto cached = entity->pipelineStates.find(key);
    if (cached == entity->pipelineStates.end()) {
        setAttachmentFormats(entity->pipelineDescriptor, s->m_framebuffer);
        std::string error;
        objc_ptr<RenderPipelineState> state =
            adopt(RenderPipelineState::create(m_device.get(), entity->pipelineDescriptor, PipelineOptionNone, nullptr, &error));
        // A state that cannot be made is not cached, and the draw is skipped.
        if (!state) {
            LGFX_LOGE("RendererMetal::draw(): render pipeline state failed: %s", error.c_str());
            return;
        }
        cached = entity->pipelineStates.emplace(key, state).first;
    }
    RenderCommandEncoder* encoder = renderEncoder(s);
    if (!encoder) return;
    encoder->setRenderPipelineState(cached->second.get());
    if (entity->depthStencilState) encoder->setDepthStencilState(entity->depthStencilState.get());
    applyEncoder(encoder, entity->vertexPass, true);
    applyEncoder(encoder, entity->fragmentPass, false);
    for (const objc_ptr<BufferProperty>& vb : entity->vertexBuffers)
        if (vb->buffer) encoder->setVertexBuffer(vb->buffer.get(), vb->offset(), static_cast<int>(vb->index()));
    for (MTL::IEncoderExecutor* executor :
         {entity->viewportExecutor.get(), entity->scissorExecutor.get(), entity->blendColorExecutor.get(),
          entity->stencilReferenceExecutor.get(), entity->rasterizationExecutor.get()})
        if (executor) executor->execute(encoder, s);
    if (entity->drawExecutor) entity->drawExecutor->execute(encoder, s);
}

void RendererMetal::drawLegacy(EntityMetal& entity, MTL::Sequence* s) {
    if (!entity.pipeline || !entity.geometry) return;
    const uint64_t key = generateHash(s->m_framebuffer);
    auto cached = entity.pipelineCache.find(key);
    if (cached == entity.pipelineCache.end()) {
        setAttachmentFormats(entity.pipelineDescriptor, s->m_framebuffer);
        entity.pipelineDescriptor.vertexFunction = entity.pipeline->vertexFunction.get();
        entity.pipelineDescriptor.fragmentFunction = entity.pipeline->fragmentFunction.get();
        std::string error;
        objc_ptr<RenderPipelineState> state =
            adopt(RenderPipelineState::create(m_device.get(), entity.pipelineDescriptor, PipelineOptionNone, nullptr, &error));
        if (!state) {
            LE_LOGT(LE_LOG_ERROR, "LE_EFFECT_TAG", "RendererDevice: MetalPipelines::initWithDeivce failed: %s\n", error.c_str());
            return;
        }
        cached = entity.pipelineCache.emplace(key, state).first;
    }
    RenderCommandEncoder* encoder = renderEncoder(s);
    if (!encoder) return;
    const GeometryDesc& geometry = *entity.geometry;
    std::unique_ptr<MTL::DrawExecutor> draw = buildDraw(geometry);
    // Indexed fans are expanded on the GPU; the pass goes on in a new encoder.
    if (objc_ptr<Buffer> converted = convertFanOnGpu(entity, geometry, s, encoder)) {
        draw->indexBuffer = converted;
        encoder = renderEncoder(s);
        if (!encoder) return;
    }
    encoder->setRenderPipelineState(cached->second.get());
    for (size_t i = 0; i < entity.vertexBuffers.size(); ++i) {
        MTL::Buffer* record = entity.vertexBuffers[i] ? MTL::toBuffer(static_cast<handle_DeviceBuffer_t*>(entity.vertexBuffers[i])) : nullptr;
        if (record && record->m_buffer)
            encoder->setVertexBuffer(record->m_buffer.get(), entity.vertexBufferOffsets[i], 30 - static_cast<int>(i));
    }
    encodeLegacySymbols(encoder, entity);
    const PipelineRenderState* state = entity.renderState.get();
    if (state) {
        if ((state->dynamic & PipelineRenderState::kDynamicViewport) && s->m_viewport) {
            const PipelineViewport& v = *s->m_viewport;
            encoder->setViewport(MTL::viewportStep(v.x, v.y, v.width, v.height, v.near, v.far));
        } else if (!(state->dynamic & PipelineRenderState::kDynamicViewport) && state->viewport) {
            const PipelineViewport& v = *state->viewport;
            encoder->setViewport(MTL::viewportStep(v.x, v.y, v.width, v.height, v.near, v.far));
        } else {
            MTL::DefaultViewportExecutor().execute(encoder, s);
        }
        if ((state->dynamic & PipelineRenderState::kDynamicScissor) && s->m_scissor)
            encoder->setScissorRect(MTL::scissorOf(s->m_scissor->x, s->m_scissor->y, s->m_scissor->width, s->m_scissor->height));
        else if (!(state->dynamic & PipelineRenderState::kDynamicScissor) && state->scissor)
            encoder->setScissorRect(MTL::scissorOf(state->scissor->x, state->scissor->y, state->scissor->width, state->scissor->height));
        if (state->rasterization) {
            const PipelineRasterization& r = *state->rasterization;
            MTL::EncoderExecutor2 raster;
            raster.clip = r.depthClampEnable ? DepthClipMode::Clamp : DepthClipMode::Clip;
            if (!MTL::fillModeOf(r.polygonMode, raster.fill)) raster.fill = TriangleFillMode::Fill;
            if (!MTL::cullModeOf(r.cullMode, raster.cull)) draw->skipTriangles = true;
            raster.winding = MTL::windingOf(r.frontFace);
            if (r.depthBiasEnable) encoder->setDepthBias(r.depthBiasConstantFactor, r.depthBiasSlopeFactor, r.depthBiasClamp);
            raster.EncoderExecutor1::execute(encoder, s);
        }
        if (state->depthstencil) {
            if (entity.depthStencilState) encoder->setDepthStencilState(entity.depthStencilState.get());
            const PipelineDepthStencil& ds = *state->depthstencil;
            if (ds.stencilTestEnable && ds.stencilFront && ds.stencilBack)
                encoder->setStencilReferenceValues(ds.stencilFront->reference, ds.stencilBack->reference);
        }
        if (state->colorBlend) {
            const float* c = state->colorBlend->blendConstants;
            encoder->setBlendColor(c[0], c[1], c[2], c[3]);
        }
    } else {
        MTL::DefaultViewportExecutor().execute(encoder, s);
    }
    // An indexed draw of no indices draws nothing here.
    if (geometry.primitive == LTGPrimitive::UNKOWN) return;
    if (draw->kind == MTL::DrawExecutor::Kind::Indexed && draw->indexCount == 0) return;
    draw->execute(encoder, s);
}

objc_ptr<Buffer> RendererMetal::convertFanOnGpu(EntityMetal& entity, const GeometryDesc& geometry, MTL::Sequence* s,
                                                RenderCommandEncoder* encoder) {
    const bool u16 = geometry.indexType == LTGDataType::U16;
    if (geometry.primitive != LTGPrimitive::TRIANGLE_FAN || (!u16 && geometry.indexType != LTGDataType::U32) ||
        geometry.indexCount < 3 || !m_builtinPipeline)
        return objc_ptr<Buffer>();
    Buffer* source = MTL::toBuffer(geometry.indexBuffer) ? MTL::toBuffer(geometry.indexBuffer)->m_buffer.get() : nullptr;
    const size_t offset = static_cast<size_t>(std::max(0, geometry.indexOffset));
    const size_t bytes = static_cast<size_t>(geometry.indexCount) * (u16 ? 2 : 4);
    // The source binds as a storage block: its offset must keep the GL
    // alignment, and the indices must lie inside it; otherwise the CPU
    // conversion stands.
    // 16-bit indices are read two to a word, so the last word must be inside too.
    const size_t words = (bytes + 3) / 4 * 4;
    if (!source || offset % 256 != 0 || offset > source->length() || words > source->length() - offset)
        return objc_ptr<Buffer>();
    if (!entity.fanStatesTried) {
        entity.fanStatesTried = true;
        std::string error, failures;
        Function* functions[2] = {m_builtinPipeline->convertTriangleFanU16IndexVertex.get(),
                                  m_builtinPipeline->convertTriangleFanU32IndexVertex.get()};
        for (int i = 0; i < 2; ++i) {
            RenderPipelineDescriptor d = entity.pipelineDescriptor;
            d.rasterizationEnabled = false;
            d.vertexFunction = functions[i];
            d.fragmentFunction = nullptr;
            d.vertexDescriptor = VertexDescriptor();
            entity.fanStates[i] = functions[i] ? adopt(RenderPipelineState::create(m_device.get(), d, PipelineOptionNone,
                                                                                    nullptr, &error))
                                               : objc_ptr<RenderPipelineState>();
            if (!entity.fanStates[i]) failures += error;
        }
        if (!entity.fanStates[0] || !entity.fanStates[1])
            LE_LOGT(LE_LOG_ERROR, "LE_EFFECT_TAG", "RendererDevice: MetalPipelines::initTriangleFanPatch failed: %s\n",
                    failures.c_str());
    }
    RenderPipelineState* state = entity.fanStates[u16 ? 0 : 1].get();
    if (!state) return objc_ptr<Buffer>();
    const uint64_t n = static_cast<uint64_t>(geometry.indexCount) - 2;
    objc_ptr<Buffer> converted = adopt(m_device->newBuffer(static_cast<size_t>(n) * 12));
    if (!converted) return objc_ptr<Buffer>();
    encoder->setRenderPipelineState(state);
    encoder->setVertexBuffer(source, offset, 1);
    encoder->setVertexBuffer(converted.get(), 0, 0);
    encoder->drawPrimitives(PrimitiveType::Point, uint64_t{0}, n);
    encoder->endEncoding();
    s->m_encoder = nullptr;
    return converted;
}

void RendererMetal::encodeLegacySymbols(RenderCommandEncoder* encoder, EntityMetal& entity) {
    MTL::RenderStageEncoder vertex(encoder, true), fragment(encoder, false);
    encodeLegacySymbols(vertex, &fragment, entity);
}

void RendererMetal::encodeLegacySymbols(MTL::StageEncoder& first, MTL::StageEncoder* second, EntityMetal& entity) {
    const RendererMetalOldCreator::SymbolMetal& p = *entity.pipeline;
    for (int stage = 0; stage < 2; ++stage) {
        const bool vertex = stage == 0;
        if (!vertex && !second) break;
        MTL::StageEncoder& out = vertex ? first : *second;
        for (const auto& [name, slots] : p.symbolSlots) {
            const int32_t slot = vertex ? slots.first : slots.second;
            if (slot < 0 || static_cast<size_t>(slot) >= p.symbols.size() || static_cast<size_t>(slot) >= entity.storage.size())
                continue;
            const RendererMetalOldCreator::SymbolRecord& symbol = p.symbols[static_cast<size_t>(slot)];
            RendererMetalOldCreator::StorageRecord& storage = entity.storage[static_cast<size_t>(slot)];
            const int index = static_cast<int>(symbol.binding);
            if (symbol.type < 100) {
                const size_t size = static_cast<size_t>(std::max(1, symbol.dataSize));
                if (storage.data.empty()) storage.data.assign(size, 0);
                const size_t n = std::min(storage.data.size(), size * static_cast<size_t>(std::max(1, symbol.count)));
                out.setBytes(storage.data.data(), n, index);
            } else if (symbol.type < 150) {
                if (storage.data.size() < sizeof(DeviceTexture)) {
                    LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "RendererMetal::draw() - missing uniform data %d", symbol.type);
                    continue;
                }
                DeviceTexture texture;
                std::memcpy(&texture, storage.data.data(), sizeof(texture));
                const auto* record = dynamic_cast<const MTL::Texture*>(texture.texture);
                if (!record || !record->m_texture) {
                    LE_LOGT(LE_LOG_ERROR, "LGFX_TAG", "Use Null Texture");
                    LE_LOGT(LE_LOG_WARNING, "LE_EFFECT_TAG", "RendererDevice Metal: %s", "draw");
                    continue;
                }
                out.setTexture(record->m_texture.get(), index);
                out.setSamplerState(record->m_sampler.get(), index);
            } else if (symbol.type < 200) {
                AttachmentDesc attachment;
                const MTL::Texture* record = nullptr;
                if (storage.data.size() >= sizeof(AttachmentDesc)) {
                    std::memcpy(&attachment, storage.data.data(), sizeof(attachment));
                    record = dynamic_cast<const MTL::Texture*>(attachment.texture.texture);
                }
                if (!record || !record->m_texture) {
                    LE_LOGT(LE_LOG_WARNING, "LE_EFFECT_TAG", "RendererDevice Metal: %s", "draw");
                    continue;
                }
                out.setTexture(record->m_texture.get(), index);
            } else if (symbol.type == 200 || symbol.type == 202) {
                handle_DeviceBuffer_t* handle = nullptr;
                if (storage.data.size() >= sizeof(handle)) std::memcpy(&handle, storage.data.data(), sizeof(handle));
                MTL::Buffer* record = handle ? MTL::toBuffer(handle) : nullptr;
                if (!record || !record->m_buffer) {
                    LE_LOGT(LE_LOG_WARNING, "LE_EFFECT_TAG", "RendererDevice Metal: %s", "draw");
                    continue;
                }
                out.setBuffer(record->m_buffer.get(), 0, index);
            }
        }
    }
}

}  // namespace LustrinEngine
