// Magnifiers: sizes of the quad and the bounding box, the local matrix that
// ignores the entity's own rotation, and real draws over a checker background
// against a CPU evaluation of the same fragment steps.
#include <gtest/gtest.h>

#include <cmath>

#include "curve_engine/src/foundation2D/CurveRegistry.h"
#include "curve_engine/src/foundation2D/Entity2D.h"
#include "curve_engine/src/foundation2D/component/BoundingBox2D.h"
#include "curve_engine/src/foundation2D/component/Magnifier2D.h"
#include "curve_engine/src/foundation2D/component/Sprite.h"
#include "curve_engine/tests/GlCurveTestFixture.h"
#include "render_core/core/Material.h"
#include "render_core/core/Program.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/TextureState.h"
#include "render_core/framework/geometry/MeshRectangle.h"
#include "render_core/framework/geometry/Rectangle.h"

using namespace CurveEngine;

namespace {

VRC::Rectangle* quadOf(Magnifier2D* m) { return static_cast<VRC::Rectangle*>(m->getSprite()->getMesh()->getGeometry()); }

void expectBox(const VRC::Box2D& box, float half) {
    EXPECT_FLOAT_EQ(box.m_min.x, -half);
    EXPECT_FLOAT_EQ(box.m_min.y, -half);
    EXPECT_FLOAT_EQ(box.m_max.x, half);
    EXPECT_FLOAT_EQ(box.m_max.y, half);
}

TEST(Magnifier, AttachingSizesTheQuadAndTheBoxAndParamsResizeOnlyWhenTheyDiffer) {
    VRC::SharePtr<Scene2D> scene = Scene2D::create({"SpriteSystem", "RenderSystem2D"});
    Entity2D* e = scene->createEntity("mag");
    auto* m = e->addComponent<Magnifier2D>();
    ASSERT_TRUE(m);
    EXPECT_EQ(m->getClassType(), VRC::Name("Magnifier2D"));
    EXPECT_EQ(m->getBaseClassType(), VRC::Name("SpriteRenderer"));
    EXPECT_FLOAT_EQ(quadOf(m)->getWidth(), 314.0f);
    EXPECT_FLOAT_EQ(quadOf(m)->getHeight(), 314.0f);
    BoundingBox2D* box = e->getComponent<BoundingBox2D>();
    ASSERT_TRUE(box);
    expectBox(box->getOriginalBox2D(), 157.0f);

    MagnifierParams p = m->getParams();
    p.extendValue = 10.0f;
    m->setParams(p);
    expectBox(box->getOriginalBox2D(), 167.0f);

    // Equal params do not resize: a size changed behind the component's back stays.
    quadOf(m)->setWidth(5.0f);
    m->setParams(p);
    EXPECT_FLOAT_EQ(quadOf(m)->getWidth(), 5.0f);
    p.size = VRC::Vec2(100.0f, 50.0f);
    p.borderWidth = 4;
    m->setParams(p);
    EXPECT_FLOAT_EQ(quadOf(m)->getWidth(), 108.0f);
    EXPECT_FLOAT_EQ(quadOf(m)->getHeight(), 58.0f);

    // A transform change resizes while attached, not after detaching.
    quadOf(m)->setWidth(5.0f);
    e->getTransform()->setPosition(VRC::Vec2(3.0f, 4.0f));
    EXPECT_FLOAT_EQ(quadOf(m)->getWidth(), 108.0f);
    VRC::SharePtr<Magnifier2D> keep(m);
    e->removeComponent(Magnifier2D::classTypeStatic());
    quadOf(m)->setWidth(5.0f);
    e->getTransform()->setPosition(VRC::Vec2(6.0f, 4.0f));
    EXPECT_FLOAT_EQ(quadOf(m)->getWidth(), 5.0f);
}

TEST(Magnifier, LocalMatrixKeepsPositionAndScaleButNotRotation) {
    VRC::SharePtr<Scene2D> scene = Scene2D::create({"SpriteSystem", "RenderSystem2D"});
    Entity2D* e = scene->createEntity("mag");
    auto* m = e->addComponent<Magnifier2D>();
    e->getTransform()->setPosition(VRC::Vec2(10.0f, -5.0f));
    e->getTransform()->setScale(VRC::Vec2(2.0f, 3.0f));
    e->getTransform()->setRotation(45.0f);
    const VRC::Mat4 expected =
        VRC::Mat4::transform(VRC::Vec3(10.0f, -5.0f, 0.0f), VRC::Vec3(2.0f, 3.0f, 1.0f), VRC::Quat::IDENTITY);
    EXPECT_EQ(m->getMagnifierLocalMatrix(), expected);
}

// ------------------------------------------------------------ drawing

struct Colour {
    double r, g, b, a;
};
Colour operator*(Colour c, double k) { return {c.r * k, c.g * k, c.b * k, c.a * k}; }
Colour operator+(Colour x, Colour y) { return {x.r + y.r, x.g + y.g, x.b + y.b, x.a + y.a}; }

double smoothstep(double e0, double e1, double x) {
    const double t = std::clamp((x - e0) / (e1 - e0), 0.0, 1.0);
    return t * t * (3.0 - 2.0 * t);
}

// A checker of 8-texel cells, red / blue, rows top first.
constexpr int kBgW = 96, kBgH = 64;
std::vector<unsigned char> checker() {
    std::vector<unsigned char> px;
    for (int y = 0; y < kBgH; ++y)
        for (int x = 0; x < kBgW; ++x) {
            const bool odd = ((x / 8) + (y / 8)) % 2;
            for (int v : {odd ? 255 : 0, 0, odd ? 0 : 255, 255}) px.push_back(static_cast<unsigned char>(v));
        }
    return px;
}

// Bilinear, clamped to the edge, as GL samples it (row 0 is the first uploaded row).
Colour sample(const std::vector<unsigned char>& px, double u, double v) {
    const double x = u * kBgW - 0.5, y = v * kBgH - 0.5;
    const int x0 = static_cast<int>(std::floor(x)), y0 = static_cast<int>(std::floor(y));
    const double fx = x - x0, fy = y - y0;
    auto at = [&](int xi, int yi) {
        xi = std::clamp(xi, 0, kBgW - 1);
        yi = std::clamp(yi, 0, kBgH - 1);
        const unsigned char* p = &px[(static_cast<size_t>(yi) * kBgW + xi) * 4];
        return Colour{p[0] / 255.0, p[1] / 255.0, p[2] / 255.0, p[3] / 255.0};
    };
    return at(x0, y0) * ((1 - fx) * (1 - fy)) + at(x0 + 1, y0) * (fx * (1 - fy)) + at(x0, y0 + 1) * ((1 - fx) * fy) +
           at(x0 + 1, y0 + 1) * (fx * fy);
}

class GlMagnifier : public curve_test::GlCurveFixture {
protected:
    // The CPU picture of a magnifier at (px, py) with scale 1 over a black
    // clear; `ambiguous` marks pixels on a discontinuity (the discard edge
    // without ring, the border of the background) where float rounding decides.
    std::vector<unsigned char> reference(const MagnifierParams& p, double px, double py,
                                         const std::vector<unsigned char>& bg, std::vector<bool>& ambiguous) {
        std::vector<unsigned char> out;
        ambiguous.assign(static_cast<size_t>(m_w) * m_h, false);
        const double W = p.size.x + 2.0 * p.borderWidth, H = p.size.y + 2.0 * p.borderWidth;
        const double Rx = kBgW, Ry = kBgH, bw = p.borderWidth;
        const double cx = (px + Rx / 2) / Rx, cy = (py + Ry / 2) / Ry;
        const Colour ring{p.borderColor.x * p.borderColor.w, p.borderColor.y * p.borderColor.w,
                          p.borderColor.z * p.borderColor.w, p.borderColor.w};
        const Colour outside{p.outsideColor.x, p.outsideColor.y, p.outsideColor.z, p.outsideColor.w};
        for (int y = 0; y < m_h; ++y)
            for (int x = 0; x < m_w; ++x) {
                Colour dst{0, 0, 0, 1};
                const double wx = x + 0.5 - m_w / 2.0, wy = y + 0.5 - m_h / 2.0;
                const double u = (wx - px) / W + 0.5, v = (wy - py) / H + 0.5;
                bool drawn = u >= 0 && u <= 1 && v >= 0 && v <= 1;
                Colour src{0, 0, 0, 0};
                if (drawn) {
                    const double bx = cx - W / 2 / Rx + u * W / Rx, by = cy - H / 2 / Ry + v * H / Ry;
                    const double dx = bx - cx, dy = (by - cy) * (Ry / Rx);
                    const double dis = dx * dx + dy * dy;
                    const double outer = (W / 2) / Rx, inner = ((W - 2 * bw) / 2) / Rx;
                    if (std::fabs(std::sqrt(dis) - outer) < 1e-4) ambiguous[static_cast<size_t>(y) * m_w + x] = true;
                    if (dis > outer * outer) {
                        drawn = false;
                    } else {
                        const double delta = std::sqrt(dis) - inner, ringW = bw / Rx, aa = 3 / Rx;
                        Colour c1{0, 0, 0, 0};
                        bool done = false;
                        if (bw >= 3 && delta > 0 && delta <= ringW) {
                            if (delta >= ringW - aa) {
                                src = ring * (1 - smoothstep(ringW - aa, ringW, delta));
                                done = true;
                            } else if (delta >= aa) {
                                src = ring;
                                done = true;
                            } else {
                                c1 = ring * smoothstep(0, aa, delta);
                            }
                        }
                        if (!done) {
                            double qx = cx + (bx - cx) / p.zoomScale, qy = cy + (by - cy) / p.zoomScale;
                            qy = 1 - qy;
                            for (double q : {qx, qy})
                                if (std::fabs(q) < 1e-4 || std::fabs(q - 1) < 1e-4)
                                    ambiguous[static_cast<size_t>(y) * m_w + x] = true;
                            const Colour c2 = (qx < 0 || qx > 1 || qy < 0 || qy > 1) ? outside : sample(bg, qx, qy);
                            src = delta <= 0 ? c2 : c1 + c2 * (1 - smoothstep(0, aa, delta));
                        }
                    }
                }
                if (drawn) dst = src + dst * (1 - src.a);
                for (double c : {dst.r, dst.g, dst.b, dst.a})
                    out.push_back(static_cast<unsigned char>(std::lround(std::clamp(c, 0.0, 1.0) * 255)));
            }
        return out;
    }

