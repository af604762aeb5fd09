#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "algorithm_graph/Base/AlgorithmInput.h"
#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithmContext.h"
#include "algorithm_graph/Base/ZaskApplication.h"
#include "algorithm_graph/Source/ZaskAlgorithmArrayProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmExtTextureProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmImageProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"
#include "foundation/tests/EngineLogCapture.h"

using namespace Zask;
using LustrinEngine::SharePtr;

namespace {

struct SourceFixture : ::testing::Test {
    ZaskAlgorithmPlatform platform;
    SharePtr<ZaskApplication> app = platform.getOrCreateApplication("sources");
    SharePtr<BufferContainer> container = app->createBufferContainer();
    AlgorithmInputMap inputs;
    uint8_t pixels[64] = {};
    const ZaskID node = ZaskID(5);

    ZaskAlgorithmNodeContext context(std::unordered_set<uint32_t> outputs = {0}) {
        ZaskAlgorithmNodeContext result;
        result.container = container.get();
        result.nodeId = node;
        result.inputs = &inputs;
        result.enabledOutputs = std::move(outputs);
        return result;
    }
    // The status of the algorithm's own execution step (the profiler keeps the draw status).
    static uint32_t run(ZaskAlgorithm& algorithm, ZaskAlgorithmNodeContext context) {
        std::vector<uint32_t> statuses;
        algorithm.getProfiler()->addStageCallBack(ZASK_ALGORITHM_EXECUTE,
                                                  [&statuses](uint32_t status) { statuses.push_back(status); });
        algorithm.execute(context);
        algorithm.getProfiler()->addStageCallBack(ZASK_ALGORITHM_EXECUTE, nullptr);
        return statuses.empty() ? 0 : statuses.front();
    }
    static std::shared_ptr<AlgorithmInputInfo> info(int32_t source, int32_t type = DATA) {
        auto result = std::make_shared<AlgorithmInputInfo>();
        result->inputSource = source;
        result->inputType = type;
        return result;
    }
    AlgorithmInput pixelInput(uint32_t width = 4, uint32_t height = 4) {
        AlgorithmInput input;
        input.width = width;
        input.height = height;
        input.pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        input.rotateMode = static_cast<LERotateMode>(1);
        input.data = pixels;
        input.dataSize = sizeof(pixels);
        input.xScale = 2.0f;
        return input;
    }
};

}  // namespace

TEST_F(SourceFixture, ImageProducerWrapsPixelsWithoutCopying) {
    SharePtr<ZaskAlgorithmImageProducer> producer(new ZaskAlgorithmImageProducer(app.get()));
    producer->updateStructParam(info(1));
    inputs[1] = pixelInput();
    EXPECT_EQ(run(*producer, context()), 1u);
    auto* image = dynamic_cast<ZaskBlitImage*>(container->getBuffer(node, 0));
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->getData(), pixels);
    EXPECT_FALSE(image->hasOwnMemory());
    EXPECT_EQ(image->getWidth(), 4u);
    EXPECT_EQ(image->getRotateMode(), 1);
    EXPECT_EQ(image->getXScale(), 2.0f);
    EXPECT_FALSE(image->isDirty());
    ASSERT_NE(image->getSrcImage(), nullptr);
    EXPECT_EQ(image->getSrcImage()->getAlign(), 1u);
    auto* hidden = dynamic_cast<ZaskInputBuffer*>(container->getBuffer(node, kHiddenBufferSlot));
    ASSERT_NE(hidden, nullptr);
    EXPECT_EQ(hidden->textureId, 0u);
    EXPECT_EQ(hidden->data, pixels);
    EXPECT_EQ(container->getBuffers(node).size(), 2u);
}

TEST_F(SourceFixture, ProducerFailures) {
    struct Row {
        const char* what;
        AlgorithmType type;
        std::shared_ptr<AlgorithmInputInfo> param;
        bool withInput;
        bool withData;
        uint32_t status;
        const char* logged;
    };
    const Row rows[] = {
        {"image: no info", RAW_IMAGE_PRODUCER, nullptr, true, true, 8, "info != nullptr"},
        {"image: input type 1", RAW_IMAGE_PRODUCER, info(0, 1), true, true, 8,
         "info->inputType == AlgorithmInputType::DATA"},
        {"image: no input", RAW_IMAGE_PRODUCER, info(0), false, true, 32, "AlgorithmImageProducer has no input"},
        {"image: no data", RAW_IMAGE_PRODUCER, info(0), true, false, 32, "findInputRes->second.data"},
        {"texture: no info", EXT_TEXTURE_PRODUCER, nullptr, true, true, 8, "LEAssert_Return failed:info"},
        {"texture: no input", EXT_TEXTURE_PRODUCER, info(0), false, true, 32,
         "AlgorithmExtTextureProducer has no input"},
        {"array: no info", ARRAY_BUFFER_PRODUCER, nullptr, true, true, 8, nullptr},
        {"array: no input", ARRAY_BUFFER_PRODUCER, info(0), false, true, 32, nullptr},
        {"array: no data", ARRAY_BUFFER_PRODUCER, info(0), true, false, 32, "findInputRes->second.data"},
    };
    for (const Row& row : rows) {
        inputs.clear();
        if (row.withInput) {
            inputs[0] = pixelInput();
            if (!row.withData) inputs[0].data = nullptr;
        }
        SharePtr<ZaskAlgorithm> algorithm = app->createAlgorithm([&row] {
            ZaskAlgorithmConfig config;
            config.type = row.type;
            return config;
        }());
        algorithm->updateStructParam(row.param);
        calv_testing::EngineLogCapture log;
        EXPECT_EQ(run(*algorithm, context()), row.status) << row.what;
        if (row.logged) {
            EXPECT_EQ(log.count(row.logged), 1) << row.what;
        }
        EXPECT_EQ(container->getBuffer(node, 0), nullptr) << row.what;
    }
}

