// The algorithm manager on a real GL frame: the default graph blits the
// 1280 x 720 frame texture to 640 x 360, the face node (over the scripted face
// module) reads the blit, and its adapter publishes a record in the bundle and
// on the bus.

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <string>
#include <vector>

#include "algorithm_graph/Advance/blit/LEBlitterImpl.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "effect/ZaskAlgorithm/ZaskAlgorithmConstants.h"
#include "effect/ZaskAlgorithm/tests/AdapterTestSupport.h"
#include "effect/ZaskAlgorithm/tests/ManagerFixture.h"
#include "effect/ZaskAlgorithm/tests/ScriptedAdapter.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEventSystem.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "platform/gl/testing/GlTestFixture.h"
#include "scene_engine/testing/OwnedAlgorithms.h"

using namespace VQE;

namespace {

constexpr int kW = 1280, kH = 720, kOutW = 640, kOutH = 360;

struct FaceSeen {
    int32_t value;
    int32_t frame;
};

using BusReader = calv_test::RecordEvents<FaceSeen>;

class GlAlgorithmManager : public platform::testing::GlTest {
protected:
    void TearDown() override {
        manager.reset();
        if (frameTexture) glDeleteTextures(1, &frameTexture);
        GlTest::TearDown();
    }

    std::vector<uint8_t> framePixels() const {
        std::vector<uint8_t> src(static_cast<size_t>(kW) * kH * 4);
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                uint8_t* p = &src[(static_cast<size_t>(y) * kW + x) * 4];
                p[0] = static_cast<uint8_t>(x * 255 / (kW - 1));
                p[1] = static_cast<uint8_t>(y * 255 / (kH - 1));
                p[2] = static_cast<uint8_t>(128 + 100 * std::sin(x * 0.01 + y * 0.02));
                p[3] = 255;
            }
        return src;
    }

    calv_test::FaceModels models;
    std::unique_ptr<AlgorithmManager> manager;
    GLuint frameTexture = 0;
};

}  // namespace

