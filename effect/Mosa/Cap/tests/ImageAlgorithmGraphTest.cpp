// The image algorithm capability's graph path against a recording graph
// manager and algorithm system: what the graph serves leaves the
// requirement of the algorithm system, how images are described to the
// graph, the graph file, the A/B tags and the live manager swap, the photo
// algorithm's graph steps and parameters, and the set-up of the capability's
// own manager.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmManager.h"
#include "scene_engine/testing/OwnedAlgorithms.h"
#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/tests/ImageAlgorithmFakes.h"
#include "effect/ZaskAlgorithm/AlgorithmManager.h"
#include "effect/base/EffectManager.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/base/LustrinEffectManager.h"
#include "effect/base/VQEContext.h"
#include "foundation/tests/EngineLogCapture.h"
#include "render_core/core/CBundle.h"

namespace {

using namespace image_algorithm_test;

char* noFinder(void*, const char*, const char*) { return nullptr; }

VqeRequirement requirementOf(std::initializer_list<int> bits, uint64_t param = 0) {
    VqeRequirement r;
    r.algorithmReq = bitsOf(bits);
    r.algorithmParam = param;
    return r;
}

// A capability over fake factories; with an effect manager when the test
// needs the live side.
class ImageAlgorithmGraph : public ::testing::Test {
protected:
    void SetUp() override { makeCap(nullptr); }

    void makeCap(VQE::EffectManager* effectManager) {
        cap = std::make_unique<VQE::ImageAlgorithmCap>(effectManager);
        cap->setAlgorithmSystemFactory(fakeSystemFactory(&log));
        cap->setAlgorithmManagerFactory([this](VQE::EffectManager* manager) {
            graph.madeFor = manager;
            return std::unique_ptr<VQE::AlgorithmManagerInterface>(new FakeAlgorithmManager(&graph));
        });
        ASSERT_EQ(cap->init("models"), 0);
    }
    FakeAlgorithmSystem* system() { return static_cast<FakeAlgorithmSystem*>(cap->algorithmSystem()); }
    FakeAlgorithmManager* manager() { return static_cast<FakeAlgorithmManager*>(cap->algorithmManager()); }

