#pragma once
// Fixed-function state of the Metal-shaped layer: blending of pipeline colour
// attachments, depth-stencil states, and the encoder's rasterisation values.
//
// Design rules:
//  - Values are the platform's numbers; states are immutable once made.
//  - The encoder keeps what was last set (state()) and applies it to GL when
//    its commands replay, before each draw.

#include <cstdint>

#include "platform/metal/Object.h"
#include "platform/metal/Sampler.h"

namespace platform::mtl {

class Device;

enum class BlendFactor : unsigned {
    Zero = 0, One = 1, SourceColor = 2, OneMinusSourceColor = 3, SourceAlpha = 4, OneMinusSourceAlpha = 5,
    DestinationColor = 6, OneMinusDestinationColor = 7, DestinationAlpha = 8, OneMinusDestinationAlpha = 9,
    SourceAlphaSaturated = 10, BlendColor = 11, OneMinusBlendColor = 12, BlendAlpha = 13, OneMinusBlendAlpha = 14,
};
enum class BlendOperation : unsigned { Add = 0, Subtract = 1, ReverseSubtract = 2, Min = 3, Max = 4 };
enum ColorWriteMask : unsigned {
    ColorWriteMaskNone = 0, ColorWriteMaskAlpha = 1, ColorWriteMaskBlue = 2, ColorWriteMaskGreen = 4,
    ColorWriteMaskRed = 8, ColorWriteMaskAll = 15,
};
enum class StencilOperation : unsigned {
    Keep = 0, Zero = 1, Replace = 2, IncrementClamp = 3, DecrementClamp = 4, Invert = 5, IncrementWrap = 6,
    DecrementWrap = 7,
};
enum class CullMode : unsigned { None = 0, Front = 1, Back = 2 };
enum class Winding : unsigned { Clockwise = 0, CounterClockwise = 1 };
enum class TriangleFillMode : unsigned { Fill = 0, Lines = 1 };
enum class DepthClipMode : unsigned { Clip = 0, Clamp = 1 };
enum class PrimitiveType : unsigned { Point = 0, Line = 1, LineStrip = 2, Triangle = 3, TriangleStrip = 4 };
enum class IndexType : unsigned { UInt16 = 0, UInt32 = 1 };

struct StencilDescriptor {
    StencilOperation stencilFailureOperation = StencilOperation::Keep;
    StencilOperation depthFailureOperation = StencilOperation::Keep;
    StencilOperation depthStencilPassOperation = StencilOperation::Keep;
    CompareFunction stencilCompareFunction = CompareFunction::Always;
    uint32_t readMask = 0xFFFFFFFFu;
    uint32_t writeMask = 0xFFFFFFFFu;
};

struct DepthStencilDescriptor {
    CompareFunction depthCompareFunction = CompareFunction::Always;
    bool depthWriteEnabled = false;
    // Without a descriptor for a face the stencil test passes and writes nothing.
    bool hasFrontFaceStencil = false;
    bool hasBackFaceStencil = false;
    StencilDescriptor frontFaceStencil;
    StencilDescriptor backFaceStencil;
};

class DepthStencilState : public Object {
public:
    static DepthStencilState* create(Device* device, const DepthStencilDescriptor& descriptor);
    const DepthStencilDescriptor& descriptor() const { return m_descriptor; }

protected:
    ~DepthStencilState() override = default;

private:
    explicit DepthStencilState(const DepthStencilDescriptor& d) : m_descriptor(d) {}
    DepthStencilDescriptor m_descriptor;
};

}  // namespace platform::mtl
