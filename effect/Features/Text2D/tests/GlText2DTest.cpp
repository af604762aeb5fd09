// The 2D text feature and filter: commands from the feature run at once,
// the app's callbacks get the layout the commands ask for, and the bitmaps
// become texture results of the render cache with their ratios and record.

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Text2D/Text2DFeature.h"
#include "effect/Features/Text2D/Text2DFilter.h"
#include "effect/Features/Text2D/tests/Text2DTestSupport.h"
#include "render_core/framework/text/TextCreator.h"

namespace {

using text2d_test::textureResult;

// What the app's callback saw, and the bitmaps it answers: a w x h bitmap of
// `bytesPerPixel`, filled with `fill` + pixel index.
struct AppText {
    int calls = 0;
    std::string text;
    std::vector<uint32_t> codePoints;
    int length = 0;
    vqe_text_layout_st layout{};
    std::string familyName;
    int width = 6, height = 3, count = 11, bytesPerPixel = 1;
    unsigned char fill = 10;
    bool answerBitmap = true;

    std::vector<unsigned char> bitmap() const {
        std::vector<unsigned char> b(static_cast<size_t>(width) * height * bytesPerPixel);
        for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<unsigned char>(fill + i);
        return b;
    }
    int answer(unsigned char** out, int* w, int* h, int* n, int len, const vqe_text_layout_st& l) {
        ++calls;
        length = len;
        layout = l;
        familyName = l.familyName ? l.familyName : "";
        if (!answerBitmap) return -1;
        const std::vector<unsigned char> b = bitmap();
        *out = static_cast<unsigned char*>(std::malloc(b.size()));
        std::memcpy(*out, b.data(), b.size());
        *w = width;
        *h = height;
        *n = count;
        return 0;
    }
};

int utf8Text(void* user, unsigned char** bitmap, int* w, int* h, int* n, const char* text, int length,
             vqe_text_layout_st layout) {
    auto* app = static_cast<AppText*>(user);
    app->text.assign(text, static_cast<size_t>(length));
    return app->answer(bitmap, w, h, n, length, layout);
}

int utf32Text(void* user, unsigned char** bitmap, int* w, int* h, int* n, const uint32_t* text, int length,
              vqe_text_layout_st layout) {
    auto* app = static_cast<AppText*>(user);
    app->codePoints.assign(text, text + length);
    return app->answer(bitmap, w, h, n, length, layout);
}

class GlText2DTest : public text2d_test::GlTextFilterTest<VQE::Text2DFilter> {
protected:
    void SetUp() override {
        GlTextFilterTest::SetUp();
        ASSERT_EQ(text.setGenerateBitmapFunc(utf8Text, utf32Text, &app), 0);
        feature = std::make_unique<VQE::Text2DFeature>();
        feature->attachProtocol(filter);
    }
    void TearDown() override {
        feature.reset();  // deletes the filter
        filter = nullptr;
        GlTextFilterTest::TearDown();
    }
    VQE::RenderCache& cache() { return *effect.cache; }
    std::vector<float> matrixOf(const std::string& key) {
        const VRC::Mat4& m = textureResult(cache(), key)->getTransform();
        return std::vector<float>(m.m, m.m + 16);
    }

