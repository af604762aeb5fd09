#include "second_engine/text3d/Text3DSystem.h"

#include <cmath>
#include <vector>

#include "render_core/framework/fttext/FTFont.h"
#include "render_core/framework/geometry/TessPackage.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Scene.h"
#include "second_engine/Transform.h"
#include "second_engine/text3d/CharacterDecoder.h"
#include "second_engine/text3d/Text3DComponents.h"

namespace QuorEngine {

Text3DMeshGenerator::Text3DMeshGenerator()
    : m_tessellator(std::make_unique<VRC::tess::TessPackage>()), m_font(std::make_unique<VRC::FTFont>()) {}

Text3DMeshGenerator::~Text3DMeshGenerator() = default;

Text3DGeometry* Text3DMeshGenerator::generateText3DMesh(const uint32_t& code, const Text3DDescriptor& descriptor) {
    const Text3DDescriptor::Param& p = descriptor.m_param;
    const float scaled = p.m_fontSize * 1024.0f;
    if (!(scaled >= 1.0f) || !std::isfinite(scaled) || scaled > 1e9f) return nullptr;
    const int size = static_cast<int>(scaled);
    ++m_generations;
    std::vector<std::vector<VRC::Vec2>> contours;
    VRC::BoundingBox box;
    float advance = 0.0f;
    int orientation = 0;
    int fontIndex = 0;
    const unsigned glyph = code;
    if (p.m_multiFontPaths.empty()) {
        if (!m_font->hasFace() || m_font->getFontFilePath() != p.m_fontFilePath || m_font->getFaceIndex() != 0) {
            if (!m_font->setFontFilePath(p.m_fontFilePath, 0)) return nullptr;
        }
        m_font->setFontSize(size);
        if (!m_font->generateOutline(glyph, size, p.m_bezierStep, 1.0f / 1024.0f, contours, box, advance, orientation))
            return nullptr;
    } else {
        std::vector<int> indices(p.m_multiFontPaths.size(), 0);
        for (size_t i = 0; i < indices.size() && i < p.m_multiFontIndices.size(); ++i)
            indices[i] = p.m_multiFontIndices[i];
        for (size_t i = 0; i < indices.size(); ++i) m_font->addFont(p.m_multiFontPaths[i], indices[i]);
        fontIndex = m_font->generateOutlineMultiFont(glyph, size, p.m_bezierStep, 1.0f / 1024.0f, p.m_multiFontPaths,
                                                     indices, contours, box, advance, orientation);
        if (fontIndex == -1) return nullptr;
    }
    auto geometry = std::make_unique<Text3DGeometry>();
    geometry->m_advance = advance;
    geometry->m_fontIndex = fontIndex;
    if (contours.empty()) {
        geometry->m_boundingBox = box;
        return geometry.release();
    }
    VRC::SharePtr<VRC::RenderObject> object(new VRC::RenderObject());
    if (p.m_uvType == 0 || p.m_uvType == 1) {
        VRC::Vec3 offset;
        if (!m_tessellator->triangulation(contours, box, p.m_thickness, p.m_supportNormal, p.m_supportTangent,
                                          static_cast<VRC::tess::TessPackage::UVType>(p.m_uvType), orientation,
                                          object.get(), &offset))
            return nullptr;
        geometry->m_offset = offset;
    }
    geometry->m_renderObject = object;
    geometry->m_boundingBox = box;
    return geometry.release();
}

void Text3DLayoutManager::layoutTextEntities(Entity* text, const Text3DDescriptor& descriptor) {
    if (!text) return;
    const auto& children = text->getTransform().getChildren();
    if (children.empty()) return;
    const float gap = descriptor.m_param.m_charSpacing;
    auto advanceOf = [](Transform* child) {
        Entity* e = child->getEntity();
        auto* property = e ? e->getComponent<Text3DProperty>() : nullptr;
        return property ? property->getParam().m_advance : 0.0f;
    };
    float width = gap * static_cast<float>(children.size() - 1);
    for (Transform* child : children) width += advanceOf(child);
    float x = -width / 2.0f;
    for (Transform* child : children) {
        Entity* e = child->getEntity();
        auto* property = e ? e->getComponent<Text3DProperty>() : nullptr;
        const VRC::Vec3 offset = property ? property->getParam().m_offset : VRC::Vec3();
        child->setPosition(VRC::Vec3(x + offset.x, offset.y, offset.z));
        x += gap + advanceOf(child);
    }
}

Text3DSystem::Text3DSystem()
    : m_layoutManager(std::make_unique<Text3DLayoutManager>()),
      m_meshGenerator(std::make_unique<Text3DMeshGenerator>()),
      m_meshCache(std::make_unique<Text3DMeshCache>(Text3DMeshCache::DEFAULT_CAPACITY)) {}

Text3DSystem::~Text3DSystem() = default;

void Text3DSystem::buildGlyphs(Entity* textEntity, const char* text, const Text3DDescriptor& descriptor,
                               const Remembered* remembered) {
    std::vector<uint32_t> codes;
    CharacterDecoder::decode(text, codes);
    // Without a material on the descriptor's entity the glyphs are built
    // without one (nothing draws) rather than reading a missing component.
    MaterialComponent* material =
        descriptor.getEntity() ? descriptor.getEntity()->getComponent<MaterialComponent>() : nullptr;
    const std::string section = descriptor.fontListKey();
    for (uint32_t c : codes) {
        const std::string key = Text3DMeshCache::getCacheKey(c, descriptor);
        const Text3DGeometry* geometry = nullptr;
        std::unique_ptr<Text3DGeometry> uncached;
        if (remembered) {
            auto it = remembered->find(key);
            if (it != remembered->end()) geometry = &it->second;
        }
        if (!geometry) geometry = m_meshCache->getText3DMesh(section, key);
        if (!geometry) {
            uncached.reset(m_meshGenerator->generateText3DMesh(c, descriptor));
            if (!uncached) continue;
            if (uncached->m_renderObject && m_meshCache->cacheText3DMesh(section, key, uncached.get()))
                geometry = uncached.release();
            else
                geometry = uncached.get();  // a blank: released after use
        }
        Entity* child = m_scene->createEntity(CharacterDecoder::encode(c));
        if (geometry->m_renderObject) {
            auto* mesh = child->addComponent<Mesh>();
            if (mesh) {
                mesh->setRenderObject(geometry->m_renderObject.get());
                mesh->setOriginBoundingBox(geometry->m_boundingBox);
            }
        }
        Text3DProperty::Param param;
        param.m_advance = geometry->m_advance;
        param.m_fontIndex = geometry->m_fontIndex;
        param.m_offset = geometry->m_offset;
        param.m_cacheKey = key;
        if (geometry->m_renderObject)
            param.m_localResponseBox = VRC::BoundingBox(
                geometry->m_boundingBox.getMin(),
                VRC::Vec3(geometry->m_advance - geometry->m_offset.x, geometry->m_boundingBox.getMax().y,
                          geometry->m_boundingBox.getMax().z));
        else
            param.m_localResponseBox = VRC::BoundingBox(
                VRC::Vec3(0, 0, 0), VRC::Vec3(geometry->m_advance, geometry->m_advance, descriptor.m_param.m_thickness));
        if (auto* property = child->addComponent<Text3DProperty>()) property->setParam(param);
        if (material) child->cloneComponentOf(material);
        textEntity->getTransform().addTransform(&child->getTransform());
    }
}

Entity* Text3DSystem::createText3DEntities(const char* text, const Text3DDescriptor& descriptor) {
    if (!m_scene) return nullptr;
    Entity* textEntity = m_scene->createEntity(text ? text : "");
    textEntity->cloneComponentOf(const_cast<Text3DDescriptor*>(&descriptor));
    buildGlyphs(textEntity, text, descriptor, nullptr);
    m_layoutManager->layoutTextEntities(textEntity, descriptor);
    if (auto* paragraph = textEntity->addComponent<Text3DParagraph>()) paragraph->updateContent();
    return textEntity;
}

void Text3DSystem::updateText3DEntities(Entity* textEntity, const char* text, const Text3DDescriptor& descriptor) {
    if (!textEntity || !m_scene) return;
    // The old glyphs are reused only when they come from the same fonts.
    auto* copy = textEntity->getComponent<Text3DDescriptor>();
    const bool sameFonts = copy && copy->fontListKey() == descriptor.fontListKey();
    Remembered remembered;
    const std::vector<Transform*> children = textEntity->getTransform().getChildren();
    for (Transform* child : children) {
        Entity* e = child->getEntity();
        if (!e) continue;
        auto* mesh = e->getComponent<Mesh>();
        auto* property = e->getComponent<Text3DProperty>();
        if (mesh && property && sameFonts && !remembered.count(property->getParam().m_cacheKey)) {
            Text3DGeometry g;
            g.m_renderObject = mesh->getRenderObject();
            g.m_boundingBox = mesh->getOriginBoundingBox();
            g.m_advance = property->getParam().m_advance;
            g.m_fontIndex = property->getParam().m_fontIndex;
            g.m_offset = property->getParam().m_offset;
            remembered.emplace(property->getParam().m_cacheKey, g);
        }
        textEntity->getTransform().removeTransform(child);
        m_scene->removeEntity(e);
    }
    if (!text) return;
    buildGlyphs(textEntity, text, descriptor, &remembered);
    m_layoutManager->layoutTextEntities(textEntity, descriptor);
    auto* paragraph = textEntity->getComponent<Text3DParagraph>();
    if (!paragraph) paragraph = textEntity->addComponent<Text3DParagraph>();
    if (paragraph) paragraph->updateContent();
    textEntity->setName(text);
}

}  // namespace QuorEngine