    AlgorithmLog log;
    GraphLog graph;
    std::unique_ptr<VQE::ImageAlgorithmCap> cap;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(8 * 6 * 4, 7);
};

TEST_F(ImageAlgorithmGraph, GraphServesItsBitsAndTheSystemRunsTheRest) {
    graph.served = bitsOf({0});
    graph.attachments.clear();
    log.results[bitsOf({0}).to_string()].reset(new TaggedResult(10));
    log.results[bitsOf({2}).to_string()].reset(new TaggedResult(12));
    cap->processImageAlgorithm(pixels.data(), 8, 6, "0x101", 0, 0x40, 1, 1.0f, "photo");

    ASSERT_EQ(graph.executed.size(), 1u);
    const GraphLog::Executed& run = graph.executed[0];
    EXPECT_EQ(run.requirement.algorithmReq, bitsOf({0, 2}));
    EXPECT_EQ(run.requirement.algorithmParam, 0x40u);
    EXPECT_EQ(run.runtime.bufferMode, 1);
    EXPECT_EQ(run.runtime.bufferWidth, 8u);
    EXPECT_EQ(run.runtime.bufferHeight, 6u);
    EXPECT_EQ(run.runtime.pipelineIndex, 0);
    EXPECT_EQ(run.runtime.orientation, 1);
    EXPECT_EQ(run.runtime.rotation, 0) << "still images run with the device upright";
    EXPECT_FLOAT_EQ(run.runtime.scaleX, 1.0f);
    EXPECT_TRUE(run.runtime.name.empty());
    EXPECT_EQ(graph.displays.front(), std::make_pair(8, 6));
    EXPECT_EQ(graph.pipelineIndices.front(), 0);
    EXPECT_TRUE(graph.attachments.empty()) << "still images keep the photo manager attached";

    // The system runs only bit 2, and results are stored for both bits.
    ASSERT_GE(log.refreshed.size(), 2u);
    EXPECT_EQ(log.refreshed[0].algorithmReq, bitsOf({2}));
    EXPECT_EQ(log.params[0].requirement.algorithmReq, bitsOf({0, 2})) << "the parameters keep the whole request";
    EXPECT_NE(cap->getImageNativeAlgorithmResult("photo", "1"), nullptr);
    EXPECT_NE(cap->getImageNativeAlgorithmResult("photo", "100"), nullptr);

    // The graph then drops its nodes: a prepare without an image or request.
    const GraphLog::Prepared& last = graph.prepared.back();
    EXPECT_TRUE(last.requirement.algorithmReq.none());
    EXPECT_FALSE(last.hasSource);
    EXPECT_TRUE(log.refreshed.back().algorithmReq.none());
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(ImageAlgorithmGraph, WithoutServedBitsTheGraphIsPreparedButNotRun) {
    graph.served = bitsOf({5});
    cap->processImageAlgorithm(pixels.data(), 8, 6, "101", 0, 0, 0, 1.0f, "r");
    EXPECT_TRUE(graph.executed.empty());
    ASSERT_FALSE(graph.prepared.empty());
    EXPECT_TRUE(graph.prepared.front().hasSource);
    EXPECT_EQ(log.refreshed[0].algorithmReq, bitsOf({0, 2}));
}

TEST_F(ImageAlgorithmGraph, ResultsOfTheActiveGraphAreResetBeforeEachImage) {
    struct Case {
        bool activated;
        std::bitset<128> served;
        size_t pipeResets;
        size_t graphResets;
    } cases[] = {
        {true, bitsOf({0}), 1, 0},   // served: the graph's own results are replaced by the run
        {true, bitsOf({9}), 1, 1},   // not served: stale graph results go too
        {false, bitsOf({0}), 0, 0},  // inactive: nothing of it is touched
    };
    for (const Case& c : cases) {
        graph.activated = c.activated;
        graph.served = c.served;
        graph.pipeResets.clear();
        graph.graphResets.clear();
        cap->processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "r");
        EXPECT_EQ(graph.pipeResets.size(), c.pipeResets) << c.activated << " " << c.served.to_string();
        EXPECT_EQ(graph.graphResets.size(), c.graphResets) << c.activated << " " << c.served.to_string();
        for (int32_t index : graph.pipeResets) EXPECT_EQ(index, 0);
        for (int32_t index : graph.graphResets) EXPECT_EQ(index, 0);
    }
}

TEST_F(ImageAlgorithmGraph, PixelFormatsAsTheGraphReadsThem) {
    graph.served = bitsOf({0});
    struct Case {
        int32_t format;
        int bytesIn;
        int32_t graphFormat;
        int bytesPerPixel;
    } cases[] = {
        {0, 4, 0, 4},  // RGBA as it is
        {1, 4, 1, 4},  // BGRA as it is
        {2, 3, 1, 4},  // BGR: a BGRA copy
        {3, 3, 0, 4},  // RGB: an RGBA copy
        {4, 1, 4, 1},  // one channel
    };
    const int w = 5, h = 3;
    for (const Case& c : cases) {
        std::vector<uint8_t> image(static_cast<size_t>(w * h * c.bytesIn));
        for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(i * 7 + 1);
        graph.executed.clear();
        int32_t count = 0;
        cap->algorithmImageBuffer(w, h, image.data(), 0, "face", &count, c.format, 0.0);
        ASSERT_EQ(graph.executed.size(), 1u) << c.format;
        const GraphLog::Executed& run = graph.executed[0];
        EXPECT_EQ(run.runtime.pixelFormat, c.graphFormat) << c.format;
        EXPECT_EQ(run.runtime.bytesPerRow, w * c.bytesPerPixel) << c.format;
        ASSERT_EQ(run.pixels.size(), static_cast<size_t>(w * h * c.bytesPerPixel)) << c.format;
        for (int p = 0; p < w * h; ++p) {
            for (int ch = 0; ch < c.bytesIn; ++ch)
                ASSERT_EQ(run.pixels[p * c.bytesPerPixel + ch], image[p * c.bytesIn + ch]) << c.format << " " << p;
            if (c.bytesIn == 3) {
                ASSERT_EQ(run.pixels[p * 4 + 3], 255) << c.format << " " << p;
            }
        }
        // The algorithm system still reads the caller's own pixels and format.
        EXPECT_EQ(log.formats.back(), c.format);
    }
}

TEST_F(ImageAlgorithmGraph, UnknownPixelFormatIsLoggedAndLeavesEverythingToTheSystem) {
    graph.served = bitsOf({0});
    calv_testing::EngineLogCapture lines;
    int32_t count = -1;
    EXPECT_EQ(cap->algorithmImageBuffer(8, 6, pixels.data(), 0, "face", &count, 7, 0.0), 0);
    EXPECT_EQ(lines.count("zask not support pixel format 7"), 1);
    EXPECT_TRUE(graph.prepared.empty());
    EXPECT_TRUE(graph.executed.empty());
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({0}));
    EXPECT_EQ(log.formats.back(), 7);
}

