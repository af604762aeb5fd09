#pragma once
// Texture copies of the Metal back end: the source drawn as one oversized
// triangle into a destination rectangle, with flip, rotation and filtering.
//
// Design rules:
//  - One per renderer, over the built-in library's blitVertex/blitFragment;
//    stand-alone copies run on a command queue of its own.
//  - Texture coordinates of a source rectangle (x, y, w, h) of a W×H texture
//    run from x/W to (x + w)/W, as the GL back ends sample.
//  - A copy whose pipeline state cannot be made, or whose rotation is not
//    one of the four quarter turns, is logged and not encoded.

#include <cstdint>
#include <unordered_map>

#include "graphics_device/RenderLib/Metal/BuiltinPipeline.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/CommandBuffer.h"
#include "platform/metal/Device.h"
#include "platform/metal/Object.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/Sampler.h"
#include "platform/metal/Texture.h"

namespace LustrinEngine {

class MetalBlitRenderer : public platform::mtl::Object {
public:
    // Null without the built-in blit functions.
    static MetalBlitRenderer* initWithBuiltinPipeline(BuiltinPipeline* pipeline);

    // Flip bits: 1 mirrors top to bottom, 2 left to right.  Rotation 0..3 in
    // quarter turns clockwise.  Filter 0 nearest, 1 linear.
    // A copy on the blit renderer's own queue, committed and waited for
    // (until completed, else until scheduled); false when nothing was encoded.
    bool drawToInteropTexture(platform::mtl::Texture* dst, platform::mtl::Origin dstOrigin, platform::mtl::Size dstSize,
                              platform::mtl::Texture* src, platform::mtl::Origin srcOrigin, platform::mtl::Size srcSize,
                              unsigned flipMode, unsigned rotateMode, unsigned filterMode, bool waitUntilCompleted);
    // One copy on a render encoder the caller owns, whose pass draws into dst.
    bool drawToTextureWithEncoder(platform::mtl::RenderCommandEncoder* encoder, platform::mtl::Texture* dst,
                                  platform::mtl::Origin dstOrigin, platform::mtl::Size dstSize,
                                  platform::mtl::Texture* src, platform::mtl::Origin srcOrigin,
                                  platform::mtl::Size srcSize, unsigned flipMode, unsigned rotateMode,
                                  unsigned filterMode);

    // Pipeline states made so far (one per destination format).
    size_t cachedStateCount() const { return m_states.size(); }

    objc_ptr<platform::mtl::Device> device;
    objc_ptr<platform::mtl::CommandQueue> commandQueue;
    platform::mtl::RenderPipelineDescriptor pipelineStateDescriptor;
    platform::mtl::RenderPassDescriptor renderPassDescriptor;
    platform::mtl::SamplerDescriptor samplerDescripter;

protected:
    ~MetalBlitRenderer() override = default;

private:
    objc_ptr<platform::mtl::Function> m_vertex;
    objc_ptr<platform::mtl::Function> m_fragment;
    // States by destination pixel format: the descriptor differs only there.
    std::unordered_map<unsigned, objc_ptr<platform::mtl::RenderPipelineState>> m_states;
};

}  // namespace LustrinEngine
