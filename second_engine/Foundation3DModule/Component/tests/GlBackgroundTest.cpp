// Backgrounds on real GL: colour, texture (with its y flip) and a cube-map
// sky that turns with the camera but does not move with it.
#include <cmath>

#include "render_core/core/Math.h"
#include "second_engine/Foundation3DModule/Component/Background.h"
#include "second_engine/Foundation3DModule/Component/tests/GlComponentFixture.h"

using namespace QuorEngine;
using se3d_test::pixel;

namespace {

struct Rgb {
    int r, g, b;
};

// Within `tolerance` levels (linear filtering of a 2 x 2 texture blends a little at quadrant centres).
void expectPixel(const std::vector<unsigned char>& image, int x, int y, Rgb c, int tolerance = 1) {
    const unsigned char* p = pixel(image, 64, x, y);
    EXPECT_NEAR(p[0], c.r, tolerance) << x << "," << y;
    EXPECT_NEAR(p[1], c.g, tolerance) << x << "," << y;
    EXPECT_NEAR(p[2], c.b, tolerance) << x << "," << y;
}

using GlBackground = se3d_test::GlComponentTest;

TEST_F(GlBackground, ColourFillsTheTargetAndAChangeUpdatesTheSameMaterial) {
    addScene();
    auto* background = m_scene->createEntity()->addComponent<ColorBackground>();
    background->setColor(VRC::Color(0.2f, 0.4f, 0.6f, 1.0f));
    auto image = frame();
    for (int y = 0; y < 64; y += 9)
        for (int x = 0; x < 64; x += 7) expectPixel(image, x, y, {51, 102, 153});
    VRC::Material* material = background->getMaterial();
    ASSERT_NE(material, nullptr);
    background->setColor(VRC::Color(1.0f, 0.0f, 0.0f, 1.0f));
    image = frame();
    EXPECT_EQ(background->getMaterial(), material) << "no second material";
    expectPixel(image, 0, 0, {255, 0, 0});
    expectPixel(image, 63, 63, {255, 0, 0});
}

TEST_F(GlBackground, ABackgroundOnAnotherLayerIsNotDrawn) {
    addScene();
    m_scene->createEntity()->addComponent<ColorBackground>()->setColor(VRC::Color(0.0f, 1.0f, 0.0f, 1.0f));
    Entity* other = m_scene->createEntity();
    other->m_layer = 1;
    other->addComponent<ColorBackground>()->setColor(VRC::Color(1.0f, 0.0f, 0.0f, 1.0f));
    const auto image = frame();
    expectPixel(image, 32, 32, {0, 255, 0});
    expectPixel(image, 3, 60, {0, 255, 0});
}

TEST_F(GlBackground, TextureShowsItsTexelsAndFlipsAlongY) {
    addScene();
    // Rows bottom up: red, green / blue, white.
    const unsigned char texels[] = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    VRC::SharePtr<VRC::Texture> texture(m_engine->getTextureManager()->createTexture(
        "", VRC::TT_2D, 2, 2, 0, VRC::PF_RGBA8, texels, false));
    auto* background = m_scene->createEntity()->addComponent<TextureBackground>();
    background->setTexture(texture.get());
    auto image = frame();
    expectPixel(image, 16, 16, {255, 0, 0}, 10);
    expectPixel(image, 48, 16, {0, 255, 0}, 10);
    expectPixel(image, 16, 48, {0, 0, 255}, 10);
    expectPixel(image, 48, 48, {255, 255, 255}, 10);
    background->setYAxisFlip(true);
    image = frame();
    expectPixel(image, 16, 16, {0, 0, 255}, 10);
    expectPixel(image, 48, 48, {0, 255, 0}, 10);
}

TEST_F(GlBackground, SkyTurnsWithTheCameraIgnoresItsPositionAndMirrorsWithFlipAxis) {
    addScene();
    m_camera->setCameraType(Camera::CAMERA_PERSPECTIVE);
    m_camera->setFovy(120.0f);
    // Faces +x, -x, +y, -y, +z, -z.
    const Rgb colours[6] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}, {255, 0, 255}, {0, 255, 255}};
    std::vector<std::vector<unsigned char>> faces;
    std::vector<void*> buffers;
    // Faces of 16 x 16 texels: seamless cube filtering blends neighbouring faces only near edges.
    for (const Rgb& c : colours) {
        std::vector<unsigned char> face;
        for (int i = 0; i < 16 * 16; ++i)
            face.insert(face.end(), {static_cast<unsigned char>(c.r), static_cast<unsigned char>(c.g),
                                     static_cast<unsigned char>(c.b), 255});
        faces.push_back(face);
    }
    for (auto& f : faces) buffers.push_back(f.data());
    VRC::SharePtr<VRC::Texture> cube(
        m_engine->getTextureManager()->createTextureCubeByBuffers(buffers, "se3d_cube", VRC::PF_RGBA8, 16));
    ASSERT_TRUE(cube);
    Entity* skyEntity = m_scene->createEntity();
    auto* sky = skyEntity->addComponent<SkyboxBackground>();
    sky->setCubeTexture(cube.get());
    const auto looking = frame();
    expectPixel(looking, 32, 32, colours[5]);  // looking down -z
    expectPixel(looking, 32, 62, colours[2]);  // up near the top edge
    ASSERT_NE(skyEntity->getComponent<MaterialComponent>(), nullptr);
    EXPECT_EQ(skyEntity->getComponent<MaterialComponent>()->getMaterial(), sky->getMaterial());

    m_camera->getEntity()->getTransform().setPosition(VRC::Vec3(3.0f, -2.0f, 40.0f));
    EXPECT_EQ(frame(), looking) << "moving the camera does not move the sky";

    m_camera->getEntity()->getTransform().setOrientation(VRC::Quat(VRC::Math::PI / 2, VRC::Vec3(0, 1, 0)));
    expectPixel(frame(), 32, 32, colours[1]);  // turned to -x

    m_camera->getEntity()->getTransform().setOrientation(VRC::Quat());
    sky->getPass()->getShaderUniform("u_FlipAxis")->setData(VRC::Vec3(1.0f, 0.0f, 1.0f));
    const auto mirrored = frame();
    expectPixel(mirrored, 32, 62, colours[3]);  // the top now shows -y
    expectPixel(mirrored, 32, 1, colours[2]);
}

}  // namespace
