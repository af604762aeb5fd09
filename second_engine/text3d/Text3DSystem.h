#pragma once
// Extruded 3D text: one child entity per character showing that glyph's
// mesh with a copy of the text's material, laid out on one centred line.
// Glyph meshes come from the render core's font outlines and tessellator and
// are shared through a byte-bounded cache with one section per font list.
//
// Design rules: the system owns its layout manager, mesh generator and
// cache; the cache owns cached geometries, whose render objects the glyph
// meshes share.  A glyph without outline (a blank) is never cached and is
// released after use.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "second_engine/System.h"
#include "second_engine/text3d/Text3DMeshCache.h"

namespace VRC {
class FTFont;
namespace tess {
class TessPackage;
}
}  // namespace VRC

namespace QuorEngine {

class Entity;
class MaterialComponent;
class Text3DDescriptor;

class Text3DMeshGenerator {
public:
    Text3DMeshGenerator();
    ~Text3DMeshGenerator();
    // A new geometry owned by the caller, or null when no font has the glyph
    // or its outline cannot be triangulated.
    Text3DGeometry* generateText3DMesh(const uint32_t& code, const Text3DDescriptor& descriptor);
    // Glyph generations so far.
    size_t generations() const { return m_generations; }

private:
    std::unique_ptr<VRC::tess::TessPackage> m_tessellator;
    std::unique_ptr<VRC::FTFont> m_font;
    size_t m_generations = 0;
};

class Text3DLayoutManager {
public:
    // Centres the glyph children on one line along x.
    void layoutTextEntities(Entity* text, const Text3DDescriptor& descriptor);
};

class Text3DSystem : public System {
    QUOR_CLASS_NAMES("Text3DSystem", "System")

public:
    Text3DSystem();
    ~Text3DSystem() override;

    void onUpdate(unsigned int layer, double deltaTime) override {
        (void)layer;
        (void)deltaTime;
    }

    // The text entity; a null text builds it without glyphs.  Null without a scene.
    Entity* createText3DEntities(const char* text, const Text3DDescriptor& descriptor);
    void updateText3DEntities(Entity* textEntity, const char* text, const Text3DDescriptor& descriptor);

    Text3DMeshCache& getMeshCache() { return *m_meshCache; }
    Text3DMeshGenerator& getMeshGenerator() { return *m_meshGenerator; }

private:
    using Remembered = std::unordered_map<std::string, Text3DGeometry>;
    void buildGlyphs(Entity* textEntity, const char* text, const Text3DDescriptor& descriptor,
                     const Remembered* remembered);

    std::unique_ptr<Text3DLayoutManager> m_layoutManager;
    std::unique_ptr<Text3DMeshGenerator> m_meshGenerator;
    std::unique_ptr<Text3DMeshCache> m_meshCache;
};

}  // namespace QuorEngine