TEST_F(ImageAlgorithmGraph, GraphFileJoinsTheGraphAndStoresNoPerBitResults) {
    graph.served = bitsOf({0});
    log.results[bitsOf({0}).to_string()].reset(new TaggedResult(1));
    cap->processImageAlgorithm(pixels.data(), 8, 6, "graphs/face.json", 0, 0, 0, 1.0f, "g");
    ASSERT_FALSE(graph.refreshes.empty());
    const GraphLog::Refresh& refresh = graph.refreshes.front();
    ASSERT_EQ(refresh.paths.size(), 1u);
    EXPECT_EQ(refresh.paths[0], "graphs/face.json");
    EXPECT_EQ(refresh.names[0], "graphs/face.json");
    EXPECT_FALSE(refresh.flag);
    ASSERT_FALSE(graph.prepared.empty());
    EXPECT_EQ(graph.prepared.front().extParam.algGraphConfigPath, "graphs/face.json");
    EXPECT_EQ(cap->scriptResultNameCount(), 0u);
    EXPECT_EQ(cap->nativeResultNameCount(), 0u);

    // Without a file: an empty list and the flag set.
    graph.refreshes.clear();
    cap->processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "g");
    ASSERT_FALSE(graph.refreshes.empty());
    EXPECT_TRUE(graph.refreshes.front().paths.empty());
    EXPECT_TRUE(graph.refreshes.front().flag);
}

TEST(JsonPathEffectTest, NamedByItsPathOrDefault) {
    VQE::JsonPathEffect withPath("a/b.json");
    EXPECT_EQ(withPath.getEffectName(), "a/b.json");
    EXPECT_EQ(withPath.getEffectPath(), "a/b.json");
    EXPECT_TRUE(withPath.getUseZaskAlg());
    VQE::JsonPathEffect empty{std::string()};
    EXPECT_EQ(empty.getEffectName(), "default");
    EXPECT_EQ(empty.getEffectPath(), "");
}

TEST_F(ImageAlgorithmGraph, NamedBufferCountsWhatTheGraphPublished) {
    algorithm_result_cat_face_st graphPets;
    graphPets.face_count = 4;
    log.pets.face_count = 3;
    graph.publishPets = &graphPets;
    graph.served = bitsOf({32});
    int32_t count = 0;
    EXPECT_EQ(cap->algorithmImageBuffer(8, 6, pixels.data(), 0, "petcatface", &count, 0, 0.0), 0);
    EXPECT_EQ(count, 4);
    ASSERT_EQ(graph.executed.size(), 1u);
    // The graph gets the option word; the system only what the graph left.
    EXPECT_EQ(graph.executed[0].requirement.algorithmParam, 0x2000000000000ULL);
    EXPECT_TRUE(log.refreshed.back().algorithmReq.none());
    EXPECT_EQ(log.refreshed.back().algorithmParam, 0x2000000000000ULL);
    EXPECT_EQ(log.params.back().requirement.algorithmParam, 0u);

    // A graph that does not serve the bit leaves the count to the system.
    graph.served.reset();
    EXPECT_EQ(cap->algorithmImageBuffer(8, 6, pixels.data(), 0, "petcatface", &count, 0, 0.0), 0);
    EXPECT_EQ(count, 3);
}

