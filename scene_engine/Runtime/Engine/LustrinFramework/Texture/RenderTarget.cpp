#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTarget.h"

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"

namespace LustrinEngine {

// No pools and no instances by name: these records only describe.
#define CALV_DESCRIBING_RTTI(ClassName, BaseClass, RegisteredName, FullName, ...)                          \
    class ClassName##RTTI : public RTTIType<ClassName, BaseClass, ClassName##RTTI> {                       \
    public:                                                                                                 \
        ClassName##RTTI() : RTTIType(Name(RegisteredName), Name(FullName)) { m_kind = RTTI_KIND_CLASS; }   \
        void bind() override { __VA_ARGS__ }                                                                \
        Variant createInstance() override { return Variant(); }                                            \
    };                                                                                                      \
    LTG_IMPLEMENT_RTTI(ClassName, ClassName##RTTI, RegisteredName)

CALV_DESCRIBING_RTTI(RenderTarget, Object, "RenderTarget", "LustrinEngine::RenderTarget",
                     Property::bind("attachment", &RenderTarget::getAttachmentTarget,
                                    &RenderTarget::setAttachmentTarget, 7);)
CALV_DESCRIBING_RTTI(BufferRenderTarget, RenderTarget, "BufferRenderTarget", "LustrinEngine::BufferRenderTarget", )
CALV_DESCRIBING_RTTI(TextureRenderTarget, RenderTarget, "TextureRenderTarget", "LustrinEngine::TextureRenderTarget",
                     Property::bind("texture", &TextureRenderTarget::getTexture, &TextureRenderTarget::setTexture,
                                    7);)

#undef CALV_DESCRIBING_RTTI

TextureRenderTarget::TextureRenderTarget() = default;
TextureRenderTarget::~TextureRenderTarget() { m_texture = nullptr; }
RenderTexture* TextureRenderTarget::getTexture() const { return m_texture.get(); }
void TextureRenderTarget::setTexture(RenderTexture* texture) { m_texture = texture; }

}  // namespace LustrinEngine
