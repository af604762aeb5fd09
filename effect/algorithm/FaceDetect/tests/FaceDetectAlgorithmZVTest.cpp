// The face detection wrapper against the scripted face module: model loading
// and its failure codes, task configuration, the run into the face record,
// the event without hidden faces, the blink latch and the face-count message.

#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <cjson/cJSON.h>

#include "effect/algorithm/FaceDetect/FaceDetectAlgorithmZV.h"
#include "effect/base/EffectABConfig.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeAlgorithmArrayExtParam.h"
#include "effect/base/Calvorine.h"
#include "effect/base/CpuImageBuffer.h"
#include "effect/effect_framework/algorithm/AlgorithmFactory.h"
#include "effect/effect_framework/algorithm/AlgorithmFrameTask.h"
#include "effect/effect_framework/algorithm/AlgorithmSystem.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "render_core/testing/LogCapture.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/testing/ScriptedFaceModules.h"

using VQE::FaceDetectAlgorithmZV;
using vision::testing::ScriptedFaceModule;

namespace {

const char* const kBase = "zvfacemodel/zv_face_v10.0.model";
const char* const kExtra = "zvfacemodel/zv_face_extra_v13.0.model";
const char* const kFast = "zvfacemodel/zv_face_extra_fast_v13.0.model";

struct ModelDir {
    std::string path;
    ModelDir() {
        char name[] = "/tmp/calv_face_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/zvfacemodel").c_str(), 0755);
    }
    ~ModelDir() { std::system(("rm -rf " + path).c_str()); }
    void write(const std::string& name, const std::string& text) const { std::ofstream(path + "/" + name) << text; }
};

struct FaceEvents : VQS::IEventProducer {
    std::vector<algorithm_result_face_st> seen;
    bool handle(const VQS::NtfEvent<algorithm_result_face_st>* event) {
        EXPECT_EQ(event->m_layer, VQS::EVENT_QUEUE_LAYER_3);
        seen.push_back(event->m_data);
        return true;
    }
};

struct CountReceiver : VRC::Receiver {
    std::vector<std::pair<long, long>> got;
    bool Update(unsigned int id, long first, long second, const char*) override {
        if (id == 23) got.emplace_back(first, second);
        return false;
    }
};

// Measures the stack a function needs: it runs on a thread of its own whose
// free stack is painted first, and the lowest byte written below the thread's
// first frame marks the deepest point reached.  The stack is large enough for
// instrumented builds, so a function that needs too much fails the check
// instead of crashing.
class StackProbe {
public:
    static size_t peakUse(const std::function<void()>& fn) {
        StackProbe probe;
        probe.m_fn = &fn;
        probe.m_hasKey = VQE::Calvorine::instance()->contextKey(probe.m_key);
        // The function sees the same effect context as the calling thread.
        if (probe.m_hasKey) probe.m_context = pthread_getspecific(probe.m_key);
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, kStackSize);
        pthread_t thread;
        const bool started = pthread_create(&thread, &attr, &StackProbe::entry, &probe) == 0;
        pthread_attr_destroy(&attr);
        if (!started) {
            ADD_FAILURE() << "probe thread not started";
            return 0;
        }
        pthread_join(thread, nullptr);
        return probe.m_used;
    }

