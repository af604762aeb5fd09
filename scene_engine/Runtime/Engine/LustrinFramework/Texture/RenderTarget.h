#pragma once
// Where a render writes: the base names the attachment, a buffer target
// writes into a buffer, a texture target into a render texture it holds a
// reference on.  Made by direct construction only: their records create no
// instances by name.

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/EngineEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class RenderTexture;

class RenderTarget : public Object {
    LTG_DECLARE_RTTI(RenderTarget)
public:
    RenderTarget() = default;
    LTGAttachmentTarget getAttachmentTarget() const { return m_attachment; }
    void setAttachmentTarget(LTGAttachmentTarget a) { m_attachment = a; }

protected:
    ~RenderTarget() override = default;

private:
    LTGAttachmentTarget m_attachment = LTGAttachmentTarget(0);
};

class BufferRenderTarget : public RenderTarget {
    LTG_DECLARE_RTTI(BufferRenderTarget)
public:
    BufferRenderTarget() = default;

protected:
    ~BufferRenderTarget() override = default;
};

class TextureRenderTarget : public RenderTarget {
    LTG_DECLARE_RTTI(TextureRenderTarget)
public:
    TextureRenderTarget();
    RenderTexture* getTexture() const;
    void setTexture(RenderTexture* texture);

protected:
    ~TextureRenderTarget() override;

private:
    SharePtr<RenderTexture> m_texture;
};

}  // namespace LustrinEngine