TEST_F(ImageAlgorithmGraph, PhotoEnableRefreshesTheGraphWithoutAnImage) {
    graph.served = bitsOf({0});
    cap->enablePhotoAlgorithm(requirementOf({0, 14}));
    ASSERT_EQ(graph.refreshes.size(), 1u);
    EXPECT_TRUE(graph.refreshes[0].flag);
    EXPECT_EQ(graph.refreshes[0].requirement.algorithmReq, bitsOf({0, 14}));
    ASSERT_EQ(graph.prepared.size(), 1u);
    EXPECT_FALSE(graph.prepared[0].hasSource);
    EXPECT_EQ(graph.prepared[0].runtime.rotation, 2);
    EXPECT_FLOAT_EQ(graph.prepared[0].runtime.scaleY, 1.0f);
    EXPECT_TRUE(graph.executed.empty());
    // The system runs what the graph does not; its parameters keep both bits.
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({14}));
    EXPECT_EQ(log.params.back().requirement.algorithmReq, bitsOf({0, 14}));

    // The caller's parameters: the graph and the system see the union.
    VqeAlgorithmArrayExtParam own;
    own.requirement.setAlgorithm(3);
    own.algGraphConfigPath = "own.json";
    cap->enablePhotoAlgorithm(requirementOf({0}), own);
    EXPECT_EQ(graph.refreshes.back().requirement.algorithmReq, bitsOf({0, 3}));
    ASSERT_EQ(graph.refreshes.back().paths.size(), 1u);
    EXPECT_TRUE(graph.refreshes.back().flag) << "a refresh sets the flag also with a graph file";
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({3}));

    cap->disablePhotoAlgorithm();
    EXPECT_TRUE(graph.prepared.back().requirement.algorithmReq.none());
    EXPECT_TRUE(log.refreshed.back().algorithmReq.none());
    EXPECT_EQ(log.destroyed, 1);
}

TEST_F(ImageAlgorithmGraph, PhotoBufferRunKeepsThePhotoParametersAfterOtherRuns) {
    graph.served = bitsOf({0});
    log.results[bitsOf({0}).to_string()].reset(new TaggedResult(5));
    log.results[bitsOf({1}).to_string()].reset(new TaggedResult(6));
    cap->enablePhotoAlgorithmWithRealTimeMatting(requirementOf({0, 1}));
    // A still image in between leaves its own parameters on the system.
    cap->processImageAlgorithm(pixels.data(), 8, 6, "10", 0, 0, 0, 1.0f, "still");
    ASSERT_TRUE(system()->m_current.mattingExtParam.useNoRealTimeMode);

    graph.executed.clear();
    cap->processBufferWithPhotoAlgorithm("p", pixels.data(), 8, 6, 0, 0);
    EXPECT_FALSE(system()->m_current.mattingExtParam.useNoRealTimeMode);
    EXPECT_FALSE(system()->m_current.petFaceDetectExtParam.useImageMode);
    EXPECT_EQ(system()->m_current.requirement.algorithmReq, bitsOf({0, 1}));
    ASSERT_EQ(graph.executed.size(), 1u);
    EXPECT_FALSE(graph.prepared.back().extParam.mattingExtParam.useNoRealTimeMode);
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({1}));
    EXPECT_NE(cap->getPhotoNativeAlgorithmResultByBitIndex("p", 0), nullptr);
    EXPECT_NE(cap->getPhotoNativeAlgorithmResultByBitIndex("p", 1), nullptr);
}

