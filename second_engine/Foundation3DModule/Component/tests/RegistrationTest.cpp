// The 3D component classes are created by name from the engine's registry,
// with the class and family names systems recognise them by.
#include <gtest/gtest.h>

#include "second_engine/Component.h"
#include "second_engine/QuorRegistry.h"

using namespace QuorEngine;

namespace {

TEST(ComponentRegistration, EveryClassIsCreatedByNameWithItsFamily) {
    struct Entry {
        const char* name;
        const char* base;
    };
    const Entry entries[] = {
        {"Mesh", "RenderableComponent"},      {"MeshSystem", "RenderSystem"},
        {"Morpher", "Component"},             {"MeshMorpherSystem", "RenderSystem"},
        {"Skeleton", "Component"},            {"DirectionalLight", "Light"},
        {"PointLight", "Light"},              {"SpotLight", "Light"},
        {"LightSystem", "RenderSystem"},      {"ColorBackground", "Background"},
        {"TextureBackground", "Background"},  {"SkyboxBackground", "Background"},
        {"BackgroundSystem", "RenderSystem"}, {"Billboard", "BehaviorComponent"},
        {"RibbonTrail", "Component"},         {"RibbonTrailSystem", "RenderSystem"},
        {"Strand", "Component"},              {"StrandSystem", "RenderSystem"},
        {"Brush3D", "RenderableComponent"},   {"Brush3DSystem", "RenderSystem"},
        {"ProceduralMesh", "Component"},      {"ProceduralMeshSystem", "RenderSystem"},
        {"Text3DDescriptor", "Component"},    {"Text3DProperty", "Component"},
        {"Text3DParagraph", "Component"},     {"Text3DSystem", "System"},
    };
    for (const Entry& e : entries) {
        SCOPED_TRACE(e.name);
        VRC::SharePtr<QuorClass> object(QuorRegistry::create(e.name));
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->getClassType(), VRC::Name(e.name));
        EXPECT_EQ(object->getBaseClassType(), VRC::Name(e.base));
        QuorRegistry::destroy(object.get());
    }
    // Abstract families are not creatable.
    EXPECT_EQ(QuorRegistry::create("Light"), nullptr);
    EXPECT_EQ(QuorRegistry::create("Background"), nullptr);
}

}  // namespace
