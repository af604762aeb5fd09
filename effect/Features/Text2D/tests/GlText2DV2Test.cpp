// The 2D text V2 filter: the engine's renderer draws the text, the bitmap is
// published in the render cache in its own format, and every key keeps the
// character layout of its last rendering.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/Text2D/LuaTextLayoutInfo.h"
#include "effect/Features/Text2D/Text2DV2Filter.h"
#include "effect/Features/Text2D/tests/Text2DTestSupport.h"
#include "effect/base/ProtocolParams.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

using text2d_test::textureResult;

// The glyph atlases give one layout record per character.
class GlText2DV2Test : public text2d_test::GlTextFilterTest<VQE::Text2DV2Filter> {
protected:
    void SetUp() override {
        GlTextFilterTest::SetUp();
        style.fontSize = 20.f;
    }
    // What the renderer makes of the text, for comparison.
    struct Rendered {
        std::vector<unsigned char> bitmap;
        int width = 0, height = 0, channels = 0, chars = 0;
    };
    Rendered render(const char* text, VQE::VQETextBitmapType type) {
        VQE::VQETextBitmapResult result;
        Rendered out;
        if (VQE::TextCreator::generateBitmapUTF8(text, static_cast<int>(std::strlen(text)), &style, &result, type) != 0)
            return out;
        out.width = result.width;
        out.height = result.height;
        out.channels = result.channels;
        out.chars = result.charLayoutCount;
        out.bitmap.assign(result.bitmap, result.bitmap + static_cast<size_t>(result.width) * result.height *
                                                             result.channels);
        std::free(result.bitmap);
        delete[] result.charLayouts;
        return out;
    }
    VQE::RenderCache& cache() { return *effect.cache; }

    VQE::VQETextLayoutParam style;
};

TEST_F(GlText2DV2Test, UploadsAlphaAndRgbaBitmapsAsTheRendererMadeThem) {
    struct Case {
        VQE::VQETextBitmapType type;
        int channels;
    };
    for (const Case c : {Case{VQE::VQETextBitmapAlpha, 1}, Case{VQE::VQETextBitmapRGBA, 4}}) {
        style.textColor = 0x3080c0ffu;
        const Rendered expected = render("Text", c.type);
        ASSERT_EQ(expected.channels, c.channels);
        ASSERT_TRUE(filter->generateBitmapUTF8("t", "Text", &style, c.type));
        VQE::RCResultTexture* result = textureResult(cache(), "t");
        ASSERT_NE(result, nullptr);
        VRC::SharePtr<VRC::Texture> texture = result->getTexturePtr();
        ASSERT_EQ(int(texture->getWidth()), expected.width);
        ASSERT_EQ(int(texture->getHeight()), expected.height);
        EXPECT_EQ(texture->getPixelFormat(), c.channels == 1 ? VRC::PF_A8 : VRC::PF_RGBA8);
        const std::vector<unsigned char> pixels = readTexture(*texture);
        if (c.channels == 4) {
            EXPECT_EQ(pixels, expected.bitmap);
        } else {
            for (size_t i = 0; i < expected.bitmap.size(); ++i) ASSERT_EQ(pixels[i * 4 + 3], expected.bitmap[i]);
        }
        const float rw = expected.width / 1280.f, rh = expected.height / 720.f;
        EXPECT_FLOAT_EQ(result->getWidth(), rw);
        EXPECT_FLOAT_EQ(result->getRegion().height, rh);
        const VRC::Mat4& m = result->getTransform();
        EXPECT_EQ(std::vector<float>(m.m, m.m + 16),
                  std::vector<float>({4, 20, 0, 0, 1, 0, 0, 0, 1280, 720, float(expected.width),
                                      float(expected.height), rw, rh, 0, m.m[15]}));
    }
}

TEST_F(GlText2DV2Test, RenderingAKeyAgainKeepsTheResultAndReplacesTheLayout) {
    ASSERT_TRUE(filter->generateBitmapUTF8("k", "Hi", &style, VQE::VQETextBitmapAtlasAlpha));
    VQE::RCResultTexture* first = textureResult(cache(), "k");
    VQE::LuaTextLayoutInfo* layout = filter->getTextLayoutWithKey("k");
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->getCount(), 2);
    EXPECT_EQ(layout->getCharLayout(0)->charCode, uint32_t('H'));
    ASSERT_TRUE(filter->generateBitmapUTF8("k", "Hello", &style, VQE::VQETextBitmapAtlasAlpha));
    EXPECT_EQ(textureResult(cache(), "k"), first);
    layout = filter->getTextLayoutWithKey("k");
    ASSERT_EQ(layout->getCount(), 5);
    EXPECT_EQ(layout->getCharLayout(4)->charCode, uint32_t('o'));
    EXPECT_EQ(layout->getCharLayout(5), nullptr);
    EXPECT_EQ(layout->getCharLayout(-1), nullptr);
    EXPECT_EQ(layout->getLineCount(), 0);

    const uint32_t codePoints[3] = {'A', 'B', 'C'};
    ASSERT_TRUE(filter->generateBitmapUTF32("k", codePoints, 3, &style, VQE::VQETextBitmapAtlasAlpha));
    EXPECT_EQ(filter->getTextLayoutWithKey("k")->getCount(), 3);
    EXPECT_EQ(filter->getTextLayoutWithKey("k")->getLineCount(), 0);
}

