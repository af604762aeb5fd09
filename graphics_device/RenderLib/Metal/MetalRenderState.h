#pragma once
// Render state and geometry of the Metal back end: the engine's enums in the
// platform's terms, and the encoder commands a refactored render entity keeps
// for what its pipeline descriptor cannot hold (viewport, scissor,
// rasterisation, stencil references, blend colour, the draw call).

#include <cstdint>
#include <memory>
#include <vector>

#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceRecords.h"
#include "graphics_device/RenderLib/GraphicDevice/RenderStateRecords.h"
#include "graphics_device/RenderLib/Metal/ObjcPtr.h"
#include "platform/metal/Buffer.h"
#include "platform/metal/Pipeline.h"
#include "platform/metal/RenderPass.h"
#include "platform/metal/RenderState.h"

namespace LustrinEngine {
namespace MTL {

struct Sequence;

// Translations; false where the platform has no counterpart.
bool fillModeOf(LTGPolygonMode mode, platform::mtl::TriangleFillMode& out);
bool cullModeOf(LTGCullFace face, platform::mtl::CullMode& out);
platform::mtl::Winding windingOf(LTGFrontFace face);
platform::mtl::CompareFunction compareOf(LTGCompareOp op);
platform::mtl::StencilOperation stencilOpOf(LTGStencilOp op);
platform::mtl::BlendFactor blendFactorOf(LTGBlendFactor factor);
platform::mtl::BlendOperation blendOpOf(LTGBlendOp op);
bool primitiveOf(LTGPrimitive primitive, platform::mtl::PrimitiveType& out);
// The engine's colour mask bits (R 1, G 2, B 4, A 8) reversed into the platform's.
unsigned writeMaskOf(int32_t colorWriteMask);
platform::mtl::VertexFormat vertexFormatOf(LTGDataType type, int components);
// The platform viewport of an engine one: origin y moved by the height and a
// negative height, which flips the image vertically.
platform::mtl::Viewport viewportStep(double x, double y, double width, double height, double znear, double zfar);
// Scissor values truncated to unsigned integers (negative values give 0).
platform::mtl::ScissorRect scissorOf(float x, float y, float width, float height);
// A fan as a triangle list of 32-bit indices: (first, k + 1, k + 2) from the
// indices given, or from first.. when none are given.  Empty below 3.
std::vector<uint32_t> fanIndices(const std::vector<uint32_t>& indices);
std::vector<uint32_t> fanIndices(uint32_t first, uint32_t count);

class IEncoderExecutor {
public:
    virtual ~IEncoderExecutor() = default;
    virtual void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) = 0;
};

class DynamicViewportExecutor : public IEncoderExecutor {
public:
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
};

class FixedViewportExecutor : public IEncoderExecutor {
public:
    explicit FixedViewportExecutor(const PipelineViewport& v)
        : x(v.x), y(v.y), width(v.width), height(v.height), znear(v.near), zfar(v.far) {}
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    double x, y, width, height, znear, zfar;
};

class DefaultViewportExecutor : public IEncoderExecutor {
public:
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
};

class DynamicScissorExecutor : public IEncoderExecutor {
public:
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
};

class FixedScissorExecutor : public IEncoderExecutor {
public:
    explicit FixedScissorExecutor(const platform::mtl::ScissorRect& r) : rect(r) {}
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    platform::mtl::ScissorRect rect;
};

class EncoderExecutor1 : public IEncoderExecutor {
public:
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    platform::mtl::DepthClipMode clip = platform::mtl::DepthClipMode::Clip;
    platform::mtl::TriangleFillMode fill = platform::mtl::TriangleFillMode::Fill;
    platform::mtl::CullMode cull = platform::mtl::CullMode::None;
    platform::mtl::Winding winding = platform::mtl::Winding::CounterClockwise;
    // FRONT_AND_BACK culling: triangles are not drawn at all.
    bool cullsEverything = false;
};

class EncoderExecutor2 : public EncoderExecutor1 {
public:
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    float depthBias = 0, slopeScale = 0, clamp = 0;
};

class StencilReferenceExecutor : public IEncoderExecutor {
public:
    StencilReferenceExecutor(uint32_t f, uint32_t b) : front(f), back(b) {}
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    uint32_t front, back;
};

class BlendColorExecutor : public IEncoderExecutor {
public:
    explicit BlendColorExecutor(const float c[4]) : color{c[0], c[1], c[2], c[3]} {}
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    float color[4];
};

// The draw call and its arguments.
class DrawExecutor : public IEncoderExecutor {
public:
    enum class Kind { Primitives, Indexed, Indirect, IndexedIndirect };
    void execute(platform::mtl::RenderCommandEncoder* encoder, Sequence* sequence) override;
    Kind kind = Kind::Primitives;
    platform::mtl::PrimitiveType primitive = platform::mtl::PrimitiveType::Triangle;
    uint64_t vertexStart = 0, vertexCount = 0, indexCount = 0, instanceCount = 1;
    platform::mtl::IndexType indexType = platform::mtl::IndexType::UInt16;
    objc_ptr<platform::mtl::Buffer> indexBuffer;
    uint64_t indexOffset = 0;
    objc_ptr<platform::mtl::Buffer> indirectBuffer;
    uint64_t indirectOffset = 0;
    bool skipTriangles = false;  // FRONT_AND_BACK culling
};

}  // namespace MTL
}  // namespace LustrinEngine
