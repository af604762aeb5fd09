#include "curve_engine/src/foundation2D/component/SpriteManager.h"

#include <vector>

#include "curve_engine/src/animation/Animator2D.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/Scene2D.h"
#include "curve_engine/src/foundation2D/component/AtlasProtocol.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/src/foundation2D/component/SpritePrograms.h"
#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderEngine.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureManager.h"
#include "render_core/core/TextureState.h"
#include "render_core/framework/geometry/Curve2D.h"

namespace CurveEngine {

namespace {

VRC::RenderState* defaultState(SpriteRenderer* renderer) {
    VRC::Material* material = renderer->getDefaultSpriteMaterial();
    VRC::Technique* technique = material ? material->getTechnique(0) : nullptr;
    return technique ? technique->getRenderState(0) : nullptr;
}

VRC::Texture* loadTexture(const std::string& path) {
    VRC::RenderEngine* engine = SpriteManager::m_renderEngine;
    VRC::TextureManager* textures = engine ? engine->getTextureManager() : nullptr;
    return textures ? textures->createTexture2DByFile(path) : nullptr;
}

// A looping animation "frame" whose one property is the line value = rate × t.
void addFrameAnimation(Entity2D* entity, const char* property, VRC::Uniform* uniform, uint16_t rate,
                       double seconds) {
    AnimatorController* c = entity->addComponent<AnimatorComponent>()->getController();
    c->setFps(rate);
    Animation2D* a = c->addAnimation("frame");
    VRC::SharePtr<AnimationProperty> fresh(AnimationProperty::create(property, uniform));
    a->addProperty(fresh.get());
    a->getProperty(property)->addAnimationCurveClip(0)->setCurve(VRC::Line2D::create(VRC::Vec2(0, 0), rate));
    a->getActiveClip()->setTimeStartEnd(0.0, seconds);
    c->getAnimationState(a)->setLoop(true);
    c->playAnimation(a);
}

}  // namespace

bool SpriteManager::attachSingleFrame(Entity2D* entity, VRC::Texture* texture, VRC::RenderEngine*) {
    if (!entity) return false;
    entity->addComponent<SpriteRenderer>()->getSprite()->setTexture(texture);
    return true;
}

bool SpriteManager::attachAltas(Entity2D* entity, AtlasProtocol* protocol, VRC::RenderEngine*, int frameIndex) {
    VRC::Texture* texture = protocol ? protocol->getAtlasTexture() : nullptr;
    if (!entity || !texture) return false;
    const std::vector<VRC::Texture::Frame> frames = protocol->getUVFrames();
    for (size_t i = 0; i < frames.size(); ++i) texture->addFrame(static_cast<unsigned short>(i), frames[i]);
    auto* renderer = entity->addComponent<SpriteRenderer>();
    renderer->getSprite()->setTexture(texture);
    VRC::RenderState* state = defaultState(renderer);
    if (frameIndex < 0) {
        VRC::Uniform* uniform = state ? state->getShaderUniform("atlasFrame") : nullptr;
        const uint16_t rate = 24;
        addFrameAnimation(entity, "atlasFrame", uniform, rate, static_cast<double>(frames.size()) / rate);
    } else if (frameIndex <= 0xffff) {
        renderer->getSprite()->setAtlasFrame(static_cast<unsigned short>(frameIndex));
    }
    return true;
}

Entity2D* SpriteManager::createSprite2DEntity(Scene2D* scene, const std::string& name, const std::string& imagePath) {
    if (!scene) return nullptr;
    VRC::SharePtr<VRC::Texture> texture(loadTexture(imagePath));
    if (!texture) {
        VQE_LOGE("SpriteManager::createSprite2DEntity: cannot load %s, no entity.", imagePath.c_str());
        return nullptr;
    }
    Entity2D* e = scene->createEntity(name);
    attachSingleFrame(e, texture.get(), m_renderEngine);
    return e;
}

Entity2D* SpriteManager::createAtlasSpriteEntity(Scene2D* scene, const std::string& name,
                                                 const std::string& imagePath, AtlasProtocol* protocol,
                                                 int frameIndex) {
    if (!scene || !protocol) return nullptr;
    VRC::SharePtr<VRC::Texture> texture(loadTexture(imagePath));
    if (!texture) {
        VQE_LOGE("SpriteManager::createAtlasSpriteEntity: cannot load %s, no entity.", imagePath.c_str());
        return nullptr;
    }
    Entity2D* e = scene->createEntity(name);
    protocol->setAtlasTexture(texture.get());
    if (!attachAltas(e, protocol, m_renderEngine, frameIndex)) {
        VQE_LOGE("SpriteManager::createAtlasSpriteEntity: %s does not match its atlas, no entity.", imagePath.c_str());
        scene->removeEntity(e);
        return nullptr;
    }
    return e;
}

Entity2D* SpriteManager::createGifSpriteEntity(Scene2D* scene, const std::string& name, const std::string& gifPath,
                                               VRC::RenderEngine* engine) {
    if (!scene) return nullptr;
    Entity2D* e = scene->createEntity(name);
    e->addComponent<SpriteRenderer>()->getSprite()->setGifFile(gifPath, engine, false);
    return e;
}

Entity2D* SpriteManager::createFixedBgEntity(Scene2D* scene, const std::string& name, const std::string& imagePath) {
    if (!scene) return nullptr;
    VRC::SharePtr<VRC::Texture> texture(loadTexture(imagePath));
    if (!texture) {
        VQE_LOGE("SpriteManager::createFixedBgEntity: cannot load %s, no entity.", imagePath.c_str());
        return nullptr;
    }
    Entity2D* e = scene->createEntity(name);
    auto* renderer = e->addComponent<SpriteRenderer>();
    Sprite* sprite = renderer->getSprite();
    sprite->setTexture(texture.get());
    if (VRC::RenderState* state = defaultState(renderer)) {
        state->m_program = getSpriteProgram(m_renderEngine, SpriteProgram::BACKGROUND);
        // The renderer picks its own program on a sprite whose geometry
        // changed; the background keeps this one.
        sprite->clearGeometryChanged();
    }
    return e;
}

bool SpriteManager::isSequencePattern(const std::string& pattern) {
    int strings = 0;
    for (size_t i = 0; i < pattern.size(); ++i) {
        if (pattern[i] != '%') continue;
        if (i + 1 < pattern.size() && pattern[i + 1] == '%') {
            ++i;
        } else if (i + 1 < pattern.size() && pattern[i + 1] == 's') {
            ++strings;
            ++i;
        } else {
            return false;
        }
    }
    return strings == 1;
}

Entity2D* SpriteManager::createSequenceSpriteEntity(Scene2D* scene, const std::string& name,
                                                    const std::string& pathPattern, int count) {
    if (!scene || count <= 0) return nullptr;
    if (!isSequencePattern(pathPattern)) {
        VQE_LOGE("SpriteManager::createSequenceSpriteEntity: pattern %s needs exactly one %%s, refused.",
                 pathPattern.c_str());
        return nullptr;
    }
    std::vector<VRC::SharePtr<VRC::Texture>> textures;
    for (int i = 0; i < count; ++i) {
        const std::string number = (i <= 9 ? "00" : "0") + std::to_string(i);
        std::string path;
        for (size_t k = 0; k < pathPattern.size(); ++k) {
            if (pathPattern[k] == '%' && k + 1 < pathPattern.size()) {
                path += pathPattern[k + 1] == 's' ? number : "%";
                ++k;
            } else {
                path += pathPattern[k];
            }
        }
        textures.emplace_back(loadTexture(path));
    }
    if (!textures.front()) {
        VQE_LOGE("SpriteManager::createSequenceSpriteEntity: cannot load the first image of %s, no entity.",
                 pathPattern.c_str());
        return nullptr;
    }
    Entity2D* e = scene->createEntity(name);
    auto* renderer = e->addComponent<SpriteRenderer>();
    renderer->getSprite()->setTexture(textures);
    VRC::RenderState* state = defaultState(renderer);
    VRC::Uniform* diffuse = state ? state->getTextureState("diffuseMap") : nullptr;
    addFrameAnimation(e, "diffuseMap", diffuse, 16, static_cast<double>(count - 1) / 16.0);
    return e;
}

}  // namespace CurveEngine
