// Ribbon trails, strands and brush strokes drawn on real GL, compared with a CPU rasteriser of the
// strip their chain generated.
#include "second_engine/Foundation3DModule/Component/Brush.h"
#include "second_engine/Foundation3DModule/Component/RibbonTrail.h"
#include "second_engine/Foundation3DModule/Component/Strand.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

using namespace QuorEngine;
using se3d_test::coverageErrors;
using se3d_test::litPixels;
using se3d_test::P2;
using se3d_test::rasterise;

namespace {

const char* kVertexColourVertex =
    "attribute vec3 attPosition;\n"
    "attribute vec4 attColor;\n"
    "uniform mat4 uMvp;\n"
    "varying vec4 vColor;\n"
    "void main() { vColor = attColor; gl_Position = uMvp * vec4(attPosition, 1.0); }\n";
// The colour comes through the vertex (white, fading only in alpha), so a
// wrong colour offset in the interleaved layout would darken the strip.
const char* kVertexColourFragment =
    "precision mediump float;\n"
    "uniform vec4 uColor;\n"
    "varying vec4 vColor;\n"
    "void main() { gl_FragColor = vec4(uColor.rgb * vColor.rgb, 1.0); }\n";

// The non-degenerate triangles of indexed 3D vertices, projected on z.
template <class Vertex>
std::vector<std::array<P2, 3>> triangles(const std::vector<Vertex>& vertices, const uint16_t* indices, size_t count) {
    std::vector<std::array<P2, 3>> out;
    for (size_t i = 0; i + 2 < count; i += 3) {
        const VRC::Vec3 a = vertices[indices[i]].position, b = vertices[indices[i + 1]].position,
                        c = vertices[indices[i + 2]].position;
        const float area = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        if (std::fabs(area) < 1e-9f) continue;
        out.push_back({P2{a.x, a.y}, P2{b.x, b.y}, P2{c.x, c.y}});
    }
    return out;
}

class GlRibbonTrail : public se3d_test::GlComponentTest {};

TEST_F(GlRibbonTrail, AnEntityMovedAlongXDrawsTheStripItsChainGenerated) {
    addScene(0, {"RibbonTrailSystem"});
    Entity* e = m_scene->createEntity();
    e->getTransform().setPosition(VRC::Vec3(-0.8f, -0.2f, 0));
    auto* ribbon = e->addComponent<RibbonTrail>();
    ASSERT_TRUE(ribbon);
    ASSERT_TRUE(ribbon->setRibbonTrailLength(1.0f));
    ASSERT_TRUE(ribbon->setRibbonTrailSegments(10));
    ribbon->setRibbonTrailWidth(0.3f);
    auto p = program("se3d_trail", kVertexColourVertex, kVertexColourFragment);
    ASSERT_TRUE(p);
    ribbon->setMaterial(material({pass(p.get())}).get());

    std::vector<unsigned char> image;
    for (int i = 0; i < 10; ++i) {
        e->getTransform().setPosition(VRC::Vec3(-0.8f + 0.12f * static_cast<float>(i + 1), -0.2f, 0));
        image = frame();
    }
    const Trail& trail = ribbon->getTrail();
    const auto expected = rasterise(triangles(trail.getVertices(), trail.getIndices().data(), trail.getIndices().size()));
    int expectedLit = 0;
    for (bool b : expected) expectedLit += b;
    EXPECT_GT(expectedLit, 150);
    EXPECT_GT(litPixels(image), 150);
    EXPECT_EQ(coverageErrors(image, expected), 0);
}


class GlStrand : public se3d_test::GlComponentTest {};

TEST_F(GlStrand, AThreeTransformStrandDrawsItsSampledStrip) {
    addScene(0, {"StrandSystem"});
    Entity* root = m_scene->createEntity();
    Entity* middle = m_scene->createEntity();
    Entity* tip = m_scene->createEntity();
    root->getTransform().setPosition(VRC::Vec3(-0.6f, -0.6f, 0));
    middle->getTransform().setPosition(VRC::Vec3(0.5f, 0.7f, 0));
    tip->getTransform().setPosition(VRC::Vec3(0.6f, 0.2f, 0));
    root->getTransform().addTransform(&middle->getTransform());
    middle->getTransform().addTransform(&tip->getTransform());
    auto* strand = root->addComponent<Strand>();
    ASSERT_TRUE(strand);
    strand->setWidth(0.25f);
    ASSERT_TRUE(strand->getRenderer()->setSamplingFactor(4.0f));
    auto p = program("se3d_strand", se3d_test::kMvpVertex, se3d_test::kColorFragment);
    ASSERT_TRUE(p);
    giveMaterial(root, {pass(p.get())});
    const auto image = frame();
    StrandRenderer* r = strand->getRenderer();
    ASSERT_EQ(r->vertexCount(), 24u);
    std::vector<StrandRenderer::StrandVertex> vertices(r->vertices(), r->vertices() + r->vertexCount());
    std::vector<uint16_t> strip;
    for (uint16_t i = 0; i + 2 < vertices.size(); ++i) strip.insert(strip.end(), {i, uint16_t(i + 1), uint16_t(i + 2)});
    const auto expected = rasterise(triangles(vertices, strip.data(), strip.size()));
    EXPECT_GT(litPixels(image), 200);
    EXPECT_EQ(coverageErrors(image, expected), 0);
}

class GlBrushStroke : public se3d_test::GlComponentTest {
protected:
    // Moves a pen entity along a line and compares the image with the
    // stroke's own triangles.
    void drawStroke(Brush::MeshType type) {
        addScene(0, {"Brush3DSystem"});
        Entity* pen = m_scene->createEntity();
        pen->getTransform().setPosition(VRC::Vec3(-0.7f, -0.3f, 0));
        auto* brush = pen->addComponent<Brush3D>();
        ASSERT_TRUE(brush && brush->createBrushWithType(type));
        brush->setBrush3DRadius(0.2f);
        brush->setColor(VRC::Vec4(1, 1, 1, 1));
        auto p = program("se3d_stroke", kVertexColourVertex, kVertexColourFragment);
        ASSERT_TRUE(p);
        brush->setMaterial(material({pass(p.get())}).get());
        brush->begin();
        std::vector<unsigned char> image;
        for (int i = 1; i <= 12; ++i) {
            pen->getTransform().setPosition(VRC::Vec3(-0.7f + 0.1f * float(i), -0.3f + 0.05f * float(i), 0));
            image = frame();
        }
        GrowingChain* chain = brush->getBrush()->getChain();
        ASSERT_GE(chain->getElementsCount(), 10u);
        const auto expected = rasterise(triangles(chain->getVertices(), chain->getIndices().data(),
                                                  chain->getIndices().size()));
        EXPECT_GT(litPixels(image), 200);
        EXPECT_EQ(coverageErrors(image, expected), 0);
    }
};

TEST_F(GlBrushStroke, ABillboardStrokeAlongALineDrawsItsBand) { drawStroke(Brush::BILLBOARD); }

TEST_F(GlBrushStroke, ARibbonStrokeAlongALineDrawsItsBand) { drawStroke(Brush::RIBBON); }

}  // namespace