    AppText app;
    std::unique_ptr<VQE::Text2DFeature> feature;
};

TEST_F(GlText2DTest, LooseGenerationAsksForSizesInProportionToTheInput) {
    const uint32_t hi[2] = {'H', 'i'};
    ASSERT_EQ(feature->pushCommandGenerate("k", hi, 2, 0.05f, 3, 0.5f, 1.5f, 2, 4, 1), 1);
    ASSERT_EQ(app.calls, 1);
    EXPECT_EQ(app.codePoints, std::vector<uint32_t>({'H', 'i'}));
    // 0.05 * 720 + 0.5 = 36.5 and 0.5 * 1280 + 0.5 = 640.5, both truncated.
    EXPECT_EQ(app.layout.charSize, 36);
    EXPECT_EQ(app.layout.lineWidth, 640);
    EXPECT_EQ(app.layout.letterSpacing, 3);
    EXPECT_EQ(app.layout.lineHeight, 1.5f);
    EXPECT_EQ(app.layout.textAlign, 2);
    EXPECT_EQ(app.layout.textIndent, 4);
    EXPECT_EQ(app.layout.split, 1);
    EXPECT_EQ(app.layout.lineCount, 0);
    EXPECT_EQ(app.layout.familyName, nullptr);
    EXPECT_FALSE(app.layout.isPlaceholder);

    VQE::RCResultTexture* result = textureResult(cache(), "k");
    ASSERT_NE(result, nullptr);
    const float rw = 6.f / 1280.f, rh = 3.f / 720.f;
    EXPECT_FLOAT_EQ(result->getRegion().width, rw);
    EXPECT_FLOAT_EQ(result->getRegion().height, rh);
    EXPECT_FLOAT_EQ(result->getWidth(), rw);
    EXPECT_FLOAT_EQ(result->getHeight(), rh);
    EXPECT_EQ(matrixOf("k"), std::vector<float>({2, 36, 3, 640, 1.5f, 2, 4, 1, 1280, 720, 6, 3, rw, rh, 0, 11}));
    EXPECT_EQ(filter->results().count("k"), 1u);

    ASSERT_EQ(feature->pushCommandGenerateUTF8("u", "abc", 0.1f, 0, 0.25f, 1.f, 0, 0, 0), 1);
    EXPECT_EQ(app.text, "abc");
    EXPECT_EQ(app.layout.charSize, 72);
    EXPECT_EQ(app.layout.lineWidth, 320);
    EXPECT_EQ(matrixOf("u")[0], 3.f) << "the UTF-8 length is the byte count";
}

TEST_F(GlText2DTest, TheLayoutFormHandsTheAppTheScriptsLayoutAndUploadsRgba) {
    app.bytesPerPixel = 4;
    vqe_text_layout_st layout{};
    layout.charSize = 40;
    layout.letterSpacing = 2;
    layout.lineWidth = 300;
    layout.lineHeight = 1.25f;
    layout.textAlign = 1;
    layout.textIndent = 5;
    layout.split = 1;
    layout.lineCount = 3;
    layout.familyName = "DejaVu Sans";
    layout.textColor = 0xff0000ffu;
    layout.backColor = 0x00ff00ffu;
    layout.isPlaceholder = true;
    ASSERT_EQ(feature->pushCommandGenerate("t", "hello", layout), 1);
    EXPECT_EQ(app.text, "hello");
    EXPECT_EQ(app.layout.charSize, 40);
    EXPECT_EQ(app.layout.letterSpacing, 2);
    EXPECT_EQ(app.layout.lineWidth, 300);
    EXPECT_EQ(app.layout.lineHeight, 1.25f);
    EXPECT_EQ(app.layout.textAlign, 1);
    EXPECT_EQ(app.layout.textIndent, 5);
    EXPECT_EQ(app.layout.split, 1);
    EXPECT_EQ(app.layout.lineCount, 3);
    EXPECT_EQ(app.familyName, "DejaVu Sans");
    EXPECT_EQ(app.layout.textColor, 0xff0000ffu);
    EXPECT_EQ(app.layout.backColor, 0x00ff00ffu);
    EXPECT_TRUE(app.layout.isPlaceholder);
    const float rw = 6.f / 1280.f, rh = 3.f / 720.f;
    EXPECT_EQ(matrixOf("t"), std::vector<float>({5, 40, 0, 300, 0, 1, 0, 1, 1280, 720, 6, 3, rw, rh, 3, 11}));
    VRC::SharePtr<VRC::Texture> texture = textureResult(cache(), "t")->getTexturePtr();
    ASSERT_TRUE(texture);
    EXPECT_EQ(readTexture(*texture), app.bitmap());
}

TEST_F(GlText2DTest, GeneratingAKeyAgainKeepsItsResultObjectWithNewPixels) {
    ASSERT_EQ(feature->pushCommandGenerateUTF8("k", "a", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 1);
    VQE::RCResultTexture* first = textureResult(cache(), "k");
    ASSERT_NE(first, nullptr);
    app.fill = 100;
    app.width = 8;
    app.height = 2;
    ASSERT_EQ(feature->pushCommandGenerateUTF8("k", "bb", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 1);
    EXPECT_EQ(textureResult(cache(), "k"), first);
    EXPECT_FLOAT_EQ(first->getWidth(), 8.f / 1280.f);
    EXPECT_FLOAT_EQ(first->getRegion().height, 2.f / 720.f);
    VRC::SharePtr<VRC::Texture> texture = first->getTexturePtr();
    ASSERT_EQ(texture->getWidth(), 8u);
    const std::vector<unsigned char> pixels = readTexture(*texture);
    const std::vector<unsigned char> bitmap = app.bitmap();
    for (size_t i = 0; i < bitmap.size(); ++i) {
        ASSERT_EQ(pixels[i * 4 + 3], bitmap[i]) << "alpha of pixel " << i;
        ASSERT_EQ(pixels[i * 4 + 0], 0) << "an alpha texture samples black";
    }
}

TEST_F(GlText2DTest, MoveAliasesAndRemoveDropsOnlyTheCacheEntry) {
    ASSERT_EQ(feature->pushCommandGenerateUTF8("a", "x", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 1);
    VQE::RCResultTexture* result = textureResult(cache(), "a");
    ASSERT_EQ(feature->pushCommandMove("a", "b"), 1);
    EXPECT_EQ(textureResult(cache(), "b"), result);
    ASSERT_EQ(feature->pushCommandRemove("a"), 1);
    EXPECT_FALSE(cache().hasRenderCache("a"));
    EXPECT_EQ(textureResult(cache(), "b"), result);
    ASSERT_EQ(filter->results().count("b"), 1u);
    EXPECT_EQ(filter->results().at("b").get(), result);
    ASSERT_EQ(filter->results().count("a"), 1u) << "the key stays, with a null entry";
    EXPECT_EQ(filter->results().at("a").get(), nullptr);
}

TEST_F(GlText2DTest, NothingChangesWithoutAnInputSizeABitmapOrACache) {
    struct Case {
        const char* name;
        int width, height;
        bool bitmap, cache;
        int expectedCalls;
    };
    const Case cases[] = {{"no width", 0, 720, true, true, 0},
                          {"no height", 1280, 0, true, true, 0},
                          {"no bitmap", 1280, 720, false, true, 1},
                          {"no cache", 1280, 720, true, false, 0}};
    for (const Case& c : cases) {
        app.calls = 0;
        effect.width = c.width;
        effect.height = c.height;
        effect.withCache = c.cache;
        app.answerBitmap = c.bitmap;
        EXPECT_EQ(feature->pushCommandGenerateUTF8("k", "x", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 1) << c.name;
        EXPECT_EQ(app.calls, c.expectedCalls) << c.name;
        EXPECT_FALSE(effect.cache->hasRenderCache("k")) << c.name;
        EXPECT_TRUE(filter->results().empty()) << c.name;
    }
    effect.width = 1280;
    effect.height = 720;
    effect.withCache = true;
    EXPECT_FALSE(filter->generateTextureUTF8(effect.cache.get(), "k", "x", 1, 10, 0, 10, 1.f, 0, 0, 0, 0, 720));
}

TEST_F(GlText2DTest, PushesWithoutATextFilterCreateNoCommand) {
    VQE::Text2DFeature bare;
    EXPECT_EQ(bare.pushCommandGenerateUTF8("k", "x", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 0);
    EXPECT_EQ(bare.pushCommandMove("a", "b"), 0);
    EXPECT_EQ(bare.pushCommandRemove("a"), 0);
    EXPECT_EQ(bare.pushCommandGenerate("k", "x", vqe_text_layout_st{}), 0);
    EXPECT_EQ(app.calls, 0);
}

TEST_F(GlText2DTest, TheFilterRemovesItsKeysWhenItGoesAndHandsTheFrameOn) {
    ASSERT_EQ(feature->pushCommandGenerateUTF8("a", "x", 0.05f, 0, 0.5f, 1.f, 0, 0, 0), 1);
    ASSERT_EQ(feature->pushCommandMove("a", "b"), 1);
    cache().setGeneralData("other", 1);
    VRC::CBundle bundle;
    EXPECT_FALSE(filter->draw(bundle));
    feature.reset();
    filter = nullptr;
    EXPECT_FALSE(cache().hasRenderCache("a"));
    EXPECT_FALSE(cache().hasRenderCache("b"));
    EXPECT_TRUE(cache().hasGeneralData("other"));
}

// The app's callback rasterises with the engine's FreeType text path: the
// render cache's texture holds exactly its bitmap, at the stated ratios.
int freeTypeText(void*, unsigned char** bitmap, int* w, int* h, int* n, const char* text, int length,
                 vqe_text_layout_st layout) {
    VQE::VQETextLayoutParam style;
    style.fontSize = static_cast<float>(layout.charSize);
    style.textColor = 0xffffffffu;
    VQE::VQETextBitmapResult result;
    if (VQE::TextCreator::generateBitmapUTF8(text, length, &style, &result, VQE::VQETextBitmapAlpha) != 0) return -1;
    *bitmap = result.bitmap;  // allocated with malloc
    *w = result.width;
    *h = result.height;
    *n = result.lineCount;
    delete[] result.charLayouts;
    return 0;
}

TEST_F(GlText2DTest, AFreeTypeBitmapOfTheAppReadsBackFromTheRenderCache) {
    ASSERT_EQ(text.setGenerateBitmapFunc(freeTypeText, nullptr, &app), 0);
    effect.width = 320;
    effect.height = 240;
    ASSERT_EQ(feature->pushCommandGenerateUTF8("caption", "Calvorine", 0.1f, 0, 1.f, 1.f, 0, 0, 0), 1);
    VQE::VQETextLayoutParam style;
    style.fontSize = 24.f;  // 0.1 * 240
    style.textColor = 0xffffffffu;
    VQE::VQETextBitmapResult expected;
    ASSERT_EQ(VQE::TextCreator::generateBitmapUTF8("Calvorine", 9, &style, &expected, VQE::VQETextBitmapAlpha), 0);
    const int w = expected.width, h = expected.height;
    std::vector<unsigned char> bitmap(expected.bitmap, expected.bitmap + static_cast<size_t>(w) * h);
    std::free(expected.bitmap);
    delete[] expected.charLayouts;

    VQE::RCResultTexture* result = textureResult(cache(), "caption");
    ASSERT_NE(result, nullptr);
    EXPECT_FLOAT_EQ(result->getWidth(), w / 320.f);
    EXPECT_FLOAT_EQ(result->getHeight(), h / 240.f);
    VRC::SharePtr<VRC::Texture> texture = result->getTexturePtr();
    ASSERT_EQ(int(texture->getWidth()), w);
    ASSERT_EQ(int(texture->getHeight()), h);
    const std::vector<unsigned char> pixels = readTexture(*texture);
    int inked = 0;
    for (size_t i = 0; i < bitmap.size(); ++i) {
        ASSERT_EQ(pixels[i * 4 + 3], bitmap[i]) << "pixel " << i;
        inked += bitmap[i] > 128;
    }
    EXPECT_GT(inked, 50) << "the text has ink";
}

}  // namespace
