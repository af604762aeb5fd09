#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "algorithm_graph/Base/AlgorithmUtil.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace Zask;
using LustrinEngine::SharePtr;

namespace {

struct ContainerFixture : ::testing::Test {
    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("buffers");
    SharePtr<BufferContainer> container = app->createBufferContainer();
    const ZaskID node = ZaskID(42);
};

}  // namespace

TEST(ZaskImage, RowsAndSizesFollowFormatAndAlignment) {
    struct Row {
        uint32_t width, height;
        LEPixelFormat format;
        uint32_t align;
        uint64_t bytesPerRow, size;
    };
    const Row rows[] = {
        {3, 2, static_cast<LEPixelFormat>(2), 4, 12, 24},
        {5, 2, static_cast<LEPixelFormat>(2), 4, 16, 32},
        {5, 1, LE_PIXEL_FORMAT_RGBA8, 1, 20, 20},
        {5, 1, LE_PIXEL_FORMAT_GRAY8, 8, 24, 24},
        {7, 3, static_cast<LEPixelFormat>(7), 0, 7, 21},  // align 0 becomes 1, unknown format 1 byte
        // Sizes are computed in 64 bits; one beyond 64 bits saturates.
        {0xFFFFFFFFu, 0xFFFFu, LE_PIXEL_FORMAT_RGBA8, 1, 4ull * 0xFFFFFFFFu, 4ull * 0xFFFFFFFFu * 0xFFFFu},
        {0xFFFFFFFFu, 0xFFFFFFFFu, LE_PIXEL_FORMAT_RGBA8, 1, 4ull * 0xFFFFFFFFu, std::numeric_limits<uint64_t>::max()},
    };
    for (const Row& row : rows) {
        SharePtr<ZaskImage> image = LustrinEngine::makeShare<ZaskImage>();
        image->setWidth(row.width);
        image->setHeight(row.height);
        image->setPixelFormat(row.format);
        image->setAlign(row.align);
        EXPECT_EQ(image->getBytesPerRow(), row.bytesPerRow) << row.width;
        EXPECT_EQ(image->getSize(), row.size) << row.width;
    }
}

TEST(ZaskImage, EqualPixelFormatLeavesDirtyAlone) {
    SharePtr<ZaskImage> image = LustrinEngine::makeShare<ZaskImage>();
    image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    image->clearDirty();
    image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    image->setWidth(0);
    EXPECT_FALSE(image->isDirty());
    image->setWidth(4);
    EXPECT_TRUE(image->isDirty());
}

TEST(ZaskImage, GenDataOwnsZeroedPixelsAndRefusesSizesThatDoNotFit) {
    SharePtr<ZaskImage> image = LustrinEngine::makeShare<ZaskImage>();
    image->setWidth(4);
    image->setHeight(2);
    image->setPixelFormat(LE_PIXEL_FORMAT_RGBA8);
    image->genData();
    ASSERT_NE(image->getData(), nullptr);
    EXPECT_TRUE(image->hasOwnMemory());
    EXPECT_EQ(static_cast<uint8_t*>(image->getData())[31], 0);
    uint8_t external[4] = {};
    image->setData(external);
    EXPECT_EQ(image->getData(), external);
    EXPECT_FALSE(image->hasOwnMemory());

    calv_testing::EngineLogCapture log;
    image->setWidth(0xFFFFFFFFu);
    image->setHeight(0xFFFFFFFFu);
    EXPECT_EQ(image->getSize(), std::numeric_limits<uint64_t>::max());  // saturates, never wraps
    image->genData();
    EXPECT_EQ(image->getData(), nullptr);
    EXPECT_FALSE(image->hasOwnMemory());
    EXPECT_EQ(log.count("ZaskImage::genData failed"), 1);
}

