#include <gtest/gtest.h>

#include <vector>

#include "effect/base/CpuImageBuffer.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/algorithm/tests/ScriptedWrapper.h"
#include "render_core/core/CBundle.h"

using namespace VQE;
using VQE::testing_support::ScriptedWrapper;

namespace {

VqeRequirement bits(std::initializer_list<int> list) {
    VqeRequirement r;
    for (int b : list) r.setAlgorithm(b);
    return r;
}

AlgorithmBits key(int bit) {
    AlgorithmBits b;
    b.set(bit);
    return b;
}

int g_made = 0;

class AlgorithmSystemTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_made = 0;
        for (int bit : {0, 1, 3, 4, 17}) {
            AlgorithmFactory::registerAlgorithm(key(bit), [bit] {
                ++g_made;
                return new ScriptedWrapper(bit, "w" + std::to_string(bit));
            });
        }
        // Bit 2's model is broken.
        AlgorithmFactory::registerAlgorithm(key(2), [] { return new ScriptedWrapper(2, "broken", -5); });
        ASSERT_EQ(system.init(nullptr, "dev", nullptr), 0);
        system.setDisplayMetric(720, 1280);
    }
    void TearDown() override { AlgorithmFactory::clearForTesting(); }

    ScriptedWrapper* wrapper(int bit) { return static_cast<ScriptedWrapper*>(system.getAlgorithm(key(bit))); }

    AlgorithmSystem system;
};

TEST_F(AlgorithmSystemTest, RefreshMakesEachRegisteredBitOnceAndKeepsGoingPastFailures) {
    EXPECT_EQ(system.refreshAlgorithm(bits({0, 2, 4, 9})), -17);
    EXPECT_NE(wrapper(0), nullptr);
    EXPECT_EQ(wrapper(2), nullptr);  // dropped
    EXPECT_NE(wrapper(4), nullptr);  // a later bit still exists
    EXPECT_EQ(wrapper(9), nullptr);  // unregistered: logged, skipped
    EXPECT_EQ(g_made, 2);
    EXPECT_EQ(wrapper(4)->inits, 1);
    // The same requirement again does nothing.
    EXPECT_EQ(system.refreshAlgorithm(bits({0, 2, 4, 9})), 0);
    EXPECT_EQ(g_made, 2);
    // Dropping a bit: the wrapper stays, disabled, and publishes nothing.
    EXPECT_EQ(system.refreshAlgorithm(bits({0})), 0);
    ASSERT_NE(wrapper(4), nullptr);
    EXPECT_TRUE(wrapper(4)->isAlgorithmEnable().algorithmReq.none());
    VRC::CBundle bundle;
    const uint8_t pixels[16] = {};
    EXPECT_EQ(system.processWithBuffer(pixels, 2, 2, 0, 0, bundle, 1, 1), 0);
    EXPECT_NE(bundle.GetHandle("w0"), nullptr);
    EXPECT_EQ(bundle.GetHandle("w4"), nullptr);
    EXPECT_EQ(system.getAlgorithmResult(key(4)), nullptr);
    EXPECT_NE(system.getAlgorithmResult(key(0)), nullptr);
    EXPECT_EQ(system.getExecuteTime(key(9)), -1);
    // A wrapper that fails a run makes the pass -19; the others still ran.
    wrapper(0)->makeTasks = false;
    EXPECT_EQ(system.processWithBuffer(pixels, 2, 2, 0, 0, bundle, 1, 1), -19);
    system.destoryAlgorithm(key(0));
    EXPECT_EQ(wrapper(0), nullptr);
    EXPECT_EQ(system.getReplayMode(), 0);
}

TEST_F(AlgorithmSystemTest, WrappersSeeDisplaySizeExtraParametersAndChangeMessages) {
    system.refreshAlgorithm(bits({0}));
    VqeAlgorithmArrayExtParam param;
    param.forceDetect = 0;
    param.requirement = bits({5});
    system.setAlgorithmExtParam(&param);
    param.requirement = bits({6});
    system.setAlgorithmExtParam(&param);
    system.setAlgorithmForce(true);
    const VqeAlgorithmArrayExtParam stored = system.getAlgorithmExtParam();
    EXPECT_EQ(stored.forceDetect, 1);
    EXPECT_EQ(stored.requirement.algorithmReq, bits({5, 6}).algorithmReq);
    system.setAlgorithmChangeMsg(3, true);
    EXPECT_TRUE(system.getAlgorithmChangeMsg(3));
    EXPECT_FALSE(system.getAlgorithmChangeMsg(4));
    EXPECT_EQ(system.setAlgoPreConfig(9, "x"), 0);
    EXPECT_EQ(system.getAlgoPreConfig(9), "x");
    EXPECT_EQ(system.getAlgoPreConfig(10), "");
}

