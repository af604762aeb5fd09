// The built-in colour filter of an effect manager, set through the manager's
// setters (now and queued), drawn by whole frames on a real context.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/Features/GlobalFilter/tests/TestFrames.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/base/EffectManager.h"
#include "effect/base/tests/GlFrameTestSupport.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "platform/gl/testing/ImageCompare.h"

namespace {

constexpr unsigned W = 48;
constexpr unsigned H = 32;

char* noFinder(void*, const char*, const char*) { return nullptr; }

std::string folder(const std::string& name) { return calv_test::colourFilterResources() + name; }
calv_test::FloatImage table(const std::string& name) {
    return calv_test::FloatImage::load(calv_test::colourFilterResources() + name + "/" + name + "/" + name + ".png");
}

class GlEffectManagerColourFilter : public rm_test::GlFrameTest<W, H> {
protected:
    GlEffectManagerColourFilter() : GlFrameTest(calv_test::makeTestFrame(W, H, 5)) {}

    void SetUp() override {
        GlFrameTest::SetUp();
        manager = std::make_unique<VQE::EffectManager>();
        manager->setRenderApi(1);
        manager->setDisplayMetric(W, H);
        ASSERT_EQ(manager->init(nullptr, &noFinder, "gl", nullptr), 0);
        ASSERT_EQ(manager->addFeature("Filter", &filter), 0);
        manager->attachFeature(filter);
    }
    void TearDown() override {
        manager.reset();
        GlFrameTest::TearDown();
    }
    // Two frames (filters load on the first) and the output read back.
    std::vector<unsigned char> frames() {
        time += 0.04;
        EXPECT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, time), 0);
        time += 0.04;
        EXPECT_EQ(manager->processTexture(src.texture, nullptr, dst.texture, nullptr, time), 0);
        return output();
    }
    std::vector<unsigned char> expected(const std::string& name, float intensity) {
        calv_test::ColourFilterParams p;
        p.leftIntensity = p.rightIntensity = intensity;
        const auto image = calv_test::FloatImage::fromRgba8(input.data(), W, H);
        return calv_test::renderReference(p, image, table(name), table(name));
    }
    void expectImage(const std::vector<unsigned char>& actual, const std::vector<unsigned char>& want,
                     const char* name) {
        auto r = platform::testing::compareRgba(actual, want, W, H, 2, name);
        EXPECT_TRUE(r.match) << name << ": max diff " << r.maxDiff << "; " << r.actualPath;
    }

    std::unique_ptr<VQE::EffectManager> manager;
    uint64_t filter = 0;
    double time = 0.0;
};

TEST_F(GlEffectManagerColourFilter, ImmediateFilterChangesTheFrame) {
    expectImage(frames(), input, "em_filter_none");
    ASSERT_EQ(manager->setColorFilterV2(filter, folder("warm"), false), 0);
    const auto warm = frames();
    expectImage(warm, expected("warm", 0.9f), "em_filter_warm");  // 0.9: the package's intensity
    EXPECT_NE(warm, input);
    ASSERT_EQ(manager->setColorFilterWithIntensityV3(filter, folder("mono"), 0.5f, false), 0);
    expectImage(frames(), expected("mono", 0.5f), "em_filter_mono_half");
    CALV_EXPECT_NO_GL_ERROR();
}

TEST_F(GlEffectManagerColourFilter, QueuedFiltersApplyAtTheNextFrameAndTheLastWins) {
    ASSERT_EQ(manager->setColorFilterV2(filter, folder("warm"), true), 0);
    ASSERT_EQ(manager->setColorFilterV2(filter, folder("mono"), true), 0);
    // Nothing changes before a frame drains the queue.
    EXPECT_EQ(static_cast<VQE::VQEGlobalFeatureV2*>(manager->getFeaturePointer(filter))->getCurrentKind(),
              VQE::VQEGlobalFeatureV2::KIND_NONE);
    expectImage(frames(), expected("mono", 1.f), "em_filter_queued_mono");
    CALV_EXPECT_NO_GL_ERROR();
}

}  // namespace
