// Framebuffers and render passes of the Metal renderer, described on each
// sequence's reused pass descriptor.

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"
#include "graphics_device/RenderLib/Metal/RendererMetal.h"
#include "graphics_device/RenderLib/RendererDevice/ThreadContext.h"

namespace LustrinEngine {

namespace {

using platform::mtl::LoadAction;
using platform::mtl::StoreAction;

platform::mtl::Texture* platformTexture(const AttachmentDesc& a) {
    auto* record = dynamic_cast<MTL::Texture*>(a.texture.texture);
    return record ? record->m_texture.get() : nullptr;
}

// Steps shared by beginRender and clearFramebuffer: attachments, load and
// store actions and clear values from the framebuffer and the clear record.
bool describe(platform::mtl::RenderPassDescriptor& d, const MTL::Framebuffer& fb, const framebuffer_clear_info* clear) {
    bool clears = false;
    const int count = std::min<int>(static_cast<int>(fb.m_colorAttachments.size()),
                                    platform::mtl::RenderPassDescriptor::kMaxColorAttachments);
    for (int i = 0; i < count; ++i) {
        const AttachmentDesc& a = fb.m_colorAttachments[i];
        auto& c = d.colorAttachments[i];
        c.texture = platformTexture(a);
        c.slice = a.layer;
        c.level = a.level;
        c.storeAction = StoreAction::Store;
        if (clear && i < clear->colorCount && clear->colors) {
            const framebuffer_clear_value& v = clear->colors[i];
            c.clearColor = {v.r, v.g, v.b, v.a};
            c.loadAction = LoadAction::Clear;
            clears = true;
        } else {
            c.loadAction = LoadAction::Load;
        }
    }
    auto& depth = d.depthAttachment;
    depth = platform::mtl::RenderPassDepthAttachment{};
    if (fb.m_depthAttachment.texture.texture) {
        depth.texture = platformTexture(fb.m_depthAttachment);
        depth.level = fb.m_depthAttachment.level;
        depth.slice = fb.m_depthAttachment.layer;
        depth.storeAction = StoreAction::Store;
        if (clear && clear->depth) {
            depth.clearDepth = clear->depth->depth;
            depth.loadAction = LoadAction::Clear;
            clears = true;
        } else {
            depth.loadAction = LoadAction::Load;
        }
    }
    auto& stencil = d.stencilAttachment;
    stencil = platform::mtl::RenderPassStencilAttachment{};
    if (fb.m_stencilAttachment.texture.texture) {
        stencil.texture = platformTexture(fb.m_stencilAttachment);
        stencil.level = fb.m_stencilAttachment.level;
        stencil.slice = fb.m_stencilAttachment.layer;
        stencil.storeAction = StoreAction::Store;
        if (clear && clear->stencil) {
            stencil.clearStencil = clear->stencil->stencil;
            stencil.loadAction = LoadAction::Clear;
            clears = true;
        } else {
            stencil.loadAction = LoadAction::Load;
        }
    }
    return clears;
}

void switchToLoad(platform::mtl::RenderPassDescriptor& d) {
    for (auto& c : d.colorAttachments)
        if (c.loadAction == LoadAction::Clear) c.loadAction = LoadAction::Load;
    if (d.depthAttachment.loadAction == LoadAction::Clear) d.depthAttachment.loadAction = LoadAction::Load;
    if (d.stencilAttachment.loadAction == LoadAction::Clear) d.stencilAttachment.loadAction = LoadAction::Load;
}

}  // namespace

handle_DeviceFramebuffer_t* RendererMetal::createFramebuffer(const RenderTargetDesc* desc) {
    if (!desc || desc->colorCount < 0 || (desc->colorCount > 0 && !desc->colors)) {
        LGFX_LOGE("RendererMetal::createFramebuffer(): invalid description\n");
        return nullptr;
    }
    auto* fb = new MTL::Framebuffer();
    fb->m_colorAttachments.assign(desc->colors, desc->colors + desc->colorCount);
    if (desc->depth) fb->m_depthAttachment = *desc->depth;
    if (desc->stencil) fb->m_stencilAttachment = *desc->stencil;
    if (desc->name) fb->m_label = desc->name;
    m_framebuffers.insert(fb);
    return MTL::toHandle(fb);
}

void RendererMetal::destroyFramebuffer(handle_DeviceFramebuffer_t* framebuffer) {
    if (!framebuffer || !m_framebuffers.erase(framebuffer)) return;
    delete MTL::toFramebuffer(framebuffer);
}

void RendererMetal::attachColor(handle_DeviceFramebuffer_t*, DeviceTexture, LTGMSAAMode) {}

platform::mtl::RenderCommandEncoder* RendererMetal::renderEncoder(MTL::Sequence* s) {
    if (!s || !s->m_commandBuffer) return nullptr;
    if (auto* open = dynamic_cast<platform::mtl::RenderCommandEncoder*>(s->m_encoder.get())) return open;
    platform::mtl::AutoreleasePool pool;
    if (s->m_encoder) s->m_encoder->endEncoding();
    s->m_encoder = nullptr;
    platform::mtl::RenderCommandEncoder* encoder = s->m_commandBuffer->renderCommandEncoder(s->m_renderPassDescriptor);
    s->m_encoder = encoder;
    // Its clears have run once the encoder starts: an encoder reopened in the
    // same pass keeps what was drawn.
    switchToLoad(s->m_renderPassDescriptor);
    s->m_pendingClears = false;
    return encoder;
}

void RendererMetal::beginRender(handle_DeviceFramebuffer_t* framebuffer, const framebuffer_clear_info* clear,
                                handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s) return;
    MTL::Framebuffer* fb = MTL::toFramebuffer(framebuffer);
    if (!fb) {
        MTL::Window* window = MTL::toWindow(getCurrentWindow());
        if (!window) {
            LGFX_LOGE("RendererMetal::beginRender(): no framebuffer and no current window\n");
            return;
        }
        fb = window->m_framebuffer;
    }
    s->m_framebuffer = fb;
    s->m_renderPassDescriptor.colorAttachments[0].texture = nullptr;
    s->m_pendingClears = describe(s->m_renderPassDescriptor, *fb, clear);
    if (!s->m_viewport) {
        s->m_viewport = SharePtr<PipelineViewport>(new PipelineViewport());
        s->m_viewport->near = 0.0f;
        s->m_viewport->far = 1.0f;
    }
    platform::mtl::Texture* first = s->m_renderPassDescriptor.colorAttachments[0].texture;
    s->m_viewport->width = first ? static_cast<float>(first->width()) : 0.0f;
    s->m_viewport->height = first ? static_cast<float>(first->height()) : 0.0f;
}

void RendererMetal::endRender(handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s) return;
    // A pass that ended before anything drew still owes its clears.
    if (s->m_framebuffer && s->m_pendingClears) renderEncoder(s);
    s->m_framebuffer = nullptr;
    s->m_pendingClears = false;
    if (s->m_encoder) s->m_encoder->endEncoding();
    s->m_encoder = nullptr;
}

void RendererMetal::clearFramebuffer(const framebuffer_clear_info* info, handle_DeviceSequence_t* sequence) {
    MTL::Sequence* s = sequenceOr(sequence);
    if (!s || !s->m_framebuffer) {
        LGFX_LOGE("RendererMetal::clearFramebuffer(): no render pass is open\n");
        return;
    }
    platform::mtl::AutoreleasePool pool;
    describe(s->m_renderPassDescriptor, *s->m_framebuffer, info);
    if (s->m_encoder) s->m_encoder->endEncoding();
    s->m_encoder = nullptr;
    renderEncoder(s);
}

}  // namespace LustrinEngine
