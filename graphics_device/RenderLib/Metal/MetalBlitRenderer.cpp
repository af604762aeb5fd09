#include "graphics_device/RenderLib/Metal/MetalBlitRenderer.h"

#include <string>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "platform/device/SystemLog.h"

namespace LustrinEngine {

namespace {

using namespace platform::mtl;

template <class T>
objc_ptr<T> adopt(T* made) {
    objc_ptr<T> held;
    held = made;
    if (made) made->release();
    return held;
}

// Clip-space corners of the oversized triangle per rotation: vertex 0 takes
// the rectangle's first texture corner, vertex 1 runs along u, vertex 2 along v.
const float kVertices[4][3][2] = {
    {{-1, 1}, {3, 1}, {-1, -3}},   // unrotated
    {{1, 1}, {1, -3}, {-3, 1}},    // 90° clockwise
    {{1, -1}, {-3, -1}, {1, 3}},   // 180°
    {{-1, -1}, {-1, 3}, {3, -1}},  // 90° counter-clockwise
};

}  // namespace

MetalBlitRenderer* MetalBlitRenderer::initWithBuiltinPipeline(BuiltinPipeline* pipeline) {
    if (!pipeline || !pipeline->device() || !pipeline->blitVertex || !pipeline->blitFragment) return nullptr;
    AutoreleasePool pool;
    auto* renderer = new MetalBlitRenderer();
    renderer->device = pipeline->device();
    renderer->m_vertex = pipeline->blitVertex;
    renderer->m_fragment = pipeline->blitFragment;
    renderer->pipelineStateDescriptor.vertexFunction = renderer->m_vertex.get();
    renderer->pipelineStateDescriptor.fragmentFunction = renderer->m_fragment.get();
    renderer->commandQueue = adopt(new CommandQueue(renderer->device.get()));
    renderer->renderPassDescriptor.colorAttachments[0].loadAction = LoadAction::Load;
    renderer->renderPassDescriptor.colorAttachments[0].storeAction = StoreAction::Store;
    return renderer;
}

bool MetalBlitRenderer::drawToTextureWithEncoder(RenderCommandEncoder* encoder, Texture* dst, Origin dstOrigin,
                                                 Size dstSize, Texture* src, Origin srcOrigin, Size srcSize,
                                                 unsigned flipMode, unsigned rotateMode, unsigned filterMode) {
    if (!encoder || !dst || !src || rotateMode > 3) {
        LGFX_LOGE("MetalBlitRenderer: copy without encoder or textures, or rotation %u, not encoded", rotateMode);
        return false;
    }
    AutoreleasePool pool;
    const float W = static_cast<float>(src->width()), H = static_cast<float>(src->height());
    float startU = static_cast<float>(srcOrigin.x) / W, startV = static_cast<float>(srcOrigin.y) / H;
    float stepU = static_cast<float>(srcSize.width) / W, stepV = static_cast<float>(srcSize.height) / H;
    if (flipMode & 2u) {
        startU += stepU;
        stepU = -stepU;
    }
    if (flipMode & 1u) {
        startV += stepV;
        stepV = -stepV;
    }
    const float uv[3][2] = {{startU, startV}, {startU + 2 * stepU, startV}, {startU, startV + 2 * stepV}};
    float vertices[12];
    for (int i = 0; i < 3; ++i) {
        vertices[i * 4 + 0] = kVertices[rotateMode][i][0];
        vertices[i * 4 + 1] = kVertices[rotateMode][i][1];
        vertices[i * 4 + 2] = uv[i][0];
        vertices[i * 4 + 3] = uv[i][1];
    }
    const unsigned format = dst->pixelFormat();
    auto cached = m_states.find(format);
    if (cached == m_states.end()) {
        pipelineStateDescriptor.colorAttachments[0].pixelFormat = format;
        std::string error;
        objc_ptr<RenderPipelineState> state =
            adopt(RenderPipelineState::create(device.get(), pipelineStateDescriptor, PipelineOptionNone, nullptr, &error));
        if (!state) {
            platform::systemLog("Failed to create create render pipeline state, error %s", error.c_str());
            return false;
        }
        cached = m_states.emplace(format, state).first;
    }
    samplerDescripter.minFilter = samplerDescripter.magFilter =
        filterMode ? SamplerMinMagFilter::Linear : SamplerMinMagFilter::Nearest;
    objc_ptr<SamplerState> sampler = adopt(device->newSamplerState(samplerDescripter));
    Viewport viewport;
    viewport.originX = dstOrigin.x;
    viewport.originY = dstOrigin.y;
    viewport.width = dstSize.width;
    viewport.height = dstSize.height;
    viewport.znear = 0.0;
    viewport.zfar = 0.0;
    encoder->setViewport(viewport);
    encoder->setCullMode(CullMode::None);
    encoder->setRenderPipelineState(cached->second.get());
    encoder->setVertexBytes(vertices, sizeof(vertices), 0);
    encoder->setFragmentTexture(src, 0);
    encoder->setFragmentSamplerState(sampler.get(), 0);
    encoder->drawPrimitives(PrimitiveType::TriangleStrip, uint64_t{0}, uint64_t{3});
    return true;
}

bool MetalBlitRenderer::drawToInteropTexture(Texture* dst, Origin dstOrigin, Size dstSize, Texture* src,
                                             Origin srcOrigin, Size srcSize, unsigned flipMode, unsigned rotateMode,
                                             unsigned filterMode, bool waitUntilCompleted) {
    if (!dst || !src) return false;
    AutoreleasePool pool;
    CommandBuffer* commandBuffer = commandQueue->commandBuffer();
    renderPassDescriptor.colorAttachments[0].texture = dst;
    RenderCommandEncoder* encoder = commandBuffer->renderCommandEncoder(renderPassDescriptor);
    renderPassDescriptor.colorAttachments[0].texture = nullptr;
    if (!encoder) return false;
    const bool encoded = drawToTextureWithEncoder(encoder, dst, dstOrigin, dstSize, src, srcOrigin, srcSize, flipMode,
                                                  rotateMode, filterMode);
    encoder->endEncoding();
    commandBuffer->commit();
    if (waitUntilCompleted)
        commandBuffer->waitUntilCompleted();
    else
        commandBuffer->waitUntilScheduled();
    return encoded;
}

}  // namespace LustrinEngine
