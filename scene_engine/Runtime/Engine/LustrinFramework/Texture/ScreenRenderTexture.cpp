#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/ScreenRenderTexture.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(ScreenRenderTexture, RenderTexture, "ScreenRenderTexture", "LustrinEngine::ScreenRenderTexture",
               Property::bind("pecentX", &ScreenRenderTexture::getNormalizedWidth,
                              &ScreenRenderTexture::setNormalizedWidth, 7);
               Property::bind("pecentY", &ScreenRenderTexture::getNormalizedHeight,
                              &ScreenRenderTexture::setNormalizedHeight, 7);)

int ScreenRenderTexture::derive(float fraction, bool width) const {
    Quorer* q = Quorer::current();
    BuiltinObject* builtin = q ? q->getBuiltinObject() : nullptr;
    if (!builtin) return width ? m_width : m_height;
    const int outputSize = width ? builtin->getOutputTextureWidth() : builtin->getOutputTextureHeight();
    const int size = int(fraction * float(outputSize));
    // The size is part of what this object answers; asking for it brings the
    // stored size (and, unshared, the dirty flags) up to date.
    auto* self = const_cast<ScreenRenderTexture*>(this);
    if (getShared())
        (width ? self->m_width : self->m_height) = size;
    else if (width)
        self->RenderTexture::setWidth(size);
    else
        self->RenderTexture::setHeight(size);
    return size;
}

int ScreenRenderTexture::getWidth() const { return derive(m_normalizedWidth, true); }

int ScreenRenderTexture::getHeight() const { return derive(m_normalizedHeight, false); }

DeviceTexture ScreenRenderTexture::getHandle() {
    getWidth();
    getHeight();
    return RenderTexture::getHandle();
}

void ScreenRenderTexture::_createHandle() {
    getWidth();
    getHeight();
    RenderTexture::_createHandle();
}

}  // namespace LustrinEngine