TEST_F(GlText2DV2Test, MovedKeysHaveNoLayoutAndRemovedKeysKeepTheirs) {
    ASSERT_TRUE(filter->generateBitmapUTF8("a", "Hi", &style, VQE::VQETextBitmapAtlasAlpha));
    VQE::RCResultTexture* result = textureResult(cache(), "a");
    ASSERT_TRUE(filter->moveRenderCache("a", "b"));
    EXPECT_EQ(textureResult(cache(), "b"), result);
    EXPECT_EQ(textureResult(cache(), "a"), result);
    EXPECT_EQ(filter->getTextLayoutWithKey("b"), nullptr);
    ASSERT_TRUE(filter->removeRenderCache("a"));
    EXPECT_FALSE(cache().hasRenderCache("a"));
    EXPECT_EQ(filter->results().count("a"), 0u);
    ASSERT_NE(filter->getTextLayoutWithKey("a"), nullptr);
    EXPECT_EQ(filter->getTextLayoutWithKey("a")->getCount(), 2);
    effect.withCache = false;
    EXPECT_FALSE(filter->moveRenderCache("b", "c"));
    EXPECT_FALSE(filter->removeRenderCache("b"));
}

TEST_F(GlText2DV2Test, FailuresLeaveTheCacheAndTablesAsTheyWere) {
    ASSERT_TRUE(filter->generateBitmapUTF8("k", "Hi", &style, VQE::VQETextBitmapAtlasAlpha));
    VQE::RCResultTexture* result = textureResult(cache(), "k");
    EXPECT_FALSE(filter->generateBitmapUTF8("k", "", &style, VQE::VQETextBitmapAtlasAlpha)) << "the renderer refuses";
    EXPECT_FALSE(filter->generateBitmapUTF8("k", "Hey", &style, static_cast<VQE::VQETextBitmapType>(42)));
    effect.width = 0;
    EXPECT_FALSE(filter->generateBitmapUTF8("k", "Hey", &style, VQE::VQETextBitmapAtlasAlpha)) << "no input size";
    effect.width = 1280;
    effect.withCache = false;
    EXPECT_FALSE(filter->generateBitmapUTF8("k", "Hey", &style, VQE::VQETextBitmapAtlasAlpha)) << "no cache";
    effect.withCache = true;
    EXPECT_EQ(textureResult(cache(), "k"), result);
    EXPECT_EQ(filter->getTextLayoutWithKey("k")->getCount(), 2);
}

TEST_F(GlText2DV2Test, PackageFontsAreConfinedToThePackage) {
    const std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                      ("text2dv2_" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "fonts");
    std::filesystem::copy_file("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", dir / "fonts" / "font.ttf",
                               std::filesystem::copy_options::overwrite_existing);
    auto* record = new VQE::vqe_base_filter_st();
    record->resourceDir = dir.string() + "/";
    filter->setParam(record);
    struct Case {
        const char* folder;
        const char* name;
        bool renders;
    };
    const Case cases[] = {{"fonts", "font.ttf", true},
                          {"fonts/../fonts", "font.ttf", true},
                          {"..", "etc/passwd", false},
                          {"/usr/share/fonts/truetype/dejavu", "DejaVuSans.ttf", false},
                          {"fonts", "missing.ttf", false}};
    for (const Case& c : cases) {
        std::string folder = c.folder, name = c.name;
        style.fontPath = &folder[0];
        style.familyName = &name[0];
        EXPECT_EQ(filter->generateBitmapUTF8("f", "Hi", &style, VQE::VQETextBitmapAlpha), c.renders)
            << c.folder << "/" << c.name;
    }
    style.fontPath = nullptr;
    std::string family = "DejaVu Sans";
    style.familyName = &family[0];
    EXPECT_TRUE(filter->generateBitmapUTF8("f", "Hi", &style, VQE::VQETextBitmapAlpha)) << "an installed family";
    std::filesystem::remove_all(dir);
}

}  // namespace