TEST_F(GlAlgorithmManager, DefaultGraphBlitsTheFrameForTheFaceNode) {
    const std::vector<uint8_t> src = framePixels();
    glGenTextures(1, &frameTexture);
    glBindTexture(GL_TEXTURE_2D, frameTexture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kW, kH, 0, GL_RGBA, GL_UNSIGNED_BYTE, src.data());
    glBindTexture(GL_TEXTURE_2D, 0);

    VQS::VqeEventSystem bus;
    BusReader reader;
    reader.InitEventSystem(&bus);
    ASSERT_TRUE(reader.addConsumerFunc(&BusReader::handle));

    // The face adapter links its node to the blit and publishes its record.
    calv_test::AdapterScript adapter;
    adapter.nodeName = DEFAUT_FACE_NODE_NAME;
    adapter.resultType = Zask::RESULT_FACE;
    adapter.update = [](Zask::GraphNode* node, RequirementUpdateContext&) {
        Zask::Graph* graph = node->getGraph();
        if (node->getInputNodes().empty()) graph->linkNode(graph->getNode(DEFAUT_BLIT_NODE_NAME), 0, node, 0);
    };
    int frameNumber = 0;
    adapter.convert = [&](ConversionContext& context) {
        auto* record = static_cast<calv_test::ScriptedRecord*>(context.target);
        record->value = 7;
        context.runtimeInfo.bundle->SetHandle("facedetect", record);
        VQS::NtfEvent<FaceSeen> event;
        event.m_layer = 3;
        event.m_data = {record->value, frameNumber};
        bus.outsideNtfEvent(event);
        return true;
    };
    calv_test::ScopedAdapter faceAdapter(Zask::FACE, adapter);

    manager = calv_test::makeManager(false, false, nullptr, &models.finder);
    calv_testing::OwnedAlgorithmManager bridgeOwner;
    LustrinEngine::LEAlgorithmManager& bridge = *bridgeOwner;
    manager->attachAlgorithmManager(&bridge);
    ASSERT_TRUE(manager->checkEnvContext());

    VRC::CBundle bundle;
    vqe_src_texture_st texture;
    texture.textureId = frameTexture;
    texture.width = kW;
    texture.height = kH;
    ZaskRuntimeInfo runtime;
    runtime.srcTexture = &texture;
    runtime.bundle = &bundle;
    runtime.bufferWidth = kOutW;
    runtime.bufferHeight = kOutH;
    const VqeRequirement requirement = calv_test::requirementOf({0}, 1ull << 28);
    for (frameNumber = 0; frameNumber < 2; ++frameNumber) {
        ZaskProcessInfo info = manager->getProcessInfo(requirement, VqeAlgorithmArrayExtParam());
        ASSERT_EQ(manager->prepare(info, runtime), 0);
        ASSERT_EQ(manager->processAlgorithmTexture(info, runtime), 0);
    }
    CALV_EXPECT_NO_GL_ERROR();

    auto* blit = static_cast<Zask::ZaskBlitImage*>(manager->getAlgorithmMidResultBundle().GetHandle("blit"));
    ASSERT_NE(blit, nullptr);
    ASSERT_EQ(blit->getWidth(), static_cast<uint32_t>(kOutW));
    ASSERT_EQ(blit->getHeight(), static_cast<uint32_t>(kOutH));
    const auto* out = static_cast<const uint8_t*>(blit->getData());
    ASSERT_NE(out, nullptr);
    const size_t rowBytes = static_cast<size_t>(blit->getBytesPerRow());
    int worst = 0;
    for (int y = 0; y < kOutH; ++y)
        for (int x = 0; x < kOutW; ++x) {
            // Bilinear at the output centre in source texels, edges clamped.
            double sx = (x + 0.5) * kW / kOutW - 0.5, sy = (y + 0.5) * kH / kOutH - 0.5;
            int x0 = static_cast<int>(std::floor(sx)), y0 = static_cast<int>(std::floor(sy));
            double fx = sx - x0, fy = sy - y0;
            auto texel = [&](int tx, int ty, int c) {
                tx = std::clamp(tx, 0, kW - 1);
                ty = std::clamp(ty, 0, kH - 1);
                return src[(static_cast<size_t>(ty) * kW + tx) * 4 + c];
            };
            for (int c = 0; c < 4; ++c) {
                double v = (1 - fy) * ((1 - fx) * texel(x0, y0, c) + fx * texel(x0 + 1, y0, c)) +
                           fy * ((1 - fx) * texel(x0, y0 + 1, c) + fx * texel(x0 + 1, y0 + 1, c));
                worst = std::max(worst, static_cast<int>(std::lround(std::abs(out[y * rowBytes + x * 4 + c] - v))));
            }
        }
    EXPECT_LE(worst, 2);

    // The face node's module was given the blit in both frames.
    EXPECT_EQ(models.module.predictCount, 2);
    int predictions = 0;
    for (const std::string& call : models.module.calls) {
        if (call.rfind("FS_DoPredict(", 0) != 0) continue;
        ++predictions;
        EXPECT_NE(call.find("pixels=set, format=0, width=640, height=360, stride=2560"), std::string::npos) << call;
    }
    EXPECT_EQ(predictions, 2);
    // The record is in the bundle and, after the drain, on the bus.
    auto* record = static_cast<calv_test::ScriptedRecord*>(bundle.GetHandle("facedetect"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record, manager->getAlgorithmResult(0, 0, Zask::FACE));
    EXPECT_EQ(record->value, 7);
    bus.processNtf(10000);
    ASSERT_EQ(reader.seen.size(), 2u);
    EXPECT_EQ(reader.seen[1].value, 7);
    // The bridge holds the blit and the face result.
    LustrinEngine::LEAlgorithmResult* result = bridge.getLEAlgorithmResultByIndex(0);
    EXPECT_TRUE(result->hasResult(Zask::TEXTURE_BLIT));
    EXPECT_TRUE(result->hasResult(Zask::FACE));
    auto* faces = dynamic_cast<Zask::FaceBuffer*>(result->getResult(Zask::FACE));
    ASSERT_NE(faces, nullptr);
    EXPECT_EQ(faces->faces.size(), 1u);
    EXPECT_EQ(faces->imageWidth, kOutW);
    EXPECT_TRUE(manager->isZaskAlgorithmExecuted(Zask::FACE, 0));
}
