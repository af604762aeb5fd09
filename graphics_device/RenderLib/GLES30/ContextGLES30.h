#pragma once
// The GLES3 state cache: the GLES2 rules plus the vertex array, the pixel,
// transform-feedback and uniform buffer slots, indexed buffer bindings,
// sampler objects, the read framebuffer and rasterizer discard.
//
// The engine's geometry commands bind vertex array 0 first, so the host's array
// object is never written; restoring STATE_BUFFERS clears divisors while array
// 0 is bound and then binds the host's array again.  Restoring STATE_TEXTURES
// puts the host's sampler objects back.

#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"

namespace LustrinEngine {

class ContextGLES30 : public ContextGLES2 {
public:
    ContextGLES30() = default;
    ~ContextGLES30() override;

    int BufferTargetTypeMap(unsigned target) const override;
    int ImageTypeMap(unsigned target) const override;
    void syncState(unsigned long long groups) override;
    void resetState(unsigned long long groups) override;
    void restoreState() override;
    virtual int BufferUnitTypeMap(unsigned target) const;

    void stub_glBindBufferRange(unsigned target, unsigned index, unsigned buffer, int64_t offset, int64_t size);
    void stub_glBindBufferBase(unsigned target, unsigned index, unsigned buffer);
    void stub_glBindSampler(unsigned unit, unsigned sampler);
    // Replay of glBindVertexArray: remembered, always sent.
    void setVertexArray(unsigned array);

protected:
    int enableShift(unsigned capability) const override;
};

class ContextGLES30Creator : public ContextGLES2Creator {
public:
    ContextGLES2* create() override;
};

}  // namespace LustrinEngine
