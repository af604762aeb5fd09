#pragma once
// Sampler states: GL sampler objects described in the platform's terms.
//
// Design rules:
//  - The GL sampler is made on the device's worker when the state is created
//    and deleted there when the last reference goes; a state never changes.
//  - A render encoder binds a state to a texture slot of a stage when its
//    commands replay (setFragmentSamplerState / setVertexSamplerState), so
//    the settings reach every draw that samples that slot afterwards.
//  - Address modes the GL lacks fall back to the nearest it has: mirror
//    clamp to edge without GL_EXT_texture_mirror_clamp_to_edge mirrors and
//    repeats; the border colour of clamp to zero is transparent black.
//  - The compare function is applied only when compareEnabled is set: GL
//    compares in every read of a depth texture through a shadow sampler,
//    where the platform compares only in its comparing reads.

#include "platform/metal/Object.h"

namespace platform::mtl {

class Device;

enum class SamplerMinMagFilter : unsigned { Nearest = 0, Linear = 1 };
enum class SamplerMipFilter : unsigned { NotMipmapped = 0, Nearest = 1, Linear = 2 };
enum class SamplerAddressMode : unsigned {
    ClampToEdge = 0,
    MirrorClampToEdge = 1,
    Repeat = 2,
    MirrorRepeat = 3,
    ClampToZero = 4,
};
enum class CompareFunction : unsigned {
    Never = 0,
    Less = 1,
    Equal = 2,
    LessEqual = 3,
    Greater = 4,
    NotEqual = 5,
    GreaterEqual = 6,
    Always = 7,
};

struct SamplerDescriptor {
    SamplerMinMagFilter minFilter = SamplerMinMagFilter::Nearest;
    SamplerMinMagFilter magFilter = SamplerMinMagFilter::Nearest;
    SamplerMipFilter mipFilter = SamplerMipFilter::NotMipmapped;
    SamplerAddressMode sAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode tAddressMode = SamplerAddressMode::ClampToEdge;
    SamplerAddressMode rAddressMode = SamplerAddressMode::ClampToEdge;
    int maxAnisotropy = 1;
    bool compareEnabled = false;
    CompareFunction compareFunction = CompareFunction::Never;
    float lodMinClamp = 0.0f;
    float lodMaxClamp = 1000.0f;
};

class SamplerState : public Object {
public:
    // Null (with a log line) when the GL sampler cannot be made.
    static SamplerState* create(Device* device, const SamplerDescriptor& descriptor);

    const SamplerDescriptor& descriptor() const { return m_descriptor; }
    Device* device() const { return m_device; }
    // Worker side.
    unsigned glName() const { return m_glName; }

protected:
    ~SamplerState() override;

private:
    SamplerState(Device* device, const SamplerDescriptor& descriptor) : m_device(device), m_descriptor(descriptor) {}
    Device* m_device;
    SamplerDescriptor m_descriptor;
    unsigned m_glName = 0;
};

}  // namespace platform::mtl
