// An extruded glyph drawn on real GL, seen front-on through an orthographic
// camera, against the CPU rasterisation of its own triangles.
#include "render_core/core/DataBuffer.h"
#include "render_core/framework/fttext/tests/FontFixtures.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"
#include "second_engine/text3d/Text3DComponents.h"
#include "second_engine/text3d/Text3DSystem.h"

using namespace QuorEngine;
using se3d_test::coverageErrors;
using se3d_test::kColorFragment;
using se3d_test::kMvpVertex;
using se3d_test::litPixels;
using se3d_test::P2;
using se3d_test::rasterise;

namespace {


class GlText3D : public se3d_test::GlComponentTest {};

TEST_F(GlText3D, AnExtrudedLetterMatchesItsTriangulatedFace) {
    for (const char* font : {calv_test_fonts::kDejaVuSans, calv_test_fonts::kFreeSansCff}) {
        SCOPED_TRACE(font);
        if (!m_scene) addScene(0, {"Text3DSystem"});
        auto* system = m_scene->getSystem<Text3DSystem>();
        ASSERT_TRUE(system);
        Entity* owner = m_scene->createEntity();
        auto* descriptor = owner->addComponent<Text3DDescriptor>();
        descriptor->m_param.m_fontFilePath = font;
        descriptor->m_param.m_fontSize = 1.5f;
        descriptor->m_param.m_thickness = 0.2f;
        auto p = program("se3d_text3d", kMvpVertex, kColorFragment);
        ASSERT_TRUE(p);
        giveMaterial(owner, {pass(p.get())});
        Entity* text = system->createText3DEntities("A", *descriptor);
        ASSERT_EQ(text->getTransform().getChildren().size(), 1u);
        Entity* glyph = text->getTransform().getChildren()[0]->getEntity();
        auto* mesh = glyph->getComponent<Mesh>();
        ASSERT_TRUE(mesh);
        const auto image = frame();

        VRC::RenderObject* object = mesh->getRenderObject();
        VRC::DataBuffer* positions = object->getAttributeBuffer("attPosition");
        ASSERT_TRUE(positions);
        const auto* xyz = static_cast<const float*>(positions->getData());
        const VRC::BufferDescription& indexDescription = object->getIndexDescription();
        ASSERT_TRUE(indexDescription.m_data);
        ASSERT_EQ(indexDescription.m_data->getElementSize(), 2u);
        const auto* indices = static_cast<const uint16_t*>(indexDescription.m_data->getData());
        const VRC::Mat4& world = glyph->getTransform().getWorldMatrix();
        std::vector<std::array<P2, 3>> triangles;
        for (unsigned i = 0; i + 2 < indexDescription.m_data->getArraySize(); i += 3) {
            std::array<P2, 3> t;
            for (int k = 0; k < 3; ++k) {
                const uint16_t v = indices[i + k];
                const VRC::Vec3 w = world * VRC::Vec3(xyz[3 * v], xyz[3 * v + 1], xyz[3 * v + 2]);
                t[k] = P2{w.x, w.y};
            }
            const float area = (t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[1].y - t[0].y) * (t[2].x - t[0].x);
            if (std::fabs(area) > 1e-9f) triangles.push_back(t);
        }
        const auto expected = rasterise(triangles);
        EXPECT_GT(litPixels(image), 150);
        EXPECT_EQ(coverageErrors(image, expected), 0);
        system->updateText3DEntities(text, nullptr, *descriptor);  // removes the glyph children
        m_scene->removeEntity(text);
        m_scene->removeEntity(owner);
    }
}

}  // namespace