TEST_F(SourceFixture, ExternalTextureProducerCopiesTheRecordOnlyWhenSlotZeroIsWanted) {
    SharePtr<ZaskAlgorithmExtTextureProducer> producer(new ZaskAlgorithmExtTextureProducer(app.get()));
    producer->updateStructParam(info(0));
    inputs[0].textureId = 17;
    inputs[0].width = 1280;
    EXPECT_EQ(run(*producer, context({3})), 1u);
    EXPECT_EQ(container->getBuffer(node, 0), nullptr);
    EXPECT_EQ(run(*producer, context()), 1u);
    auto* copy = dynamic_cast<ZaskInputBuffer*>(container->getBuffer(node, 0));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->textureId, 17u);
    EXPECT_EQ(copy->width, 1280u);
    EXPECT_EQ(copy->getType(), RESULT_INPUT);
}

TEST_F(SourceFixture, ArrayProducerShowsElementsAndStride) {
    const std::pair<uint32_t, uint32_t> rows[] = {{12, 100}, {0, 5}};
    for (const auto& row : rows) {
        SharePtr<ZaskAlgorithmArrayProducer> producer(new ZaskAlgorithmArrayProducer(app.get()));
        producer->updateStructParam(info(0));
        inputs[0] = pixelInput(row.first, row.second);
        EXPECT_EQ(run(*producer, context()), 1u);
        auto* array = dynamic_cast<ZaskArrayBuffer*>(container->getBuffer(node, 0));
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(array->getStride(), row.first == 0 ? 1u : row.first);
        EXPECT_EQ(array->getLength(), row.second);
        EXPECT_EQ(array->getData(), pixels);
    }
}

TEST_F(SourceFixture, TextureBlitterParametersMirrorTheDestinationSize) {
    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    EXPECT_EQ(blitter->getIntParams().at("texture_blit_dst_width"), 0);
    EXPECT_TRUE(blitter->isParamDirty("texture_blit_dst_height"));
    EXPECT_TRUE(blitter->checkInputSupport(0, RESULT_INPUT));
    auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
    params->dstWidth = 320;
    params->dstHeight = 180;
    blitter->clearDirty();
    blitter->updateStructParam(params);
    EXPECT_EQ(blitter->getIntParams().at("texture_blit_dst_width"), 320);
    EXPECT_FALSE(blitter->isParamDirty("texture_blit_dst_width"));

    std::unordered_map<std::string, int64_t> overridden{{"texture_blit_dst_width", 1}};
    ZaskAlgorithmParamOverrides overrides;
    overrides.intParams = &overridden;
    params->dstWidth = 640;
    params->dstHeight = 360;
    overrides.structParam = params.get();
    blitter->doFixParams(&overrides);
    EXPECT_EQ(blitter->getIntParams().at("texture_blit_dst_width"), 320);
    EXPECT_EQ(blitter->getIntParams().at("texture_blit_dst_height"), 360);
    calv_testing::EngineLogCapture log;
    blitter->updateStructParam(nullptr);  // null is ignored before the hook
    EXPECT_EQ(blitter->getIntParams().at("texture_blit_dst_height"), 360);
}

TEST_F(SourceFixture, TextureBlitterInputCases) {
    SharePtr<ZaskAlgorithmTextureBlitter> blitter(new ZaskAlgorithmTextureBlitter(app.get()));
    auto inputBuffer = [this](uint32_t texture, bool withPixels) {
        auto buffer = SharePtr<ZaskBuffer>(container->createBuffer(RESULT_INPUT));
        auto* input = static_cast<ZaskInputBuffer*>(buffer.get());
        input->textureId = texture;
        input->width = 4;
        input->height = 4;
        input->pixelFormat = LE_PIXEL_FORMAT_RGBA8;
        input->data = withPixels ? pixels : nullptr;
        return buffer;
    };
    {
        auto ctx = context();
        EXPECT_EQ(run(*blitter, ctx), 16u);  // no input buffers at all
        ctx.inputBuffers[0] = inputBuffer(9, true);
        ctx.enabledOutputs.clear();
        EXPECT_EQ(run(*blitter, ctx), 16u);
    }
    {
        calv_testing::EngineLogCapture log;
        auto ctx = context();
        ctx.inputBuffers[1] = inputBuffer(9, true);
        EXPECT_EQ(run(*blitter, ctx), 32u);
        EXPECT_EQ(log.count("findItRes != nodeContext.inputBuffers.end()"), 1);
        ctx.inputBuffers[0] = nullptr;
        EXPECT_EQ(run(*blitter, ctx), 32u);
        EXPECT_EQ(log.count("AlgorithmTextureBlitter inputBuffer is null"), 1);
    }
    {
        auto ctx = context();
        ctx.inputBuffers[0] = inputBuffer(0, false);
        EXPECT_EQ(run(*blitter, ctx), 8u);
        EXPECT_EQ(container->getBuffer(node, 0), nullptr);
    }
    {
        // Texture and pixels: the pixels are wrapped, the read parameters ignored.
        auto params = std::make_shared<ZaskAlgorithmTextureBlitter::PixelReadParams>();
        params->dstWidth = 2;
        blitter->updateStructParam(params);
        auto ctx = context();
        ctx.inputBuffers[0] = inputBuffer(9, true);
        EXPECT_EQ(run(*blitter, ctx), 1u);
        auto* image = dynamic_cast<ZaskBlitImage*>(container->getBuffer(node, 0));
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->getData(), pixels);
        EXPECT_EQ(image->getWidth(), 4u);
    }
}
