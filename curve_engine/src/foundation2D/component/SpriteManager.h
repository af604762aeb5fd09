#pragma once
// Helpers that build sprite entities.  The process-wide render engine is
// recorded by every Viewer2D; the helpers create their textures with it.
// Creators whose image cannot be loaded create no entity and return null.

#include <string>

namespace VRC {
class RenderEngine;
class Texture;
}  // namespace VRC

namespace CurveEngine {

class AtlasProtocol;
class Entity2D;
class Scene2D;

class SpriteManager {
public:
    static void setRenderEngine(VRC::RenderEngine* engine) { m_renderEngine = engine; }
    static VRC::RenderEngine* getRenderEngine() { return m_renderEngine; }

    static bool attachSingleFrame(Entity2D* entity, VRC::Texture* texture, VRC::RenderEngine* engine);
    // A negative frame index loops all frames in the animation "frame";
    // false when the protocol has no (matching) atlas texture.
    static bool attachAltas(Entity2D* entity, AtlasProtocol* protocol, VRC::RenderEngine* engine, int frameIndex);
    static Entity2D* createSprite2DEntity(Scene2D* scene, const std::string& name, const std::string& imagePath);
    static Entity2D* createAtlasSpriteEntity(Scene2D* scene, const std::string& name, const std::string& imagePath,
                                             AtlasProtocol* protocol, int frameIndex);
    static Entity2D* createGifSpriteEntity(Scene2D* scene, const std::string& name, const std::string& gifPath,
                                           VRC::RenderEngine* engine);
    // Files pattern % "000", "001" ... ("00"/"0" in front of the number);
    // the pattern must hold exactly one "%s" and no other conversion.
    static Entity2D* createSequenceSpriteEntity(Scene2D* scene, const std::string& name,
                                                const std::string& pathPattern, int count);
    // A sprite of the image drawn with "curve_background_program": its
    // positions are clip space, so the camera does not move it.
    static Entity2D* createFixedBgEntity(Scene2D* scene, const std::string& name, const std::string& imagePath);
    // True when `pattern` holds exactly one "%s" and no conversion but "%%".
    static bool isSequencePattern(const std::string& pattern);

    static inline VRC::RenderEngine* m_renderEngine = nullptr;
};

}  // namespace CurveEngine