TEST(ZaskBlitImage, SourceImageIsReusedAndTakesNoScales) {
    SharePtr<ZaskBlitImage> image = LustrinEngine::makeShare<ZaskBlitImage>();
    SharePtr<ZaskImage> source = LustrinEngine::makeShare<ZaskImage>();
    source->setWidth(10);
    source->setHeight(20);
    source->setXScale(2.0f);
    image->setSrcImage(source.get());
    const ZaskBaseImage* first = image->getSrcImage();
    ASSERT_NE(first, nullptr);
    source->setWidth(30);
    image->setSrcImage(source.get());
    EXPECT_EQ(image->getSrcImage(), first);
    EXPECT_EQ(first->getWidth(), 30u);
    EXPECT_EQ(first->getXScale(), 1.0f);
    EXPECT_FALSE(first->isDirty());

    calv_testing::EngineLogCapture log;
    image->setSrcImage(nullptr);
    EXPECT_EQ(log.count("LEAssert_Return failed:image"), 1);
    EXPECT_EQ(image->getSrcImage(), first);
}

TEST_F(ContainerFixture, PoolGivesMostRecentOrFirstAcceptedBuffer) {
    ZaskBuffer* a = container->getOrCreateBuffer(node, RESULT_IMAGE, 0);
    ZaskBuffer* b = container->getOrCreateBuffer(node, RESULT_IMAGE, 1);
    ZaskBuffer* c = container->getOrCreateBuffer(ZaskID(7), RESULT_IMAGE, 0);
    EXPECT_EQ(container->getCreatedCount(), 3u);
    EXPECT_EQ(container->getBuffers(node).size(), 2u);
    container->recycleBuffers();
    EXPECT_EQ(container->getBuffer(node, 0), nullptr);

    // With a predicate: the first accepted in pool order.
    ZaskBuffer* taken = container->getOrCreateBuffer(node, RESULT_IMAGE, 0,
                                                     [b](ZaskBuffer* pooled) { return pooled == b; });
    EXPECT_EQ(taken, b);
    // Without: the last of the pool (order of recycling is map order, so ask the pool itself).
    ZaskBuffer* next = container->getOrCreateBuffer(node, RESULT_IMAGE, 1);
    EXPECT_TRUE(next == a || next == c);
    ZaskBuffer* last = container->getOrCreateBuffer(node, RESULT_IMAGE, 2);
    EXPECT_TRUE((last == a || last == c) && last != next);
    EXPECT_EQ(container->getCreatedCount(), 3u);
    // A predicate nobody satisfies makes a new one.
    container->getOrCreateBuffer(node, RESULT_IMAGE, 3, [](ZaskBuffer*) { return false; });
    EXPECT_EQ(container->getCreatedCount(), 4u);
}

TEST_F(ContainerFixture, TypeChangeReplacesWithoutPooling) {
    ZaskBuffer* image = container->getOrCreateBuffer(node, RESULT_IMAGE, 0);
    SharePtr<ZaskBuffer> keep(image);
    ZaskBuffer* array = container->getOrCreateBuffer(node, RESULT_ARRAY, 0);
    EXPECT_NE(array, image);
    EXPECT_EQ(array->getType(), RESULT_ARRAY);
    EXPECT_EQ(keep->getRefCount(), 1);  // only ours: the container let go and did not pool it
    container->recycleBuffers();
    EXPECT_NE(container->getOrCreateBuffer(node, RESULT_IMAGE, 0), image);
}

TEST_F(ContainerFixture, TwoRecyclesEmptyThePools) {
    container->getOrCreateBuffer(node, RESULT_IMAGE, 0);
    container->getOrCreateMidBuffer(node, RESULT_IMAGE, 0);
    container->recycleBuffers();
    container->recycleBuffers();
    container->getOrCreateBuffer(node, RESULT_IMAGE, 0);
    container->getOrCreateMidBuffer(node, RESULT_IMAGE, 0);
    EXPECT_EQ(container->getCreatedCount(), 4u);
}

