// The beauty drawer on a real context: neutral settings keep the input, a
// flat grey patch through an identity lookup keeps its colour, and without a
// finder there is no colour card.

#include <cstring>
#include <string>
#include <vector>

#include "effect/algorithm/FacePick/FaceBeautyDrawerV2.h"
#include "effect/effect_framework/protocol/tests/GlChainTestSupport.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Texture.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

using chain_test::GlEngineTest;
using chain_test::pattern;

namespace {

constexpr unsigned kW = 32;
constexpr unsigned kH = 32;

// The 512x512 identity lookup: tile (x, y) holds blue (8y + x) / 63, and
// inside a tile red grows along x and green along y over 64 texels.
std::vector<unsigned char> identityLookup() {
    std::vector<unsigned char> out(512 * 512 * 4);
    for (unsigned y = 0; y < 512; ++y) {
        for (unsigned x = 0; x < 512; ++x) {
            unsigned char* p = &out[(y * 512 + x) * 4];
            const unsigned tile = (y / 64) * 8 + x / 64;
            p[0] = static_cast<unsigned char>((x % 64) * 255 / 63.0 + 0.5);
            p[1] = static_cast<unsigned char>((y % 64) * 255 / 63.0 + 0.5);
            p[2] = static_cast<unsigned char>(tile * 255 / 63.0 + 0.5);
            p[3] = 255;
        }
    }
    return out;
}

std::vector<std::string>& notes() {
    static std::vector<std::string> n;
    return n;
}

int collect(int, const char* text) {
    if (std::strstr(text, "FaceBeautyDrawerV2: Note: set no m_colorCardTexture explictyly !!!")) notes().push_back(text);
    return 0;
}

class GlFaceBeautyDrawerV2 : public GlEngineTest {
protected:
    void drawWhole(VQE::FaceBeautyDrawerV2& drawer, VRC::Texture* texture, VRC::Texture* target) {
        drawer.setVertexPos({VRC::Vec3(-1, 1, 0), VRC::Vec3(1, 1, 0), VRC::Vec3(1, -1, 0), VRC::Vec3(-1, -1, 0)});
        drawer.setVertexUV({VRC::Vec2(0, 1), VRC::Vec2(1, 1), VRC::Vec2(1, 0), VRC::Vec2(0, 0)});
        drawer.setVertexIndex({0, 1, 2, 2, 3, 0});
        drawer.setTexture(texture);
        drawer.setRenderTarget(target);
        drawer.setViewport(VRC::Viewport(0, 0, target->getWidth(), target->getHeight()));
        drawer.draw();
        m_engine->render();
    }
};

}  // namespace

TEST_F(GlFaceBeautyDrawerV2, NeutralSettingsKeepTheInputWithOpaqueAlpha) {
    std::vector<unsigned char> src = pattern(kW, kH);
    for (unsigned i = 0; i < kW * kH; ++i) src[i * 4 + 3] = static_cast<unsigned char>(i % 200);  // alpha is dropped
    auto texture = upload(src, kW, kH);
    auto target = empty(kW, kH);
    auto lookup = upload(identityLookup(), 512, 512);
    VQE::FaceBeautyDrawerV2 drawer("beauty_neutral", m_engine.get(), nullptr);
    drawer.init();
    ASSERT_NE(drawer.getProgram(), nullptr);
    EXPECT_FLOAT_EQ(drawer.getSmooth(), 0.7f);
    drawer.setColorCard(lookup.get());
    drawer.setSmooth(0);
    drawer.setBrighten(0);
    drawWhole(drawer, texture.get(), target.get());  // first configuration: both at 1.0
    drawWhole(drawer, texture.get(), target.get());
    std::vector<unsigned char> expected = src;
    for (unsigned i = 0; i < kW * kH; ++i) expected[i * 4 + 3] = 255;
    expectImage(read(target.get()), expected, kW, kH, 1, "beauty_neutral");
}

TEST_F(GlFaceBeautyDrawerV2, FlatGreyThroughAnIdentityLookupKeepsItsColour) {
    auto lookup = upload(identityLookup(), 512, 512);
    // The darkest grey sits where the weight's theta crosses zero.
    for (unsigned char grey : {static_cast<unsigned char>(2), static_cast<unsigned char>(90),
                               static_cast<unsigned char>(181)}) {
        const std::vector<unsigned char> src(kW * kH * 4, grey);
        auto texture = upload(src, kW, kH);
        auto target = empty(kW, kH);
        VQE::FaceBeautyDrawerV2 drawer("beauty_grey", m_engine.get(), nullptr);
        drawer.init();
        drawer.setColorCard(lookup.get());
        drawer.setSmooth(1);
        drawer.setBrighten(1);
        drawWhole(drawer, texture.get(), target.get());
        drawWhole(drawer, texture.get(), target.get());
        const std::vector<unsigned char> out = read(target.get());
        // Red and green within 1/255; blue drops to its tile, at most 1/63 below.
        for (unsigned i = 0; i < kW * kH; ++i) {
            const unsigned char* p = &out[i * 4];
            ASSERT_LE(std::abs(p[0] - grey), 1) << int(grey);
            ASSERT_LE(std::abs(p[1] - grey), 1) << int(grey);
            ASSERT_LE(std::abs(p[2] - grey), 255 / 63 + 1) << int(grey);
            ASSERT_EQ(p[3], 255);
        }
    }
}

TEST_F(GlFaceBeautyDrawerV2, WithoutFinderThereIsNoColourCardAndEveryConfigurationSaysSo) {
    notes().clear();
    VQEBasic::VQELog::GetSingleton()->addLogFunc("beauty-note", &collect);
    auto texture = upload(pattern(kW, kH), kW, kH);
    auto target = empty(kW, kH);
    VQE::FaceBeautyDrawerV2 drawer("beauty_plain", m_engine.get(), nullptr);
    drawer.init();
    EXPECT_EQ(drawer.getColorCard(), nullptr);
    drawWhole(drawer, texture.get(), target.get());
    drawWhole(drawer, texture.get(), target.get());
    VQEBasic::VQELog::GetSingleton()->remvLogFunc("beauty-note");
    EXPECT_EQ(drawer.getTextureState("inputImageTexture2"), nullptr);
    EXPECT_EQ(notes().size(), 2u);
}