private:
    static constexpr size_t kStackSize = 1 << 20;
    static constexpr unsigned char kPaint = 0xA5;

    static void* entry(void* arg) {
        auto* probe = static_cast<StackProbe*>(arg);
        if (probe->m_hasKey) pthread_setspecific(probe->m_key, probe->m_context);
        pthread_attr_t attr;
        void* base = nullptr;
        size_t size = 0;
        size_t guard = 0;
        pthread_getattr_np(pthread_self(), &attr);
        pthread_attr_getstack(&attr, &base, &size);
        pthread_attr_getguardsize(&attr, &guard);
        pthread_attr_destroy(&attr);
        // Skip a page past the guard: only the free stack below this frame counts.
        const uintptr_t low = reinterpret_cast<uintptr_t>(base) + guard + 4096;
        const uintptr_t top = reinterpret_cast<uintptr_t>(__builtin_frame_address(0));
        paintBelow(low);
        (*probe->m_fn)();
        const uintptr_t deepest = firstWritten(low, top);
        probe->m_used = top > deepest ? top - deepest : 0;
        return nullptr;
    }

    // Paints from low up to a little below this frame; nothing lives there yet.
    __attribute__((noinline, no_sanitize("address"))) static void paintBelow(uintptr_t low) {
        const uintptr_t high = reinterpret_cast<uintptr_t>(__builtin_frame_address(0)) - 1024;
        for (auto* p = reinterpret_cast<volatile unsigned char*>(low);
             p < reinterpret_cast<volatile unsigned char*>(high); ++p) {
            *p = kPaint;
        }
    }

    // Reads memory that instrumented frames left marked: not instrumented itself.
    __attribute__((noinline, no_sanitize("address"))) static uintptr_t firstWritten(uintptr_t low, uintptr_t top) {
        auto* p = reinterpret_cast<volatile unsigned char*>(low);
        while (reinterpret_cast<uintptr_t>(p) < top && *p == kPaint) ++p;
        return reinterpret_cast<uintptr_t>(p);
    }

    const std::function<void()>* m_fn = nullptr;
    bool m_hasKey = false;
    pthread_key_t m_key{};
    void* m_context = nullptr;
    size_t m_used = 0;
};

class FaceDetectWrapperTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir.write(kBase, "base");
        dir.write(kExtra, "extra");
        dir.write(kFast, "fast");
        finder = std::make_unique<ResourceFinder>(&dir, ResourceFinder::createFromFileDir(&dir, dir.path.c_str()),
                                                  nullptr);
        setFastSwitch(false);
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&FaceEvents::handle));
    }
    void TearDown() override {
        ResFinder::GetResCollect()->detach(&dir);
        VQE::EffectABConfig::resetForTesting();
    }

    static void setFastSwitch(bool on) {
        VQE::EffectABConfig::configABValue("enable_fastmode_faceDetect240", &on, VQE::EffectABConfig::AB_BOOL);
    }

    // A wrapper with its module loaded and the sub-options enabled.
    std::unique_ptr<FaceDetectAlgorithmZV> ready(uint64_t subOptions = 0) {
        auto w = std::make_unique<FaceDetectAlgorithmZV>();
        w->setAlgorithmExtParam(&ext);
        EXPECT_EQ(w->init(finder.get()), 0);
        VqeRequirement req;
        req.setAlgorithm(0);
        req.algorithmParam = subOptions;
        w->enableAlgorithm(req);
        return w;
    }

    void run(FaceDetectAlgorithmZV& w, int pixelFormat = 0, float sx = 1.0f, float sy = 1.0f) {
        w.process(pixels.data(), 4, 4, 0, pixelFormat, bundle, sx, sy, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
    }

    algorithm_result_face_st* published() {
        return static_cast<algorithm_result_face_st*>(bundle.GetHandle("facedetect"));
    }

    ModelDir dir;
    std::unique_ptr<ResourceFinder> finder;
    ScriptedFaceModule module;
    VqeAlgorithmArrayExtParam ext;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(4 * 4 * 4, 7);
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    FaceEvents events;
};