TEST_F(AlgorithmSystemTest, PoolRows) {
    std::vector<CpuImageBuffer*> seen;
    {
        std::vector<LustrinEngine::SharePtr<CpuImageBuffer>> held;
        for (int i = 0; i < 4; ++i) held.push_back(system.allocateImageBuffer(8, 8, 0, 0, 1, 1));
        for (auto& b : held) seen.push_back(b.get());
        for (auto& b : held) b->inUseCount = 0;
    }
    EXPECT_EQ(system.pooledImageCount(), 4u);
    // The fifth of four released reuses the first.
    auto fifth = system.allocateImageBuffer(8, 8, 0, 0, 1, 1);
    EXPECT_EQ(fifth.get(), seen[0]);
    fifth->inUseCount = 0;
    fifth = nullptr;
    // A smaller request reuses a larger buffer.
    auto smaller = system.allocateImageBuffer(4, 4, 0, 4, 1, 1);
    EXPECT_TRUE(smaller.get() == seen[0] || smaller.get() == seen[1]);
    EXPECT_EQ(smaller->pixelFormat, 4);
    EXPECT_EQ(smaller->width, 4);
    // A buffer a frame task still reads (in-use count 1) is not handed out,
    // even when nobody else holds a reference.
    CpuImageBuffer* reading = smaller.get();
    smaller = nullptr;
    std::vector<LustrinEngine::SharePtr<CpuImageBuffer>> more;
    for (int i = 0; i < 3; ++i) {
        more.push_back(system.allocateImageBuffer(8, 8, 0, 0, 1, 1));
        EXPECT_NE(more.back().get(), reading);
    }
    for (auto& b : more) b->inUseCount = 0;
    more.clear();
    // Above 3 pooled buffers, each allocation drops one buffer only the pool holds.
    AlgorithmSystem fresh;
    {
        std::vector<LustrinEngine::SharePtr<CpuImageBuffer>> held;
        for (int i = 0; i < 4; ++i) held.push_back(fresh.allocateImageBuffer(8, 8, 0, 0, 1, 1));
        EXPECT_EQ(fresh.pooledImageCount(), 4u);  // all held: nothing to drop
        for (auto& b : held) b->inUseCount = 0;
    }
    auto larger = fresh.allocateImageBuffer(16, 16, 0, 0, 1, 1);
    EXPECT_EQ(fresh.pooledImageCount(), 4u);  // one added, one idle dropped
    fresh.clearImageBuffers();
    EXPECT_EQ(fresh.pooledImageCount(), 3u);
    // Unsupported formats and sizes give nothing.
    EXPECT_EQ(system.allocateImageBuffer(8, 8, 0, 7, 1, 1).get(), nullptr);
    EXPECT_EQ(system.allocateImageBuffer(0, 8, 0, 0, 1, 1).get(), nullptr);
}

TEST_F(AlgorithmSystemTest, FlipMirrorsRgbaAndGrayOnly) {
    auto rgba = CpuImageBuffer::createOwned(3, 1, 4, 0);
    for (int i = 0; i < 12; ++i) rgba->data[i] = static_cast<uint8_t>(i);
    auto flipped = AlgorithmSystem::filpImageBuffer(rgba.get(), 1);
    ASSERT_NE(flipped.get(), nullptr);
    EXPECT_EQ(flipped->data[0], 8);
    EXPECT_EQ(flipped->data[11], 3);
    auto other = CpuImageBuffer::createOwned(3, 1, 4, 2);
    EXPECT_EQ(AlgorithmSystem::filpImageBuffer(other.get(), 1).get(), nullptr);
}

// ---------------------------------------------------------------- frame tasks without a texture

class FrameTaskImages : public AlgorithmSystemTest {
protected:
    LustrinEngine::SharePtr<AlgorithmFrameTask> task(const VqeRequirement& r) {
        system.refreshAlgorithm(r);
        LustrinEngine::SharePtr<AlgorithmFrameTask> t(new AlgorithmFrameTask(&bundle));
        t->setParam(0, r, 720, 1280, -1);
        t->setAlgorithmSystem(&system);
        return t;
    }
    VRC::CBundle bundle;
};

