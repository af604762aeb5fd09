#pragma once
// Render pass descriptors and the render and blit encoders.
//
// Design rules:
//  - Encoders record into their command buffer; nothing touches GL until the
//    buffer runs on the worker.  endEncoding() closes an encoder; a command
//    buffer has at most one open encoder.
//  - A render encoder binds a framebuffer of its pass's attachments when it
//    runs, performs the Clear load actions (per attachment, with its clear
//    value), runs its commands and lets the framebuffer go.  DontCare is
//    treated as Load; store actions keep the contents.
//  - A descriptor is copied when the encoder is made: changing it afterwards
//    affects only later encoders.
//  - The viewport is the platform's (upper-left origin, negative heights flip).

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/metal/Object.h"
#include "platform/metal/RenderState.h"

namespace platform::mtl {

class Buffer;
class CommandBuffer;
class DepthStencilState;
class RenderPipelineState;
class SamplerState;
class Texture;

enum class LoadAction : unsigned { DontCare = 0, Load = 1, Clear = 2 };
enum class StoreAction : unsigned { DontCare = 0, Store = 1, MultisampleResolve = 2 };

struct ClearColor {
    double red = 0, green = 0, blue = 0, alpha = 1;
};

struct RenderPassAttachment {
    Texture* texture = nullptr;  // not retained by the descriptor; the encoder retains it
    int level = 0;
    int slice = 0;
    int depthPlane = 0;
    LoadAction loadAction = LoadAction::DontCare;
    StoreAction storeAction = StoreAction::DontCare;
};

struct RenderPassColorAttachment : RenderPassAttachment {
    ClearColor clearColor;
};
struct RenderPassDepthAttachment : RenderPassAttachment {
    double clearDepth = 1.0;
};
struct RenderPassStencilAttachment : RenderPassAttachment {
    unsigned clearStencil = 0;
};

struct RenderPassDescriptor {
    static constexpr int kMaxColorAttachments = 8;
    RenderPassColorAttachment colorAttachments[kMaxColorAttachments];
    RenderPassDepthAttachment depthAttachment;
    RenderPassStencilAttachment stencilAttachment;
};

struct Viewport {
    double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1;
};
struct ScissorRect {
    int x = 0, y = 0, width = 0, height = 0;
};

class CommandEncoder : public Object {
public:
    void endEncoding();
    bool ended() const { return m_ended; }
    CommandBuffer* commandBuffer() const { return m_commandBuffer; }
    // Appends a command run on the worker inside this encoder (for pipelines
    // and draws built over this layer).  False once ended.
    bool record(std::function<void()> command);
    void useBuffer(Buffer* buffer);

protected:
    explicit CommandEncoder(CommandBuffer* commandBuffer);
    ~CommandEncoder() override;
    virtual void onEnd() {}

    CommandBuffer* m_commandBuffer;
    bool m_ended = false;
};

class RenderCommandEncoder : public CommandEncoder {
public:
    RenderCommandEncoder(CommandBuffer* commandBuffer, const RenderPassDescriptor& descriptor);

    void setViewport(const Viewport& viewport);
    void setScissorRect(const ScissorRect& rect);

    // Texture slots of the two stages share GL's texture units: fragment
    // slot i is unit i, vertex slot i is unit kVertexTextureUnitBase + i.
    // Bindings take effect when the commands replay and hold for the draws
    // that follow; out-of-range slots are refused with a log line.
    static constexpr int kTextureSlots = 16;
    static constexpr int kVertexTextureUnitBase = kTextureSlots;
    static int textureUnit(bool vertexStage, int index) {
        return vertexStage ? kVertexTextureUnitBase + index : index;
    }
    void setFragmentTexture(Texture* texture, int index) { setTexture(false, texture, index); }
    void setVertexTexture(Texture* texture, int index) { setTexture(true, texture, index); }
    void setFragmentSamplerState(SamplerState* sampler, int index) { setSamplerState(false, sampler, index); }
    void setVertexSamplerState(SamplerState* sampler, int index) { setSamplerState(true, sampler, index); }

    // Buffer slots of the two stages (0..30).  A buffer (retained, copied to
    // GL before the command buffer runs) or inline bytes (copied now) is
    // noted for the slot when the commands replay; draws bind the slots
    // their pipeline's blocks and vertex inputs use.
    static constexpr int kBufferSlots = 31;
    struct BufferBinding {
        std::shared_ptr<Buffer> buffer;
        size_t offset = 0;
        std::shared_ptr<std::vector<uint8_t>> bytes;
    };
    struct Bindings {
        BufferBinding vertex[kBufferSlots];
        BufferBinding fragment[kBufferSlots];
        // Textures by slot: draws bind the ones their image uniforms read.
        std::shared_ptr<Texture> vertexTextures[kTextureSlots];
        std::shared_ptr<Texture> fragmentTextures[kTextureSlots];
    };
    void setVertexBuffer(Buffer* buffer, size_t offset, int index) { setBuffer(true, buffer, offset, index); }
    void setFragmentBuffer(Buffer* buffer, size_t offset, int index) { setBuffer(false, buffer, offset, index); }
    void setVertexBytes(const void* bytes, size_t length, int index) { setBytes(true, bytes, length, index); }
    void setFragmentBytes(const void* bytes, size_t length, int index) { setBytes(false, bytes, length, index); }
    // Worker side: the slots as the replayed commands left them.
    const std::shared_ptr<Bindings>& bindings() const { return m_bindings; }

