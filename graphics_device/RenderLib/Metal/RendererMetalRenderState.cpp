// Render state and geometry of the Metal renderer: translation tables,
// encoder commands kept by refactored entities, vertex descriptors with
// buffer indices from 30 down, draw commands and the CPU fan conversion, and
// the legacy forms that keep state and geometry for the draw to read.

#include <algorithm>
#include <atomic>
#include <cstring>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/MetalEntities.h"
#include "graphics_device/RenderLib/Metal/MetalRecords.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "platform/metal/Device.h"

namespace LustrinEngine {
namespace MTL {

using namespace platform::mtl;

bool fillModeOf(LTGPolygonMode mode, TriangleFillMode& out) {
    switch (mode) {
    case LTGPolygonMode::FILL: out = TriangleFillMode::Fill; return true;
    case LTGPolygonMode::LINE: out = TriangleFillMode::Lines; return true;
    default: return false;
    }
}

bool cullModeOf(LTGCullFace face, CullMode& out) {
    // The engine names faces in GL's lower-left convention; the platform's
    // flipped viewport swaps them.
    switch (face) {
    case LTGCullFace::NONE: out = CullMode::None; return true;
    case LTGCullFace::FRONT: out = CullMode::Back; return true;
    case LTGCullFace::BACK: out = CullMode::Front; return true;
    default: return false;
    }
}

Winding windingOf(LTGFrontFace face) {
    return face == LTGFrontFace::CLOCKWISE ? Winding::Clockwise : Winding::CounterClockwise;
}

CompareFunction compareOf(LTGCompareOp op) {
    const int v = static_cast<int>(op);
    return v >= 0 && v <= 7 ? static_cast<CompareFunction>(v) : CompareFunction::Always;
}

StencilOperation stencilOpOf(LTGStencilOp op) {
    const int v = static_cast<int>(op);
    return v >= 0 && v <= 7 ? static_cast<StencilOperation>(v) : StencilOperation::Keep;
}

BlendFactor blendFactorOf(LTGBlendFactor factor) {
    static const BlendFactor kMap[14] = {
        BlendFactor::Zero, BlendFactor::One, BlendFactor::SourceColor, BlendFactor::OneMinusSourceColor,
        BlendFactor::DestinationColor, BlendFactor::OneMinusDestinationColor, BlendFactor::SourceAlpha,
        BlendFactor::OneMinusSourceAlpha, BlendFactor::DestinationAlpha, BlendFactor::OneMinusDestinationAlpha,
        BlendFactor::BlendColor, BlendFactor::OneMinusBlendColor, BlendFactor::BlendAlpha, BlendFactor::OneMinusBlendAlpha,
    };
    const int v = static_cast<int>(factor);
    return v >= 0 && v < 14 ? kMap[v] : BlendFactor::One;
}

BlendOperation blendOpOf(LTGBlendOp op) {
    const int v = static_cast<int>(op);
    return v >= 0 && v <= 4 ? static_cast<BlendOperation>(v) : BlendOperation::Add;
}

bool primitiveOf(LTGPrimitive primitive, PrimitiveType& out) {
    switch (primitive) {
    case LTGPrimitive::POINTS: out = PrimitiveType::Point; return true;
    case LTGPrimitive::LINES: out = PrimitiveType::Line; return true;
    case LTGPrimitive::LINE_LOOP:  // drawn open
    case LTGPrimitive::LINE_STRIP: out = PrimitiveType::LineStrip; return true;
    case LTGPrimitive::TRIANGLES: out = PrimitiveType::Triangle; return true;
    case LTGPrimitive::TRIANGLE_STRIP: out = PrimitiveType::TriangleStrip; return true;
    default: return false;
    }
}

unsigned writeMaskOf(int32_t mask) {
    unsigned out = 0;
    if (mask & 1) out |= ColorWriteMaskRed;
    if (mask & 2) out |= ColorWriteMaskGreen;
    if (mask & 4) out |= ColorWriteMaskBlue;
    if (mask & 8) out |= ColorWriteMaskAlpha;
    return out;
}

VertexFormat vertexFormatOf(LTGDataType type, int n) {
    if (n < 1 || n > 4) return VertexFormat::Invalid;
    const int i = n - 1;
    using F = VertexFormat;
    static const F u8n[4] = {F::UCharNormalized, F::UChar2Normalized, F::UChar3Normalized, F::UChar4Normalized};
    static const F s8n[4] = {F::CharNormalized, F::Char2Normalized, F::Char3Normalized, F::Char4Normalized};
    static const F u8[4] = {F::UChar, F::UChar2, F::UChar3, F::UChar4};
    static const F s8[4] = {F::Char, F::Char2, F::Char3, F::Char4};
    static const F u16n[4] = {F::UShortNormalized, F::UShort2Normalized, F::UShort3Normalized, F::UShort4Normalized};
    static const F s16n[4] = {F::ShortNormalized, F::Short2Normalized, F::Short3Normalized, F::Short4Normalized};
    static const F u16[4] = {F::UShort, F::UShort2, F::UShort3, F::UShort4};
    static const F s16[4] = {F::Short, F::Short2, F::Short3, F::Short4};
    static const F u32[4] = {F::UInt, F::UInt2, F::UInt3, F::UInt4};
    static const F s32[4] = {F::Int, F::Int2, F::Int3, F::Int4};
    static const F f16[4] = {F::Half, F::Half2, F::Half3, F::Half4};
    static const F f32[4] = {F::Float, F::Float2, F::Float3, F::Float4};
    switch (type) {
    case LTGDataType::U8norm: return u8n[i];
    case LTGDataType::S8norm: return s8n[i];
    case LTGDataType::U8: return u8[i];
    case LTGDataType::S8: return s8[i];
    case LTGDataType::U16norm: return u16n[i];
    case LTGDataType::S16norm: return s16n[i];
    case LTGDataType::U16: return u16[i];
    case LTGDataType::S16: return s16[i];
    case LTGDataType::U32: return u32[i];
    case LTGDataType::S32: return s32[i];
    case LTGDataType::F16: return f16[i];
    case LTGDataType::F32: return f32[i];
    default: return F::Invalid;
    }
}

Viewport viewportStep(double x, double y, double width, double height, double znear, double zfar) {
    Viewport v;
    v.originX = x;
    v.originY = y + height;
    v.width = width;
    v.height = -height;
    v.znear = znear;
    v.zfar = zfar;
    return v;
}

ScissorRect scissorOf(float x, float y, float width, float height) {
    auto truncate = [](float f) { return f > 0.0f ? static_cast<int>(f) : 0; };
    ScissorRect r;
    r.x = truncate(x);
    r.y = truncate(y);
    r.width = truncate(width);
    r.height = truncate(height);
    return r;
}

std::vector<uint32_t> fanIndices(const std::vector<uint32_t>& indices) {
    std::vector<uint32_t> out;
    if (indices.size() < 3) return out;
    for (size_t k = 0; k + 2 < indices.size(); ++k) out.insert(out.end(), {indices[0], indices[k + 1], indices[k + 2]});
    return out;
}

std::vector<uint32_t> fanIndices(uint32_t first, uint32_t count) {
    std::vector<uint32_t> out;
    if (count < 3) return out;
    for (uint32_t k = 0; k + 2 < count; ++k) out.insert(out.end(), {first, first + k + 1, first + k + 2});
    return out;
}

namespace {

Viewport fullAttachment(Sequence* sequence) {
    const platform::mtl::Texture* t = sequence ? sequence->m_renderPassDescriptor.colorAttachments[0].texture : nullptr;
    return viewportStep(0, 0, t ? t->width() : 0, t ? t->height() : 0, 0, 1);
}

}  // namespace

void DynamicViewportExecutor::execute(RenderCommandEncoder* encoder, Sequence* sequence) {
    if (sequence && sequence->m_viewport) {
        const PipelineViewport& v = *sequence->m_viewport;
        encoder->setViewport(viewportStep(v.x, v.y, v.width, v.height, v.near, v.far));
    } else {
        encoder->setViewport(fullAttachment(sequence));
    }
}

void FixedViewportExecutor::execute(RenderCommandEncoder* encoder, Sequence*) {
    encoder->setViewport(viewportStep(x, y, width, height, znear, zfar));
}

void DefaultViewportExecutor::execute(RenderCommandEncoder* encoder, Sequence* sequence) {
    encoder->setViewport(fullAttachment(sequence));
}

void DynamicScissorExecutor::execute(RenderCommandEncoder* encoder, Sequence* sequence) {
    if (!sequence || !sequence->m_scissor) return;
    const PipelineScissor& s = *sequence->m_scissor;
    encoder->setScissorRect(scissorOf(s.x, s.y, s.width, s.height));
}

void FixedScissorExecutor::execute(RenderCommandEncoder* encoder, Sequence*) { encoder->setScissorRect(rect); }

void EncoderExecutor1::execute(RenderCommandEncoder* encoder, Sequence*) {
    encoder->setDepthClipMode(clip);
    encoder->setTriangleFillMode(fill);
    encoder->setCullMode(cull);
    encoder->setFrontFacingWinding(winding);
}

void EncoderExecutor2::execute(RenderCommandEncoder* encoder, Sequence* sequence) {
    encoder->setDepthBias(depthBias, slopeScale, clamp);
    EncoderExecutor1::execute(encoder, sequence);
}

void StencilReferenceExecutor::execute(RenderCommandEncoder* encoder, Sequence*) {
    encoder->setStencilReferenceValues(front, back);
}

void BlendColorExecutor::execute(RenderCommandEncoder* encoder, Sequence*) {
    encoder->setBlendColor(color[0], color[1], color[2], color[3]);
}

void DrawExecutor::execute(RenderCommandEncoder* encoder, Sequence*) {
    const bool triangles = primitive == PrimitiveType::Triangle || primitive == PrimitiveType::TriangleStrip;
    if (skipTriangles && triangles) return;  // both faces culled
    if (kind == Kind::Indexed && (indexCount == 0 || !indexBuffer)) return;  // e.g. a fan of fewer than 3
    switch (kind) {
    case Kind::Primitives: encoder->drawPrimitives(primitive, vertexStart, vertexCount, instanceCount); break;
    case Kind::Indexed:
        encoder->drawIndexedPrimitives(primitive, indexCount, indexType, indexBuffer.get(), indexOffset, instanceCount);
        break;
    case Kind::Indirect: encoder->drawPrimitives(primitive, indirectBuffer.get(), indirectOffset); break;
    case Kind::IndexedIndirect:
        encoder->drawIndexedPrimitives(primitive, indexType, indexBuffer.get(), indexOffset, indirectBuffer.get(),
                                       indirectOffset);
        break;
    }
}

}  // namespace MTL

namespace {

using namespace platform::mtl;
using RendererMetalOldCreator::EntityMetal;

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

Buffer* metalBufferOf(handle_DeviceBuffer_t* handle) {
    MTL::Buffer* record = handle ? MTL::toBuffer(handle) : nullptr;
    return record ? record->m_buffer.get() : nullptr;
}

// Steps 5 to 7 of a render state on a descriptor and a depth-stencil state;
// the refactored generation also makes its executors (entity non-null).
void applyStateToDescriptor(Device* device, const PipelineRenderState& state, RenderPipelineDescriptor& descriptor,
                            objc_ptr<DepthStencilState>& depthStencil, MTL::RenderEntityMetal* entity) {
    if (state.rasterization) {
        const PipelineRasterization& r = *state.rasterization;
        descriptor.rasterizationEnabled = !r.rasterizerDiscardEnable;
        if (entity) {
            std::unique_ptr<MTL::EncoderExecutor1> executor;
            if (r.depthBiasEnable) {
                auto biased = std::make_unique<MTL::EncoderExecutor2>();
                biased->depthBias = r.depthBiasConstantFactor;
                biased->slopeScale = r.depthBiasSlopeFactor;
                biased->clamp = r.depthBiasClamp;
                executor = std::move(biased);
            } else {
                executor = std::make_unique<MTL::EncoderExecutor1>();
            }
            executor->clip = r.depthClampEnable ? DepthClipMode::Clamp : DepthClipMode::Clip;
            if (!MTL::fillModeOf(r.polygonMode, executor->fill)) {
                static std::atomic<bool> s_logged{false};
                if (!s_logged.exchange(true)) LGFX_LOGE("RendererMetal: POINT fill mode has no platform mode; drawn filled");
                executor->fill = TriangleFillMode::Fill;
            }
            if (!MTL::cullModeOf(r.cullMode, executor->cull)) {
                executor->cull = CullMode::None;
                executor->cullsEverything = true;  // FRONT_AND_BACK: no triangle is drawn
            }
            executor->winding = MTL::windingOf(r.frontFace);
            entity->rasterizationExecutor = std::move(executor);
        }
    }
    if (state.depthstencil) {
        const PipelineDepthStencil& ds = *state.depthstencil;
        DepthStencilDescriptor d;
        d.depthWriteEnabled = ds.depthWriteEnable;
        d.depthCompareFunction = ds.depthTestEnable ? MTL::compareOf(ds.depthCompareOp) : CompareFunction::Always;
        // Without the stencil test no stencil state applies.
        auto stencilOf = [](const PipelineStencilOp& op) {
            StencilDescriptor s;
            s.stencilFailureOperation = MTL::stencilOpOf(op.failOp);
            s.depthFailureOperation = MTL::stencilOpOf(op.depthFailOp);
            s.depthStencilPassOperation = MTL::stencilOpOf(op.passOp);
            s.stencilCompareFunction = MTL::compareOf(op.compareOp);
            s.readMask = op.compareMask;
            s.writeMask = op.writeMask;
            return s;
        };
        if (ds.stencilTestEnable && ds.stencilFront) {
            d.hasFrontFaceStencil = true;
            d.frontFaceStencil = stencilOf(*ds.stencilFront);
        }
        if (ds.stencilTestEnable && ds.stencilBack) {
            d.hasBackFaceStencil = true;
            d.backFaceStencil = stencilOf(*ds.stencilBack);
        }
        depthStencil = adopt(DepthStencilState::create(device, d));
        if (entity && ds.stencilTestEnable && ds.stencilFront && ds.stencilBack)
            entity->stencilReferenceExecutor =
                std::make_unique<MTL::StencilReferenceExecutor>(ds.stencilFront->reference, ds.stencilBack->reference);
    }
    if (state.colorBlend) {
        const PipelineColorBlend& cb = *state.colorBlend;
        for (size_t i = 0; i < cb.attachments.size() && i < static_cast<size_t>(RenderPipelineDescriptor::kMaxColorAttachments); ++i) {
            const PipelineColorBlendAttachment& a = cb.attachments[i];
            RenderPipelineColorAttachment& c = descriptor.colorAttachments[i];
            c.blendingEnabled = a.blendEnable;
            c.sourceRGBBlendFactor = MTL::blendFactorOf(a.srcColorBlendFactor);
            c.destinationRGBBlendFactor = MTL::blendFactorOf(a.dstColorBlendFactor);
            c.sourceAlphaBlendFactor = MTL::blendFactorOf(a.srcAlphaBlendFactor);
            c.destinationAlphaBlendFactor = MTL::blendFactorOf(a.dstAlphaBlendFactor);
            // The operations are passed on: blending does not always add.
            c.rgbBlendOperation = MTL::blendOpOf(a.ColorBlendOp);
            c.alphaBlendOperation = MTL::blendOpOf(a.AlphaBlendOp);
            c.writeMask = MTL::writeMaskOf(a.colorWriteMask);
            c.pixelFormat = PixelFormatRGBA8Unorm;
        }
        if (entity) entity->blendColorExecutor = std::make_unique<MTL::BlendColorExecutor>(cb.blendConstants);
    } else {
        descriptor.colorAttachments[0].pixelFormat = PixelFormatRGBA8Unorm;
    }
}

void defaultAttachment(RenderPipelineDescriptor& descriptor) {
    descriptor.colorAttachments[0] = RenderPipelineColorAttachment();
    descriptor.colorAttachments[0].pixelFormat = PixelFormatRGBA8Unorm;
}

// The layout of a new Metal buffer index for a geometry buffer.
void layoutFor(VertexDescriptor& vd, unsigned index, const GeometryDesc::Buffer& buffer) {
    vd.layouts[index].stride = static_cast<size_t>(std::max(0, buffer.stride));
    if (buffer.stepRate < 1) {
        vd.layouts[index].stepFunction = VertexStepFunction::PerVertex;
        vd.layouts[index].stepRate = 1;
    } else {
        vd.layouts[index].stepFunction = VertexStepFunction::PerInstance;
        vd.layouts[index].stepRate = static_cast<unsigned>(buffer.stepRate);
    }
}

}  // namespace

void RendererMetal::apply(handle_RenderEntity_t* handle, PipelineRenderState* state) {
    if (!handle) return;
    platform::mtl::AutoreleasePool pool;
    if (m_legacy) {
        EntityMetal* entity = RendererMetalOldCreator::toLegacyEntity(handle);
        entity->renderState = SharePtr<PipelineRenderState>(state);
        if (!state)
            defaultAttachment(entity->pipelineDescriptor);
        else
            applyStateToDescriptor(m_device.get(), *state, entity->pipelineDescriptor, entity->depthStencilState, nullptr);
        return;
    }
    MTL::RenderEntityMetal* entity = MTL::toRenderEntity(handle);
    entity->viewportExecutor.reset();
    entity->scissorExecutor.reset();
    entity->rasterizationExecutor.reset();
    entity->stencilReferenceExecutor.reset();
    entity->blendColorExecutor.reset();
    if (!state) {
        defaultAttachment(entity->pipelineDescriptor);
    } else {
        if (state->dynamic & PipelineRenderState::kDynamicViewport)
            entity->viewportExecutor = std::make_unique<MTL::DynamicViewportExecutor>();
        else if (state->viewport)
            entity->viewportExecutor = std::make_unique<MTL::FixedViewportExecutor>(*state->viewport);
        if (state->dynamic & PipelineRenderState::kDynamicScissor)
            entity->scissorExecutor = std::make_unique<MTL::DynamicScissorExecutor>();
        else if (state->scissor)
            entity->scissorExecutor = std::make_unique<MTL::FixedScissorExecutor>(
                MTL::scissorOf(state->scissor->x, state->scissor->y, state->scissor->width, state->scissor->height));
        applyStateToDescriptor(m_device.get(), *state, entity->pipelineDescriptor, entity->depthStencilState, entity);
    }
    if (!entity->viewportExecutor) entity->viewportExecutor = std::make_unique<MTL::DefaultViewportExecutor>();
}

void RendererMetal::apply(handle_RenderEntity_t* handle, GeometryDesc* geometry) {
    if (!handle || !geometry) return;
    platform::mtl::AutoreleasePool pool;
    if (m_legacy) {
        applyLegacyGeometry(*RendererMetalOldCreator::toLegacyEntity(handle), geometry);
        return;
    }
    MTL::RenderEntityMetal* entity = MTL::toRenderEntity(handle);
    VertexDescriptor& vd = entity->pipelineDescriptor.vertexDescriptor;
    std::vector<int> metalIndex(geometry->buffers.size(), -1);
    int next = 30;
    std::vector<objc_ptr<BufferProperty>> vertexBuffers;
    for (const GeometryDesc::Attribute& a : geometry->attributes) {
        if (a.binding < 0 || static_cast<size_t>(a.binding) >= geometry->buffers.size()) continue;
        int64_t found = -1;
        if (entity->attributeMap) {
            if (a.semantic != LTGVertexAttribType::UNKOWN)
                for (const auto& [index, semantic] : entity->attributeMap->semanticByIndex)
                    if (semantic == static_cast<int64_t>(a.semantic)) found = static_cast<int64_t>(index);
            if (found < 0) {
                const auto byName = entity->attributeMap->indexByName.find(a.name);
                if (byName != entity->attributeMap->indexByName.end()) found = static_cast<int64_t>(byName->second);
            }
        }
        const bool full = metalIndex[static_cast<size_t>(a.binding)] < 0 && next < 0;
        if (found < 0 || found >= VertexDescriptor::kMaxAttributes || full) {
            LGFX_LOGE("Vertex Attribute Not Found!: %s", a.name.c_str());
            continue;
        }
        VertexDescriptor::Attribute& attribute = vd.attributes[found];
        attribute.format = MTL::vertexFormatOf(a.dataType, a.componentCount);
        attribute.offset = static_cast<size_t>(std::max(0, a.offset));
        int& index = metalIndex[static_cast<size_t>(a.binding)];
        if (index < 0) {
            index = next--;
            const GeometryDesc::Buffer& buffer = geometry->buffers[static_cast<size_t>(a.binding)];
            layoutFor(vd, static_cast<unsigned>(index), buffer);
            objc_ptr<BufferProperty> property = adopt(new BufferProperty("vertexBuffer", static_cast<uint64_t>(index), buffer.offset));
            property->buffer = metalBufferOf(buffer.buffer);
            vertexBuffers.push_back(property);
        }
        attribute.bufferIndex = static_cast<unsigned>(index);
    }
    entity->vertexBuffers = std::move(vertexBuffers);

    if (geometry->primitive == LTGPrimitive::UNKOWN) return;  // the entity keeps its draw
    std::unique_ptr<MTL::DrawExecutor> draw = buildDraw(*geometry);
    if (entity->rasterizationExecutor) {
        auto* rasterization = dynamic_cast<MTL::EncoderExecutor1*>(entity->rasterizationExecutor.get());
        draw->skipTriangles = rasterization && rasterization->cullsEverything;
    }
    entity->drawExecutor = std::move(draw);
}

std::unique_ptr<MTL::DrawExecutor> RendererMetal::buildDraw(const GeometryDesc& g) {
    const GeometryDesc* geometry = &g;
    auto draw = std::make_unique<MTL::DrawExecutor>();
    const uint64_t instances = static_cast<uint64_t>(std::max(1, geometry->instanceCount));
    const bool indexed = geometry->indexType == LTGDataType::U16 || geometry->indexType == LTGDataType::U32 ||
                         geometry->indexType == LTGDataType::U8;
    if (geometry->primitive == LTGPrimitive::TRIANGLE_FAN) {
        std::vector<uint32_t> triangles;
        if (indexed) {
            std::vector<uint32_t> indices;
            Buffer* source = metalBufferOf(geometry->indexBuffer);
            const size_t size = geometry->indexType == LTGDataType::U32 ? 4 : geometry->indexType == LTGDataType::U16 ? 2 : 1;
            const size_t offset = static_cast<size_t>(std::max(0, geometry->indexOffset));
            for (int i = 0; source && i < geometry->indexCount; ++i) {
                const size_t at = offset + static_cast<size_t>(i) * size;
                if (at + size > source->length()) break;  // never read past the index buffer
                const uint8_t* p = static_cast<const uint8_t*>(source->contents()) + at;
                uint32_t v = 0;
                if (size == 4) std::memcpy(&v, p, 4);
                else if (size == 2) { uint16_t s16; std::memcpy(&s16, p, 2); v = s16; }
                else v = *p;
                indices.push_back(v);
            }
            triangles = MTL::fanIndices(indices);
        } else {
            triangles = MTL::fanIndices(static_cast<uint32_t>(std::max(0, geometry->vertexStart)),
                                        static_cast<uint32_t>(std::max(0, geometry->vertexCount)));
        }
        draw->primitive = PrimitiveType::Triangle;
        draw->kind = MTL::DrawExecutor::Kind::Indexed;
        draw->indexType = IndexType::UInt32;
        draw->indexCount = triangles.size();
        draw->instanceCount = instances;
        if (!triangles.empty())  // fewer than three vertices draw nothing
            draw->indexBuffer = adopt(m_device->newBuffer(triangles.data(), triangles.size() * 4));
        return draw;
    }
    MTL::primitiveOf(geometry->primitive, draw->primitive);
    // 8-bit indices have no platform type: they are widened to 16 bits.
    objc_ptr<Buffer> indexBuffer;
    uint64_t indexOffset = static_cast<uint64_t>(std::max(0, geometry->indexOffset));
    IndexType indexType = geometry->indexType == LTGDataType::U32 ? IndexType::UInt32 : IndexType::UInt16;
    if (geometry->indexType == LTGDataType::U8) {
        Buffer* source = metalBufferOf(geometry->indexBuffer);
        std::vector<uint16_t> widened;
        for (int i = 0; source && i < geometry->indexCount && indexOffset + i < source->length(); ++i)
            widened.push_back(static_cast<const uint8_t*>(source->contents())[indexOffset + i]);
        if (!widened.empty()) indexBuffer = adopt(m_device->newBuffer(widened.data(), widened.size() * 2));
        indexOffset = 0;
    } else if (indexed) {
        indexBuffer = metalBufferOf(geometry->indexBuffer);
    }
    Buffer* indirect = metalBufferOf(geometry->indirectBuffer);
    if (indirect) {
        draw->indirectBuffer = indirect;
        draw->indirectOffset = static_cast<uint64_t>(std::max(0, geometry->indirectOffset));
        draw->kind = indexed ? MTL::DrawExecutor::Kind::IndexedIndirect : MTL::DrawExecutor::Kind::Indirect;
    } else if (indexed && geometry->indexCount != 0) {
        draw->kind = MTL::DrawExecutor::Kind::Indexed;
        draw->indexCount = static_cast<uint64_t>(std::max(0, geometry->indexCount));
    } else {
        draw->kind = MTL::DrawExecutor::Kind::Primitives;
        draw->vertexStart = static_cast<uint64_t>(std::max(0, geometry->vertexStart));
        draw->vertexCount = static_cast<uint64_t>(std::max(0, geometry->vertexCount));
    }
    draw->indexBuffer = indexBuffer;
    draw->indexOffset = indexOffset;
    draw->indexType = indexType;
    draw->instanceCount = instances;
    return draw;
}


void RendererMetal::applyLegacyGeometry(RendererMetalOldCreator::EntityMetal& entity, GeometryDesc* geometry) {
    entity.geometry = geometry;
    entity.vertexBuffers.clear();
    entity.vertexBufferOffsets.clear();
    VertexDescriptor vd;
    if (geometry && entity.pipeline) {
        std::unordered_map<int, size_t> bySemantic;
        std::unordered_map<std::string, size_t> byName;
        for (size_t i = 0; i < geometry->attributes.size(); ++i) {
            bySemantic[static_cast<int>(geometry->attributes[i].semantic)] = i;
            byName[geometry->attributes[i].name] = i;
        }
        std::vector<int> metalIndex(geometry->buffers.size(), -1);
        int next = 30;
        const size_t records = std::min(entity.pipeline->attributes.size(),
                                        static_cast<size_t>(std::max(0, entity.pipeline->attributeCount)));
        for (size_t r = 0; r < records; ++r) {
            const RendererMetalOldCreator::AttributeRecord& record = entity.pipeline->attributes[r];
            size_t position;
            if (record.semantic != static_cast<int32_t>(LTGVertexAttribType::UNKOWN)) {
                const auto found = bySemantic.find(record.semantic);
                if (found == bySemantic.end()) continue;
                position = found->second;
            } else {
                const auto found = byName.find(record.name);
                if (found == byName.end()) continue;
                position = found->second;
            }
            const GeometryDesc::Attribute& a = geometry->attributes[position];
            if (a.binding < 0 || static_cast<size_t>(a.binding) >= geometry->buffers.size() ||
                record.index >= static_cast<uint32_t>(VertexDescriptor::kMaxAttributes))
                continue;
            int& index = metalIndex[static_cast<size_t>(a.binding)];
            if (index < 0) {
                if (next < 0) continue;
                index = next--;
                layoutFor(vd, static_cast<unsigned>(index), geometry->buffers[static_cast<size_t>(a.binding)]);
                entity.vertexBuffers.push_back(geometry->buffers[static_cast<size_t>(a.binding)].buffer);
                entity.vertexBufferOffsets.push_back(geometry->buffers[static_cast<size_t>(a.binding)].offset);
            }
            vd.attributes[record.index].bufferIndex = static_cast<unsigned>(index);
            vd.attributes[record.index].format = MTL::vertexFormatOf(a.dataType, a.componentCount);
            vd.attributes[record.index].offset = static_cast<size_t>(std::max(0, a.offset));
        }
    }
    entity.pipelineDescriptor.vertexDescriptor = vd;
}

}  // namespace LustrinEngine