TEST_F(ImageAlgorithmGraph, PhotoParametersReachTheDetectorAndTheGraphNode) {
    log.detectors[bitsOf({2}).to_string()].reset(new RecordingDetector);
    RecordingDetector& detector = *log.detectors[bitsOf({2}).to_string()];

    cap->setPhotoAlgorithmParam(2, "mode", "fast");
    const std::string* value = detector.getAlgorithmConfig()->GetString("mode");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(*value, "fast");
    ASSERT_EQ(graph.stringParams.size(), 1u);
    EXPECT_EQ(std::get<0>(graph.stringParams[0]), bitsOf({2}));
    EXPECT_EQ(std::get<2>(graph.stringParams[0]), "fast");

    cap->setPhotoAlgorithmIntParam(2, "size", -70000);
    EXPECT_EQ(detector.ints["size"], -70000);
    ASSERT_EQ(graph.intParams.size(), 1u);
    EXPECT_EQ(std::get<2>(graph.intParams[0]), -70000);
    EXPECT_EQ(cap->getPhotoAlgorithmIntParam(2, "size"), std::optional<int32_t>(-70000));

    // No detector for the bit: the graph node still gets the value, reads answer none.
    cap->setPhotoAlgorithmParam(bitsOf({5}), "mode", "slow");
    cap->setPhotoAlgorithmIntParam(5, "size", 3);
    EXPECT_EQ(graph.stringParams.size(), 2u);
    EXPECT_EQ(graph.intParams.size(), 2u);
    EXPECT_EQ(cap->getPhotoAlgorithmIntParam(5, "size"), std::nullopt);

    // Bit indices outside the set reach nobody.
    cap->setPhotoAlgorithmParam(128, "mode", "x");
    cap->setPhotoAlgorithmIntParam(-1, "size", 1);
    EXPECT_EQ(graph.stringParams.size(), 2u);
    EXPECT_EQ(graph.intParams.size(), 2u);
    EXPECT_EQ(cap->getPhotoAlgorithmIntParam(200, "size"), std::nullopt);
}

TEST_F(ImageAlgorithmGraph, NothingOfTheGraphRunsBeforeInitOrAfterRelease) {
    cap->release();
    EXPECT_TRUE(graph.destroyed);
    EXPECT_EQ(cap->algorithmManager(), nullptr);
    VqeRequirement r = requirementOf({0});
    cap->refreshZaskAlgorithm(r, VqeAlgorithmArrayExtParam());
    VRC::CBundle bundle;
    cap->processZaskAlgorithm(VQE::ImageCapBuffer{pixels.data(), 8, 6, 0, 0}, r, bundle,
                              VqeAlgorithmArrayExtParam(), 0, false);
    cap->destroyZaskAlgorithm();
    cap->setPhotoAlgorithmIntParam(0, "k", 1);
    EXPECT_EQ(r.algorithmReq, bitsOf({0}));
    EXPECT_TRUE(graph.prepared.empty());
    EXPECT_TRUE(graph.intParams.empty());
}

// ---- With an effect manager: set-up, A/B tags, the live pass.

class ImageAlgorithmGraphLive : public ImageAlgorithmGraph {
protected:
    void SetUp() override {
        effectManager.setAlgorithmSystemFactory(fakeSystemFactory(&liveLog));
        ASSERT_EQ(effectManager.init(nullptr, &noFinder, "dev", nullptr), 0);
        ASSERT_NE(effectManager.getAlgorithmManager(), nullptr);
        effectManager.getLustrinEffectManager()->setLustrinPhotoAlgorithmManager(&photo);
    }
    // The scene engine's managers outlive the effect manager that points at them.
    calv_testing::OwnedAlgorithmManager photoOwner;
    calv_testing::OwnedAlgorithmManager liveOwner;
    LustrinEngine::LEAlgorithmManager& photo = *photoOwner;
    LustrinEngine::LEAlgorithmManager& live = *liveOwner;
    AlgorithmLog liveLog;
    VQE::EffectManager effectManager;
};

