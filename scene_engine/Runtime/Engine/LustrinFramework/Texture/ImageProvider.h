#pragma once
// What fills a texture from outside data when the texture's loading ends
// (a cube from its faces, a 3D texture from a volume); the providers
// themselves derive from this.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Texture;

class ImageProvider : public Object {
    LTG_DECLARE_RTTI(ImageProvider)
public:
    // Fills the texture; false (logged) when it could not.
    virtual bool load(Texture* texture) = 0;
};

}  // namespace LustrinEngine