TEST_F(ContainerFixture, FactoryTypesAndResultViews) {
    const AlgorithmResultType types[] = {RESULT_INPUT,           RESULT_IMAGE,        RESULT_TEXTURE,
                                         RESULT_BLIT_IMAGE,      RESULT_GAN_IMAGE,    RESULT_GAN_IMAGE_ARRAY,
                                         RESULT_BLIT_TEXTURE,    RESULT_ARRAY};
    uint32_t slot = 0;
    for (AlgorithmResultType type : types) {
        ZaskBuffer* buffer = container->getOrCreateBuffer(node, type, slot);
        EXPECT_EQ(buffer->getType(), type);
        EXPECT_EQ(container->getAlgorithmResult()->getZaskBuffer(RESULT_FACE, node, slot), buffer);
        ++slot;
    }
    EXPECT_NE(dynamic_cast<ZaskGanImage*>(container->getBuffer(node, 4)), nullptr);
    EXPECT_EQ(container->getAlgorithmResult()->getImage(ZaskID(), 0), nullptr);

    calv_testing::EngineLogCapture log;
    ZaskBuffer* unknown = container->getOrCreateBuffer(node, static_cast<AlgorithmResultType>(199), 99);
    EXPECT_EQ(unknown->getType(), 199);
    EXPECT_EQ(log.count("creator != nullptr"), 1);
    ZaskMidBuffer* mid = container->getOrCreateMidBuffer(node, static_cast<AlgorithmResultType>(199), 1);
    EXPECT_EQ(container->getAlgorithmMidResult()->getZaskMidBuffer(RESULT_FACE, node, 1), mid);
}

TEST(AlgorithmUtil, ConversionsOfImagesRectsPointsAndMatrices) {
    SharePtr<ZaskImage> image = LustrinEngine::makeShare<ZaskImage>();
    image->setPixelFormat(static_cast<LEPixelFormat>(7));
    image->setWidth(10);
    image->setRotateMode(static_cast<LERotateMode>(2));
    AlgorithmArgs args = AlgorithmUtil::toAlgorithmArgs(image.get());
    EXPECT_EQ(args.pixel_fmt, 255);
    EXPECT_EQ(args.image_stride, 10);
    EXPECT_EQ(args.orient, 2);
    EXPECT_EQ(AlgorithmUtil::toVisionPixelFormat(4), 5);
    {
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(AlgorithmUtil::toAlgorithmArgs(nullptr).image_width, 0);
        EXPECT_EQ(log.count("LEAssert_Return failed:image"), 1);
    }

    NormalizedRect rect = AlgorithmUtil::toNormalizedRect({10, 20, 30, 60}, 100, 100);
    EXPECT_FLOAT_EQ(rect.x, 0.1f);
    EXPECT_FLOAT_EQ(rect.y, 0.4f);
    EXPECT_FLOAT_EQ(rect.width, 0.2f);
    EXPECT_FLOAT_EQ(rect.height, 0.4f);
    NormalizedRect zero = AlgorithmUtil::toNormalizedRect({10, 20, 30, 60}, 0, 100);
    EXPECT_EQ(zero.x, 0.0f);
    EXPECT_EQ(zero.height, 0.0f);

    struct P {
        float x, y;
    };
    const P points[] = {{50, 25}, {0, 100}};
    auto normalized = AlgorithmUtil::toNormalizedPoints(points, 2, 100, 100);
    ASSERT_EQ(normalized.size(), 2u);
    EXPECT_FLOAT_EQ(normalized[0].x, 0.5f);
    EXPECT_FLOAT_EQ(normalized[0].y, 0.75f);
    EXPECT_FLOAT_EQ(normalized[1].y, 0.0f);
    EXPECT_TRUE(AlgorithmUtil::toNormalizedPoints(points, -1, 100, 100).empty());

    float rowMajor[16];
    for (int i = 0; i < 16; ++i) rowMajor[i] = float(i);
    LustrinEngine::Matrix4x4f matrix;
    AlgorithmUtil::getMatrix(matrix, rowMajor);
    EXPECT_EQ(matrix.Get(1, 2), 6.0f);  // row 1, column 2 = a[4*1 + 2]
    EXPECT_EQ(matrix[4 * 2 + 1], 6.0f);
}