TEST_F(ImageAlgorithmGraphLive, InitMakesAnImageModeManagerForTheEffectManager) {
    effectManager.setCacheDir("/tmp/graph-cache");
    makeCap(&effectManager);
    EXPECT_EQ(graph.madeFor, &effectManager);
    EXPECT_EQ(graph.inits, 1);
    EXPECT_TRUE(graph.config.imageMode);
    EXPECT_EQ(graph.config.cacheDir, "/tmp/graph-cache");
    EXPECT_FALSE(graph.config.useEngine) << "no scene engine in this instance";
    EXPECT_FALSE(graph.config.usePipelineProcessor);
    EXPECT_EQ(graph.abModes, std::vector<int>{0});
    // Active: the scene engine's photo manager takes the results.
    ASSERT_EQ(graph.attachments.size(), 1u);
    EXPECT_EQ(graph.attachments[0], &photo);
    EXPECT_EQ(cap->photoAlgorithmManager(), &photo);

    // A second init replaces the manager; inactive, no photo manager is taken.
    graph = GraphLog();
    graph.activated = false;
    ASSERT_EQ(cap->init("models"), 0);
    EXPECT_TRUE(graph.attachments.empty());
    EXPECT_EQ(cap->photoAlgorithmManager(), nullptr);
}

TEST_F(ImageAlgorithmGraphLive, StickerTagsOfTheLiveGraphAreCopiedBeforeEachRun) {
    makeCap(&effectManager);
    VQE::ZaskABConfig::StatusMap tags = {{3, 1}, {7, -1}};
    effectManager.getAlgorithmManager()->getZaskABConfig()->setStickerAlgorithmTags(tags);
    cap->processImageAlgorithm(pixels.data(), 8, 6, "1", 0, 0, 0, 1.0f, "r");
    EXPECT_EQ(manager()->tags(), tags);
    tags[3] = -1;
    effectManager.getAlgorithmManager()->getZaskABConfig()->setStickerAlgorithmTags(tags);
    cap->enablePhotoAlgorithm(requirementOf({0}));
    EXPECT_EQ(manager()->tags(), tags);
}

TEST_F(ImageAlgorithmGraphLive, LivePassRunsOnTheLivePipelineAndManager) {
    makeCap(&effectManager);
    graph.served = bitsOf({0});
    VQE::AlgorithmManager& own = *effectManager.getAlgorithmManager();
    own.attachAlgorithmManager(&live);
    own.setCurrentPipelineIndex(2);
    graph.attachments.clear();

    VqeAlgorithmArrayExtParam param;
    param.requirement = requirementOf({0, 7});
    VRC::CBundle bundle;
    bundle.SetBool("device_rotation_forward", false);
    effectManager.stepTime(12.5);
    EXPECT_EQ(cap->processImageAlgoSys(8, 6, pixels.data(), 3, param, bundle), 0);
    ASSERT_EQ(graph.executed.size(), 1u);
    EXPECT_EQ(graph.executed[0].attached, &live) << "the live frame's results go to the live manager";
    EXPECT_EQ(graph.executed[0].runtime.pipelineIndex, 2);
    EXPECT_EQ(graph.executed[0].runtime.bundle, &bundle);
    EXPECT_EQ(graph.executed[0].runtime.rotation, 2);
    EXPECT_DOUBLE_EQ(graph.executed[0].runtime.timestamp, 12.5);
    EXPECT_EQ(graph.pipelineIndices.back(), 2);
    // The photo manager is attached again afterwards.
    EXPECT_EQ(graph.attachments, (std::vector<LustrinEngine::LEAlgorithmManager*>{&live, &photo}));
    EXPECT_EQ(log.refreshed.back().algorithmReq, bitsOf({7}));

    // Without a pipeline index of the live graph the pass runs on pipeline 0.
    own.setCurrentPipelineIndex(-1);
    cap->processImageAlgoSys(8, 6, pixels.data(), 3, param, bundle);
    EXPECT_EQ(graph.executed.back().runtime.pipelineIndex, 0);
}