TEST_F(FaceDetectWrapperTest, InitStopsAtTheFirstFailingStepWithItsCode) {
    struct Case {
        const char* name;
        bool removeBase, removeExtra;
        int createAnswer, extraAnswer, fastAnswer;
        bool fastSwitch;
        int expected;
        int creates, extras, fasts, live;
    };
    const Case cases[] = {
        {"base missing", true, false, 0, 0, 0, true, -132, 0, 0, 0, 0},
        {"creation fails", false, false, -5, 0, 0, true, -130, 1, 0, 0, 0},
        // A missing extra model leaves its outputs unavailable; the rest loads.
        {"extra missing", false, true, 0, 0, 0, true, 0, 1, 0, 1, 1},
        {"extra rejected", false, false, 0, -7, 0, true, -131, 1, 1, 0, 0},
        {"fast rejected", false, false, 0, 0, -9, true, -134, 1, 1, 1, 0},
        {"fast off", false, false, 0, 0, 0, false, 0, 1, 1, 0, 1},
        {"all loaded", false, false, 0, 0, 0, true, 0, 1, 1, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelDir models;
        if (!c.removeBase) models.write(kBase, "base");
        if (!c.removeExtra) models.write(kExtra, "extra");
        models.write(kFast, "fast");
        ResourceFinder f(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
        ScriptedFaceModule m;
        m.answers["FS_CreateHandlerFromBuf"] = c.createAnswer;
        m.answers["FS_AddExtraModelFromBuf"] = c.extraAnswer;
        m.answers["FS_AddExtraFastModelFromBuf"] = c.fastAnswer;
        setFastSwitch(c.fastSwitch);
        {
            FaceDetectAlgorithmZV w;
            EXPECT_EQ(w.init(&f), c.expected);
            EXPECT_EQ(m.count("FS_CreateHandlerFromBuf"), c.creates);
            EXPECT_EQ(m.count("FS_AddExtraModelFromBuf"), c.extras);
            EXPECT_EQ(m.count("FS_AddExtraFastModelFromBuf"), c.fasts);
            EXPECT_EQ(m.liveHandles(), c.live);
            EXPECT_EQ(w.moduleHandle() != nullptr, c.live == 1);
        }
        EXPECT_EQ(m.liveHandles(), 0);
        EXPECT_EQ(m.badReleases(), 0);
        ResFinder::GetResCollect()->detach(&models);
    }
}

TEST_F(FaceDetectWrapperTest, MissingFastModelStillSucceedsWithoutFastMode) {
    setFastSwitch(true);
    ModelDir models;
    models.write(kBase, "base");
    models.write(kExtra, "extra");
    ResourceFinder f(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
    calv_test::LogCapture log;
    FaceDetectAlgorithmZV w;
    EXPECT_TRUE(w.fastMode());
    EXPECT_EQ(w.init(&f), 0);
    EXPECT_FALSE(w.fastMode());
    EXPECT_TRUE(log.contains("do not use fast-mode faceDetect240"));
    VqeRequirement req;
    req.setAlgorithm(0);
    w.enableAlgorithm(req);
    w.process(pixels.data(), 4, 4, 0, 0, bundle, 1, 1, &effectManager);
    EXPECT_EQ(module.predictCount, 1);
    EXPECT_EQ(module.lastPredictConfig & VQE::FaceDetectTaskZV::kFastConfig, 0u);
    ResFinder::GetResCollect()->detach(&models);
}

TEST_F(FaceDetectWrapperTest, MaximumFaceCountOnlyWithTheMultiFaceSwitchAndInRange) {
    FaceDetectAlgorithmZV w;
    w.setAlgorithmExtParam(&ext);
    w.setAlgorithmIntParam("FaceDetectMaxFaceNum", 3);  // switch off: ignored
    EXPECT_EQ(w.getAlgorithmIntParam("FaceDetectMaxFaceNum"), 5);
    ext.faceDetectExtParam.multiFace = true;
    struct Case {
        const char* name;
        int value, expected;
    } const cases[] = {{"FaceDetectMaxFaceNum", 11, 5}, {"FaceDetectMaxFaceNum", 0, 5}, {"Other", 3, 5},
                       {"FaceDetectMaxFaceNum", 10, 10}, {"FaceDetectMaxFaceNum", 1, 1}};
    for (const Case& c : cases) {
        w.setAlgorithmIntParam(c.name, c.value);
        EXPECT_EQ(w.getAlgorithmIntParam("FaceDetectMaxFaceNum"), c.expected) << c.name << " " << c.value;
    }
    EXPECT_EQ(w.getAlgorithmIntParam("Other"), 0);
}

TEST_F(FaceDetectWrapperTest, InitPassesIntervalAndMaximumAndMultiFaceCreation) {
    ext.requirement.setAlgorithm(0);
    ext.faceDetectExtParam.dectectIntervalTime = 4;
    ext.faceDetectExtParam.multiFace = true;
    auto w = ready();
    EXPECT_EQ(module.last("FS_CreateHandlerFromBuf"), "FS_CreateHandlerFromBuf(config=0x24007f, model=base)");
    EXPECT_EQ(module.count("FS_SetParam(handle=h1, id=1, value=4)"), 1);
    EXPECT_EQ(module.count("FS_SetParam(handle=h1, id=2, value=5)"), 1);
}

TEST_F(FaceDetectWrapperTest, SubOptionsBecomeTheDetectionConfiguration) {
    struct Case {
        uint64_t subOptions;
        int32_t force;
        bool multiFace;
        uint64_t expected;
    } const cases[] = {
        {0x1300000, 0, false, 0x3F},                   // bits 20, 21, 24 -> 0x13 | 0x3F
        {0x30000000, 0, false, 0x300 | 0x3F},          // mask bits pass through
        {0x8000000, 0, false, 0x3F},                   // bit 27 is dropped on enabling
        {0x100000000ull << 4, 0, false, 0x3F},         // the upper word is dropped
        {0, 1, false, 0x1000 | 0x3F},                  // force
        {0, 0, true, 0x40000 | 0x3F},                  // multi-face
        {0, 1, true, 0x1000 | 0x3F},                   // force wins over multi-face
    };
    for (const Case& c : cases) {
        ext = VqeAlgorithmArrayExtParam();
        ext.requirement.setAlgorithm(0);
        ext.forceDetect = c.force;
        ext.faceDetectExtParam.multiFace = c.multiFace;
        auto w = ready(c.subOptions);
        module.clearCalls();
        run(*w);
        EXPECT_EQ(w->lastDetectConfig(), c.expected) << std::hex << c.subOptions;
        EXPECT_EQ(module.lastPredictConfig, c.expected);
    }
}

TEST_F(FaceDetectWrapperTest, WithoutTheExtraModelItsBitsAreNeverAskedFor) {
    // The module refuses a configuration whose extra bits it was not given,
    // so asking for masks or contours would lose every face.
    std::remove((dir.path + "/" + kExtra).c_str());
    ext.requirement.setAlgorithm(0);
    for (const uint64_t subOptions : {0x30000000ull, 0x90000000ull, 0x70000000ull}) {
        auto w = ready(subOptions);
        EXPECT_EQ(module.count("FS_AddExtraModelFromBuf"), 0);
        module.clearCalls();
        run(*w);
        EXPECT_EQ(module.lastPredictConfig, 0x3Fu) << std::hex << subOptions;
    }
}

TEST_F(FaceDetectWrapperTest, WithoutMaskBitsNoMaskIsReadAndNoneIsPublished) {
    module.setFaces(1);
    auto w = ready(0x1300000);
    run(*w);
    EXPECT_EQ(module.count("FS_GetMouthMaskResult"), 0);
    EXPECT_EQ(module.count("FS_GetTeenMaskResult"), 0);
    EXPECT_EQ(module.count("FS_GetFaceMaskResult"), 0);
    ASSERT_NE(published(), nullptr);
    EXPECT_FALSE(published()->mouth_mask);
    EXPECT_FALSE(published()->face_mask);
    auto* mask = static_cast<algorithm_result_face_mask_info_st*>(bundle.GetHandle("face_mask"));
    ASSERT_NE(mask, nullptr);
    EXPECT_EQ(mask->count, 0);
}

TEST_F(FaceDetectWrapperTest, MasksAreCopiedWithTheWarpScaledAndOversizedOnesRefused) {
    module.setFaces(2);
    auto w = ready(0x70000000);  // 0x100, 0x200, 0x400
    run(*w, 0, 2.0f, 4.0f);
    auto* face = static_cast<algorithm_result_face_mask_info_st*>(bundle.GetHandle("face_mask"));
    ASSERT_NE(face, nullptr);
    ASSERT_EQ(face->count, 2);
    EXPECT_EQ(face->entries[0].face_mask_size, 2);
    EXPECT_EQ(face->entries[0].mask[3], 4);
    const float expected[6] = {1, 2, 1, 1.5f, 2, 1};
    for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(face->entries[1].warp_mat[k], expected[k]) << k;
    EXPECT_EQ(published()->face_mask.get(), face);

    // A mask larger than an entry can hold is skipped, not copied.
    module.maskSize = 257;
    module.maskBytes.assign(257 * 257, 9);
    calv_test::LogCapture log;
    run(*w);
    EXPECT_EQ(face->count, 0);
    EXPECT_TRUE(log.contains("refused"));
}

TEST_F(FaceDetectWrapperTest, RunRescalesFacesAndKeepsTheImageCopy) {
    module.setFaces(1);
    const vision::AIFaceInfoBase raw = module.faces.base_infos[0];
    auto w = ready();
    run(*w, 0, 2.0f, 3.0f);
    algorithm_result_face_st* r = published();
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->face_info.face_count, 1);
    EXPECT_FLOAT_EQ(r->face_info.base_infos[0].points_array[5].x, raw.points_array[5].x * 2.0f);
    EXPECT_FLOAT_EQ(r->face_info.base_infos[0].points_array[5].y, raw.points_array[5].y * 3.0f);
    EXPECT_EQ(r->face_info.base_infos[0].rect.bottom, int32_t(float(raw.rect.bottom) * 3.0f));
    EXPECT_FLOAT_EQ(r->image_face_info.base_infos[0].points_array[5].x, raw.points_array[5].x);
    EXPECT_EQ(r->image_bytes_per_row, 16);
    EXPECT_DOUBLE_EQ(r->scale_y, 3.0);
}

// Detections run on the algorithm worker, whose stack is small and is the
// face module's as well: a run, with or without faces to report, keeps its
// whole-record copies (the module's answer, the event) off the stack.
TEST_F(FaceDetectWrapperTest, DetectionLeavesMostOfTheWorkerStackToTheModule) {
    // The module's face block alone is larger than this.
    constexpr size_t kBudget = VQE::AlgorithmSystem::kWorkerStackSize / 8;
    static_assert(sizeof(vision::AIFaceInfo) > kBudget, "the budget no longer tells a record on the stack");
    for (int faces : {0, 2}) {
        module.setFaces(faces);
        auto w = ready();
        events.seen.clear();
        const size_t used = StackProbe::peakUse([&] { run(*w); });
        EXPECT_LT(used, kBudget) << faces << " faces";
        ASSERT_EQ(events.seen.size(), 1u) << faces << " faces";
        EXPECT_EQ(events.seen[0].face_info.face_count, faces);
    }
}

TEST_F(FaceDetectWrapperTest, PixelFormatsTheModuleCannotReadAreRefused) {
    struct Case {
        int format;
        int predicts;
        const char* call;
    } const cases[] = {
        {0, 1, "format=0, width=4, height=4, stride=16"},
        {1, 1, "format=0, width=4, height=4, stride=16"},
        {3, 1, "format=3, width=4, height=4, stride=12"},
        {2, 0, ""},
        {4, 0, ""},
        {5, 0, ""},
    };
    auto w = ready();
    for (const Case& c : cases) {
        module.clearCalls();
        const int before = module.predictCount;
        run(*w, c.format);
        EXPECT_EQ(module.predictCount - before, c.predicts) << c.format;
        if (c.predicts) EXPECT_NE(module.last("FS_DoPredict").find(c.call), std::string::npos) << c.format;
    }
}

TEST_F(FaceDetectWrapperTest, FailedPredictionKeepsThePreviousRecord) {
    module.setFaces(2);
    auto w = ready();
    run(*w);
    module.setFaces(1);
    module.answers["FS_DoPredict"] = -3;
    run(*w);
    EXPECT_EQ(published()->face_info.face_count, 2);
}

TEST_F(FaceDetectWrapperTest, EventLeavesOutMostlyHiddenFacesButTheRecordKeepsThem) {
    module.setFaces(2);
    module.occlusion.faces[0] = {0.1f, 100};
    module.occlusion.faces[1] = {0.9f, 101};
    auto w = ready();
    run(*w);
    EXPECT_EQ(published()->face_info.face_count, 2);
    ASSERT_EQ(events.seen.size(), 1u);
    EXPECT_EQ(events.seen[0].face_info.face_count, 1);
    EXPECT_EQ(events.seen[0].face_info.base_infos[0].id, 100);
    EXPECT_EQ(events.seen[0].face_info.base_infos[1].id, 0);  // freed entries are zeroed
    EXPECT_EQ(events.seen[0].image_face_info.face_count, 1);

    // The second face hidden, the first visible: the later face moves forward.
    module.occlusion.faces[0] = {0.95f, 100};
    module.occlusion.faces[1] = {0.2f, 101};
    run(*w);
    ASSERT_EQ(events.seen.size(), 2u);
    EXPECT_EQ(events.seen[1].face_info.face_count, 1);
    EXPECT_EQ(events.seen[1].face_info.base_infos[0].id, 101);

    // No faces: the event carries the empty record.
    module.setFaces(0);
    run(*w);
    ASSERT_EQ(events.seen.size(), 3u);
    EXPECT_EQ(events.seen[2].face_info.face_count, 0);
}

TEST_F(FaceDetectWrapperTest, BlinkIsReportedInItsFrameAndTheNext) {
    auto w = ready();
    const uint32_t blink = 0x2;
    struct Frame {
        bool blinks;
        bool reported;
    } const frames[] = {{false, false}, {true, true}, {false, true}, {false, false}};
    for (const Frame& f : frames) {
        module.setFaces(1);
        module.faces.base_infos[0].action = f.blinks ? blink : 0u;
        run(*w);
        EXPECT_EQ((published()->face_info.base_infos[0].action & blink) != 0, f.reported);
    }
}

TEST_F(FaceDetectWrapperTest, FaceCountChangePostsOneMessage) {
    VRC::MainRunLoop::instance().bindCurrentThread();
    VRC::MessageCenter::init();
    VRC::MessageSender::init();
    VRC::MessageCenter::setSender(new VRC::MessageSender());
    CountReceiver receiver;
    // Posted messages reach the receivers of every message.
    VRC::MessageCenter::attachAllMsgsReceiver(&receiver);
    auto w = ready();
    w->setChangeMsg(1, true);
    module.setFaces(1);
    run(*w);
    module.setFaces(2);
    run(*w);
    run(*w);
    VRC::MainRunLoop::instance().pump();
    ASSERT_EQ(receiver.got.size(), 2u);  // 0 -> 1, then 1 -> 2
    EXPECT_EQ(receiver.got[1], std::make_pair(1L, 2L));
    VRC::MessageCenter::detachAllMsgsReceiver(&receiver);
}

TEST_F(FaceDetectWrapperTest, ParameterFileCanStopTaskMakingWhileTheOldRecordStays) {
    module.setFaces(1);
    auto w = ready();
    run(*w);
    ASSERT_EQ(module.predictCount, 1);
    dir.write("face.json", R"({"ShouldGenerateTask": false})");
    VRC::CBundle paths;
    paths.SetString("faceDetect", dir.path + "/face.json");
    bundle.SetBundle("algorithm_param_config_path", paths);
    ASSERT_TRUE(w->updateParamIfNeed(&bundle));
    EXPECT_FALSE(w->shouldGenerateTask());
    module.setFaces(2);
    run(*w);
    EXPECT_EQ(module.predictCount, 1);
    ASSERT_NE(published(), nullptr);
    EXPECT_EQ(published()->face_info.face_count, 1);

    // A file without the key goes back to the default.
    dir.write("other.json", R"({"unrelated": 1})");
    paths.SetString("faceDetect", dir.path + "/other.json");
    bundle.SetBundle("algorithm_param_config_path", paths);
    ASSERT_TRUE(w->updateParamIfNeed(&bundle));
    EXPECT_TRUE(w->shouldGenerateTask());
}

TEST(FaceDetectRegistration, BuiltInRegistrationMakesTheFaceWrapperForBitZero) {
    VQE::AlgorithmFactory::clearForTesting();
    VQE::registerBuiltInAlgorithm();
    VQE::AlgorithmBits bits;
    bits.set(0);
    auto made = VQE::AlgorithmFactory::makeAlgorthm(bits);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->getAlgorithmName(), "FaceDetectAlgorithmZV");
    EXPECT_EQ(made->getHandleKey(), "facedetect");
    VQE::AlgorithmFactory::clearForTesting();
}

// In pipeline mode a frame task keeps its own copy of every mask the frame
// produced, and points the bundle at that copy or, for a mask the frame did
// not produce, at the wrapper's empty record of that kind.
TEST_F(FaceDetectWrapperTest, PipelineFrameTaskPublishesMaskCopiesOrEmptyRecords) {
    const char* const keys[] = {"mouth_mask", "teeth_mask", "face_mask"};
    struct Case {
        const char* name;
        uint64_t subOptions;
        int faces;
        bool pipeline;
        bool copied[3];  // else the empty record
    } const cases[] = {
        {"all masks", 0x70000000, 2, true, {true, true, true}},
        {"no face-mask bit", 0x30000000, 2, true, {true, true, false}},
        {"no mask bits", 0x1300000, 2, true, {false, false, false}},
        {"masks asked, no faces", 0x70000000, 0, true, {false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        module.setFaces(c.faces);
        module.maskBytes = {1, 2, 3, 4};
        auto w = ready(c.subOptions);
        bundle = VRC::CBundle();
        run(*w);  // an ordinary frame: the bundle points at the shared records
        const void* shared[3];
        for (int k = 0; k < 3; ++k) shared[k] = bundle.GetHandle(keys[k]);

        VRC::CBundle frameBundle;
        LustrinEngine::SharePtr<VQE::AlgorithmFrameTask> frame(new VQE::AlgorithmFrameTask(&frameBundle));
        VqeRequirement req;
        req.setAlgorithm(0);
        frame->setParam(0, req, 4, 4, -1);
        frame->setPipeline(true);
        auto image = VQE::CpuImageBuffer::wrap(pixels.data(), 4, 4);
        ASSERT_EQ(w->processTask(frame.get(), &effectManager, image.get()), 0);
        ASSERT_NE(frame->getResults().count("facedetect"), 0u);

        for (int k = 0; k < 3; ++k) {
            SCOPED_TRACE(keys[k]);
            auto* mask = static_cast<algorithm_result_face_mask_list_st*>(frameBundle.GetHandle(keys[k]));
            ASSERT_NE(mask, nullptr);
            EXPECT_NE(mask, shared[k]);
            const auto found = frame->getResults().find(keys[k]);
            if (c.copied[k]) {
                ASSERT_NE(found, frame->getResults().end());
                EXPECT_EQ(found->second.get(), mask);
                ASSERT_EQ(mask->count, c.faces);
                EXPECT_EQ(mask->entries[0].mask[3], 4);
            } else {
                EXPECT_EQ(found, frame->getResults().end());
                EXPECT_EQ(mask->count, 0);
            }
        }

        // The next frame rewrites the shared records; the frame task's copies stay.
        module.maskBytes = {9, 9, 9, 9};
        run(*w);
        for (int k = 0; k < 3; ++k) {
            if (!c.copied[k]) continue;
            auto* mask = static_cast<algorithm_result_face_mask_list_st*>(frameBundle.GetHandle(keys[k]));
            EXPECT_EQ(mask->entries[0].mask[3], 4) << keys[k];
        }
        frame->reset();
    }

    // Outside pipeline mode the frame task holds no mask copies.
    module.setFaces(2);
    auto w = ready(0x70000000);
    VRC::CBundle frameBundle;
    LustrinEngine::SharePtr<VQE::AlgorithmFrameTask> frame(new VQE::AlgorithmFrameTask(&frameBundle));
    VqeRequirement req;
    req.setAlgorithm(0);
    frame->setParam(0, req, 4, 4, -1);
    auto image = VQE::CpuImageBuffer::wrap(pixels.data(), 4, 4);
    ASSERT_EQ(w->processTask(frame.get(), &effectManager, image.get()), 0);
    for (const char* key : keys) EXPECT_EQ(frame->getResults().count(key), 0u) << key;
    frame->reset();
}

// Asynchronously the system's worker fills the write slot while the frame
// thread publishes the read slot: a frame shows the detection queued by the
// frame before it, and a record once published is not rewritten by the next
// detection.
TEST_F(FaceDetectWrapperTest, AsynchronousRunOnTheSystemWorkerPublishesOneFrameLater) {
    ASSERT_EQ(FaceDetectAlgorithmZV::registerAlgorithm(), 1);
    VQE::AlgorithmSystem system;
    ASSERT_EQ(system.init(finder.get(), "dev", effectManager.getEventSystem()), 0);
    VqeRequirement req;
    req.setAlgorithm(0);
    ASSERT_EQ(system.refreshAlgorithm(req), 0);
    VQE::AlgorithmBits bit0;
    bit0.set(0);
    auto* w = dynamic_cast<FaceDetectAlgorithmZV*>(system.getAlgorithm(bit0));
    ASSERT_NE(w, nullptr);
    system.setAlgorithmSync(bit0, false);
    auto settle = [w] {
        for (int i = 0; i < 2000 && w->inFlight(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return !w->inFlight();
    };

    module.setFaces(2);
    ASSERT_EQ(system.processWithBuffer(pixels.data(), 4, 4, 0, 0, bundle, 2.0f, 2.0f), 0);
    ASSERT_NE(published(), nullptr);
    EXPECT_EQ(published()->face_info.face_count, 0);  // the detection is still queued
    ASSERT_TRUE(settle());
    EXPECT_EQ(module.predictCount, 1);

    module.setFaces(1);
    ASSERT_EQ(system.processWithBuffer(pixels.data(), 4, 4, 0, 0, bundle, 2.0f, 2.0f), 0);
    algorithm_result_face_st* frame2 = published();
    ASSERT_NE(frame2, nullptr);
    ASSERT_EQ(frame2->face_info.face_count, 2);
    EXPECT_FLOAT_EQ(frame2->face_info.base_infos[1].points_array[5].x,
                    frame2->image_face_info.base_infos[1].points_array[5].x * 2.0f);
    ASSERT_TRUE(settle());
    EXPECT_EQ(module.predictCount, 2);
    EXPECT_EQ(frame2->face_info.face_count, 2);  // the worker wrote the other slot

    ASSERT_EQ(system.processWithBuffer(pixels.data(), 4, 4, 0, 0, bundle, 2.0f, 2.0f), 0);
    ASSERT_NE(published(), frame2);
    EXPECT_EQ(published()->face_info.face_count, 1);
    ASSERT_TRUE(settle());
    system.destoryAlgorithm();
    VQE::AlgorithmFactory::clearForTesting();
}

}  // namespace
