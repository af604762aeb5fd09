#pragma once
// A render texture sized as a fraction of the instance's output texture
// (the builtin object's output size).  The size is derived again each time
// the size, the handle or the framebuffer is asked for, so a change of the
// output size reaches it at its next use; a shared one takes the new size
// without marking its own storage for rebuilding.

#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

class ScreenRenderTexture : public RenderTexture {
    LTG_DECLARE_RTTI(ScreenRenderTexture)
public:
    ScreenRenderTexture() = default;

    float getNormalizedWidth() const { return m_normalizedWidth; }
    float getNormalizedHeight() const { return m_normalizedHeight; }
    // Marks nothing: the size follows at the next size or handle request.
    void setNormalizedWidth(float v) {
        if (v != m_normalizedWidth) m_normalizedWidth = v;
    }
    void setNormalizedHeight(float v) {
        if (v != m_normalizedHeight) m_normalizedHeight = v;
    }

    DeviceTexture getHandle() override;
    int getWidth() const override;
    int getHeight() const override;
    void _createHandle() override;

protected:
    ~ScreenRenderTexture() override = default;

private:
    // fraction × the output size, truncated toward zero; the current size
    // when the instance has no builtin object to follow.
    int derive(float fraction, bool width) const;

    float m_normalizedWidth = 1.0f;
    float m_normalizedHeight = 1.0f;
};

}  // namespace LustrinEngine