// ---- The real graph manager behind the capability.

TEST_F(ImageAlgorithmGraphLive, RealManagerWithoutSceneEngineLeavesEverythingToTheSystem) {
    VQE::ImageAlgorithmCap real(&effectManager);
    AlgorithmLog realLog;
    real.setAlgorithmSystemFactory(fakeSystemFactory(&realLog));
    ASSERT_EQ(real.init("models"), 0);
    auto* manager = dynamic_cast<VQE::AlgorithmManager*>(real.algorithmManager());
    ASSERT_NE(manager, nullptr);
    EXPECT_TRUE(manager->isImageMode());
    EXPECT_FALSE(manager->isActivated());
    realLog.results[bitsOf({0}).to_string()].reset(new TaggedResult(1));
    real.processImageAlgorithm(pixels.data(), 8, 6, "1", 2, 0, 0, 1.0f, "r");
    EXPECT_EQ(realLog.refreshed.front().algorithmReq, bitsOf({0}));
    EXPECT_NE(real.getImageNativeAlgorithmResult("r", "1"), nullptr);
    real.release();
    EXPECT_EQ(real.algorithmManager(), nullptr);
}

TEST_F(ImageAlgorithmGraphLive, OnlyTheNamedBufferAndLivePassRunWithTheEffectManager) {
    VQE::ImageAlgorithmCap real(&effectManager);
    real.setAlgorithmSystemFactory([] { return std::unique_ptr<VQE::AlgorithmSystemInterface>(new VQE::AlgorithmSystem); });
    real.setAlgorithmManagerFactory([this](VQE::EffectManager*) {
        return std::unique_ptr<VQE::AlgorithmManagerInterface>(new FakeAlgorithmManager(&graph));
    });
    ASSERT_EQ(real.init("models"), 0);
    auto* system = dynamic_cast<VQE::AlgorithmSystem*>(real.algorithmSystem());
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->effectManager(), &effectManager);
    // No detector exists for these bits: only who the system passes on is seen.
    real.processImageAlgorithm(pixels.data(), 8, 6, "0", 0, 0, 0, 1.0f, "r");
    EXPECT_EQ(system->effectManager(), nullptr);
    int32_t count = 0;
    real.algorithmImageBuffer(8, 6, pixels.data(), 0, "sky", &count, 0, 0.0);
    EXPECT_EQ(system->effectManager(), &effectManager);
    real.enablePhotoAlgorithm(requirementOf({14}));
    real.processBufferWithPhotoAlgorithm("p", pixels.data(), 8, 6, 0, 0);
    EXPECT_EQ(system->effectManager(), nullptr);
    VRC::CBundle bundle;
    real.processImageAlgoSys(8, 6, pixels.data(), 0, VqeAlgorithmArrayExtParam(), bundle);
    EXPECT_EQ(system->effectManager(), &effectManager);
    real.release();
}

// ---- Freeing the render-target copy.

class PipelineRecordingManager : public VQE::EffectManager {
public:
    int cleanPipelineProcessorTask(bool freeFrames) override {
        cleans.push_back(freeFrames);
        return 0;
    }
    std::vector<bool> cleans;
};

TEST(ImageAlgorithmRenderTarget, ClearingAsksForThePipelineProcessorTasksToBeFreed) {
    PipelineRecordingManager effectManager;
    VQE::ImageAlgorithmCap cap(&effectManager);
    cap.convertRenderTargetToCpuImageBuffer("none", 4, 2, 0, 0);
    ASSERT_TRUE(cap.getCpuImageBufferForRead());
    cap.clearAllocatedCpuImageBuffer();
    EXPECT_EQ(effectManager.cleans, std::vector<bool>{true});
    EXPECT_FALSE(cap.getCpuImageBufferForRead());
}

}  // namespace
