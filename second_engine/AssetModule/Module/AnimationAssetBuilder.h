#pragma once
// Turns loaded animation descriptions into playable animations on an entity's
// animation component.
#include <cstdint>
#include <string>
#include <unordered_map>

namespace YM {
class AAnimation;
}

namespace VRC {
class RenderEngine;
class Resource;
}  // namespace VRC

namespace QuorEngine {

class AnimComponent;
class AnimationStoreConfig;

class AnimationAssetBuilder {
public:
    AnimationAssetBuilder(VRC::RenderEngine* engine, const YM::AAnimation* animation, AnimComponent* component)
        : m_engine(engine), m_animation(animation), m_component(component) {}

    // One skeletal animation per archive clip, handed to the component's actor
    // channel (replacing one of the same name). Keys of nodes that name no
    // bone are skipped. False on missing input or skeleton.
    bool convert();

    // Frames per second or frame count from an archive double: negative or
    // not finite gives 0, beyond 32 bits is clamped.
    static uint32_t toFrameNumber(double value);

    // One material animation per configured animation, stored in the
    // component's material channel (replacing one of the same name). Texture
    // names are looked up in `resources`; a name without a resource leaves an
    // empty slot (and enters the map). False, changing nothing, on missing input.
    static bool convert(VRC::RenderEngine* engine, AnimComponent* component, AnimationStoreConfig* store,
                        std::unordered_map<std::string, VRC::Resource*>& resources);

private:
    VRC::RenderEngine* m_engine;
    const YM::AAnimation* m_animation;
    AnimComponent* m_component;
};

}  // namespace QuorEngine
