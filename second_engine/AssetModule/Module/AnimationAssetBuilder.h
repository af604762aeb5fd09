#pragma once
// Turns loaded animation descriptions into playable animations on an entity's
// animation component.
#include <string>
#include <unordered_map>

namespace VRC {
class RenderEngine;
class Resource;
}  // namespace VRC

namespace QuorEngine {

class AnimComponent;
class AnimationStoreConfig;

class AnimationAssetBuilder {
public:
    // One material animation per configured animation, stored in the
    // component's material channel (replacing one of the same name). Texture
    // names are looked up in `resources`; a name without a resource leaves an
    // empty slot (and enters the map). False, changing nothing, on missing input.
    static bool convert(VRC::RenderEngine* engine, AnimComponent* component, AnimationStoreConfig* store,
                        std::unordered_map<std::string, VRC::Resource*>& resources);
};

}  // namespace QuorEngine