    void expectClose(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& expected,
                     const std::vector<bool>& ambiguous, const char* name) {
        long bad = 0, checked = 0;
        int worst = 0;
        for (size_t i = 0; i < ambiguous.size(); ++i) {
            if (ambiguous[i]) continue;
            ++checked;
            int diff = 0;
            for (int k = 0; k < 4; ++k) diff = std::max(diff, std::abs(actual[i * 4 + k] - expected[i * 4 + k]));
            if (diff > 3) ++bad;
            worst = std::max(worst, diff);
        }
        EXPECT_EQ(bad, 0) << name << ": worst difference " << worst << " of " << checked << " pixels checked";
        EXPECT_GT(checked, static_cast<long>(ambiguous.size() * 9 / 10)) << name;
    }

    Magnifier2D* magnifier(float x, float y, const MagnifierParams& p, VRC::Texture* bg) {
        Entity2D* e = m_scene->createEntity("mag");
        auto* m = e->addComponent<Magnifier2D>();
        e->getTransform()->setPosition(VRC::Vec2(x, y));
        m->setParams(p);
        m->setBgTexture(bg);
        return m;
    }
};

TEST_F(GlMagnifier, DrawsTheFragmentStepsOverACheckerBackground) {
    const std::vector<unsigned char> bg = checker();
    struct Case {
        const char* name;
        float x, y;
        int borderWidth;
        float zoom;
        VRC::Vec2 size;
    };
    // The ring with its two edges; the top-left corner of the background with
    // zoom 2, where samples leave it; a width-2 border, which draws no ring.
    const Case cases[] = {
        {"ring", 4.0f, -3.0f, 7, 1.5f, VRC::Vec2(40.0f, 40.0f)},
        {"corner", -48.0f, -32.0f, 7, 2.0f, VRC::Vec2(44.0f, 44.0f)},
        {"thin", 0.0f, 0.0f, 2, 1.5f, VRC::Vec2(50.0f, 50.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeScene(kBgW, kBgH);
        VRC::SharePtr<VRC::Texture> background = texture(kBgW, kBgH, bg.data());
        MagnifierParams p;
        p.borderColor = VRC::Vec4(1.0f, 1.0f, 0.0f, 0.5f);
        p.outsideColor = VRC::Vec4(0.0f, 1.0f, 0.0f, 1.0f);
        p.borderWidth = c.borderWidth;
        p.zoomScale = c.zoom;
        p.size = c.size;
        magnifier(c.x, c.y, p, background.get());
        std::vector<bool> ambiguous;
        const auto expected = reference(p, c.x, c.y, bg, ambiguous);
        expectClose(frame(), expected, ambiguous, c.name);
    }
}

TEST_F(GlMagnifier, WithoutBackgroundDrawsAWhiteDiscAndSwitchesProgramOnlyOnANewTexture) {
    makeScene(64, 64);
    MagnifierParams p;
    p.size = VRC::Vec2(30.0f, 30.0f);
    p.borderWidth = 1;  // quad of 32 x 32
    Magnifier2D* m = magnifier(0.0f, 0.0f, p, nullptr);
    const auto image = frame();
    EXPECT_EQ(pixel(image, 0, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(image, 14, 0), (std::vector<int>{255, 255, 255, 255}));
    EXPECT_EQ(pixel(image, 15.5f, 15.5f), (std::vector<int>{0, 0, 0, 255}));  // quad corner, outside the disc
    VRC::RenderState* state = m->getDefaultSpriteMaterial()->getTechnique(0)->getRenderState(0);
    EXPECT_EQ(state->m_program.get(), m_engine->getProgramManager()->getProgram("maganifier_pure").get());
    EXPECT_FALSE(state->getShaderUniform("bgResolution"));

    VRC::SharePtr<VRC::Texture> a = solid(8, 8, curve_test::Rgba{1, 0, 0, 1});
    VRC::SharePtr<VRC::Texture> b = solid(8, 8, curve_test::Rgba{0, 0, 1, 1});
    m->setBgTexture(a.get());
    frame();
    EXPECT_EQ(state->m_program.get(), m_engine->getProgramManager()->getProgram("maganifier_diffuse").get());
    ASSERT_TRUE(state->getTextureState("bgDiffuseMap"));
    EXPECT_EQ(state->getTextureState("bgDiffuseMap")->getTexture(), a.get());
    // The same texture again binds nothing: a sampler changed behind the
    // component's back stays until a different texture arrives.
    state->getTextureState("bgDiffuseMap")->setTexture(b.get());
    m->setBgTexture(a.get());
    frame();
    EXPECT_EQ(state->getTextureState("bgDiffuseMap")->getTexture(), b.get());
    m->setBgTexture(b.get());
    m->setBgTexture(a.get());
    frame();
    EXPECT_EQ(state->getTextureState("bgDiffuseMap")->getTexture(), a.get());
    // A texture of no area counts as none.
    m->setBgTexture(nullptr);
    frame();
    EXPECT_EQ(state->m_program.get(), m_engine->getProgramManager()->getProgram("maganifier_pure").get());
}

TEST_F(GlMagnifier, ParentRotationTurnsTheDiscButItsOwnRotationDoesNot) {
    makeScene(64, 64);
    MagnifierParams p;
    p.size = VRC::Vec2(30.0f, 10.0f);
    p.borderWidth = 1;  // quad of 32 x 12: the flat disc is an ellipse-free stripe test
    Magnifier2D* m = magnifier(0.0f, 0.0f, p, nullptr);
    Entity2D* e = m->getAttachedEntity();
    e->getTransform()->setRotation(90.0f);
    auto image = frame();
    // Unrotated: wide along x.
    EXPECT_EQ(pixel(image, 0, 0)[0], 255);
    EXPECT_EQ(pixel(image, 0, 10)[0], 0);

    Entity2D* parent = m_scene->createEntity("parent");
    parent->getTransform()->addChild(e->getTransform());
    parent->getTransform()->setRotation(90.0f);
    image = frame();
    EXPECT_EQ(pixel(image, 0, 10)[0], 255);
    EXPECT_EQ(pixel(image, 10, 0)[0], 0);
}

}  // namespace