TEST_F(FrameTaskImages, SlamAloneGetsOnlyTheGrayImage) {
    auto t = task(bits({3}));
    t->allocateImageBuffer(360, 640, 0, 2, 2);
    ASSERT_NE(t->grayImage(), nullptr);
    EXPECT_EQ(t->grayImage()->width, 480);
    EXPECT_EQ(t->grayImage()->height, 640);
    EXPECT_EQ(t->image(), nullptr);
    EXPECT_EQ(bundle.GetHandle("ALGORITHM_INPUT_BUFFER"), nullptr);
    bundle.SetInt("frame_device_orientation", 3);
    auto landscape = task(bits({17}));
    landscape->allocateImageBuffer(360, 640, 0, 2, 2);
    EXPECT_EQ(landscape->grayImage()->width, 640);
}

TEST_F(FrameTaskImages, CoexistenceRaisesTheRgbaImageAndCutsTheGrayCentre) {
    system.setStickerUseSlamCoexist(true);
    auto t = task(bits({0, 3}));
    t->allocateImageBuffer(360, 640, 0, 2, 2);
    ASSERT_NE(t->image(), nullptr);
    EXPECT_EQ(t->image()->width, 480);
    EXPECT_EQ(t->image()->height, 640);
    EXPECT_EQ(bundle.GetHandle("ALGORITHM_INPUT_BUFFER"), t->image());
    // A graph blit of the image's size: the image copies it, the gray image is its centre.
    std::vector<uint8_t> rgba(480 * 640 * 4);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x)
            for (int c = 0; c < 3; ++c) rgba[(y * 480 + x) * 4 + c] = static_cast<uint8_t>((x + y) & 0xff);
    GraphBlitImage blit{480, 640, 0, 480 * 4, rgba.data()};
    t->setLustrinImageBufferData(blit);
    EXPECT_EQ(t->image()->data[(10 * 480 + 20) * 4], 30);
    EXPECT_EQ(t->grayImage()->data[10 * 480 + 20], 30);
    // A blit of another size is not copied.
    std::vector<uint8_t> small(100 * 100 * 4, 255);
    t->setLustrinImageBufferData(GraphBlitImage{100, 100, 0, 400, small.data()});
    EXPECT_EQ(t->image()->data[(10 * 480 + 20) * 4], 30);
}

TEST_F(FrameTaskImages, GrayBlitIsCopiedRowByRowAtItsOwnStride) {
    auto t = task(bits({3}));
    t->allocateImageBuffer(360, 640, 0, 2, 2);
    // A format-4 graph image has four bytes per pixel per row.
    std::vector<uint8_t> gray(480 * 4 * 640, 0);
    for (int y = 0; y < 640; ++y) gray[static_cast<size_t>(y) * 480 * 4 + 5] = static_cast<uint8_t>(y & 0xff);
    t->setLustrinImageBufferData(GraphBlitImage{480, 640, 4, 480 * 4, gray.data()});
    EXPECT_EQ(t->grayImage()->data[639 * 480 + 5], 639 & 0xff);
    EXPECT_EQ(t->grayImage()->data[1 * 480 + 5], 1);
}

TEST_F(FrameTaskImages, MirroredImageOnlyForWrappersWithoutFrontSupport) {
    auto t = task(bits({0, 1}));
    wrapper(1)->frontFacing = false;
    t->allocateImageBuffer(4, 2, 0, 1, 1);
    ASSERT_NE(t->image(), nullptr);
    for (int i = 0; i < 4 * 2 * 4; ++i) t->image()->data[i] = static_cast<uint8_t>(i);
    bundle.SetBool("device_rotation_forward", false);
    t->doExecute(nullptr, &bundle);
    ASSERT_NE(t->flippedImage(), nullptr);
    EXPECT_EQ(t->flippedImage()->data[0], 12);
    EXPECT_EQ(wrapper(0)->executed.load(), 1);
    EXPECT_EQ(wrapper(1)->executed.load(), 1);
    EXPECT_EQ(t->image()->inUseCount, 0);
    EXPECT_EQ(t->getResults().count("w0"), 1u);
}

}  // namespace