    // Rasterisation and output state, applied when the draws that follow replay.
    struct State {
        CullMode cullMode = CullMode::None;
        Winding winding = Winding::Clockwise;
        TriangleFillMode fillMode = TriangleFillMode::Fill;
        DepthClipMode depthClipMode = DepthClipMode::Clip;
        float depthBias = 0.0f, slopeScale = 0.0f, clamp = 0.0f;
        uint32_t frontReference = 0, backReference = 0;
        float blendColor[4] = {0, 0, 0, 0};
        Viewport viewport;
        bool hasViewport = false;
        ScissorRect scissor;
        bool hasScissor = false;
    };
    void setCullMode(CullMode mode);
    void setFrontFacingWinding(Winding winding);
    void setTriangleFillMode(TriangleFillMode mode);
    void setDepthClipMode(DepthClipMode mode);
    void setDepthBias(float depthBias, float slopeScale, float clamp);
    void setStencilReferenceValues(uint32_t front, uint32_t back);
    void setBlendColor(float red, float green, float blue, float alpha);
    void setRenderPipelineState(RenderPipelineState* state);
    void setDepthStencilState(DepthStencilState* state);
    // Draws with the pipeline state, depth-stencil state, slots and values
    // set before them.  Nothing is drawn without a pipeline state.
    void drawPrimitives(PrimitiveType type, uint64_t vertexStart, uint64_t vertexCount, uint64_t instanceCount = 1);
    void drawIndexedPrimitives(PrimitiveType type, uint64_t indexCount, IndexType indexType, Buffer* indexBuffer,
                               uint64_t indexBufferOffset, uint64_t instanceCount = 1);
    void drawPrimitives(PrimitiveType type, Buffer* indirectBuffer, uint64_t indirectBufferOffset);
    void drawIndexedPrimitives(PrimitiveType type, IndexType indexType, Buffer* indexBuffer, uint64_t indexBufferOffset,
                               Buffer* indirectBuffer, uint64_t indirectBufferOffset);
    // Draws recorded so far (encoder side).
    int drawCount() const { return m_drawCount; }
    // What was last set, encoder side.
    const State& state() const { return m_state; }
    RenderPipelineState* renderPipelineState() const { return m_pipelineState; }
    DepthStencilState* depthStencilState() const { return m_depthStencilState; }

    const RenderPassDescriptor& descriptor() const { return m_descriptor; }
    int width() const { return m_width; }
    int height() const { return m_height; }

protected:
    ~RenderCommandEncoder() override;
    void onEnd() override;

private:
    void setTexture(bool vertexStage, Texture* texture, int index);
    void setBuffer(bool vertexStage, Buffer* buffer, size_t offset, int index);
    void setBytes(bool vertexStage, const void* bytes, size_t length, int index);
    std::shared_ptr<Bindings> m_bindings = std::make_shared<Bindings>();
    void stateChanged();
public:
    struct DrawCall;  // worker-side record of one draw

private:
    void recordDraw(const std::shared_ptr<DrawCall>& call);
    State m_state;
    int m_drawCount = 0;
    RenderPipelineState* m_pipelineState = nullptr;       // retained
    DepthStencilState* m_depthStencilState = nullptr;    // retained
    std::shared_ptr<State> m_replayState = std::make_shared<State>();  // worker side
    void setSamplerState(bool vertexStage, SamplerState* sampler, int index);

    RenderPassDescriptor m_descriptor;
    unsigned m_samplerUnits = 0;  // units this encoder bound a sampler to, unbound when it ends
    int m_width = 0;
    int m_height = 0;
    std::shared_ptr<unsigned> m_framebuffer;  // worker side; shared with the recorded commands
};

class BlitCommandEncoder : public CommandEncoder {
public:
    explicit BlitCommandEncoder(CommandBuffer* commandBuffer);

    void generateMipmaps(Texture* texture);
    // Copies size bytes between buffers; the destination's contents follow
    // when the command buffer completes.  Ranges outside a buffer are refused.
    void copyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset, size_t size);
    // Copies a region between textures of the same pixel format.
    void copyFromTexture(Texture* source, int sourceSlice, int sourceLevel, int x, int y, int width, int height,
                         Texture* destination, int destinationSlice, int destinationLevel, int destX, int destY);
};

}  // namespace platform::mtl
