// The face attribute wrapper against the scripted face-GAN module and
// beauty-attribute predictor.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "effect/algorithm/FaceAttributes/FaceAttributesAlgorithm.h"
#include "effect/base/EffectManager.h"
#include "effect/base/ResourceFinder.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/event/IEventProducer.h"
#include "effect/effect_framework/event/VqeEvent.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"
#include "vision/api/testing/ScriptedFaceAttributeModules.h"

using VQE::FaceAttributesAlgorithm;
using VQE::FaceAttributesTask;
using vision::testing::ScriptedFaceBeautyModule;
using vision::testing::ScriptedFaceGanModule;

namespace {

struct AttrModels {
    std::string path;
    AttrModels(bool beauty, bool gan) {
        char name[] = "/tmp/calv_attr_XXXXXX";
        path = mkdtemp(name);
        mkdir((path + "/zvfaceattrmodel").c_str(), 0755);
        mkdir((path + "/faceganmodel").c_str(), 0755);
        if (beauty) std::ofstream(path + "/zvfaceattrmodel/zv_beauty_attr6_v2.0.model") << "beauty";
        if (gan) std::ofstream(path + "/faceganmodel/zv_facegan_class_v4.0.model") << "gan";
    }
    ~AttrModels() {
        ResFinder::GetResCollect()->detach(this);
        std::system(("rm -rf " + path).c_str());
    }
};

struct AttrEvents : VQS::IEventProducer {
    std::vector<int32_t> counts;
    bool handle(const VQS::NtfEvent<algorithm_result_face_attrs_st>* event) {
        counts.push_back(event->m_data.face_count);
        return true;
    }
};

struct TextReceiver : VRC::Receiver {
    std::vector<std::string> texts;
    bool Update(unsigned int id, long first, long second, const char* text) override {
        if (id == 34) {
            EXPECT_EQ(first, 10);
            EXPECT_EQ(second, 0);
            texts.push_back(text ? text : "");
        }
        return false;
    }
};

class FaceAttributesTest : public ::testing::Test {
protected:
    void SetUp() override {
        VRC::MainRunLoop::instance().bindCurrentThread();
        VRC::MessageCenter::init();
        VRC::MessageSender::init();
        VRC::MessageCenter::setSender(new VRC::MessageSender());
        VRC::MessageCenter::attachAllMsgsReceiver(&receiver);
        events.InitEventSystem(effectManager.getEventSystem());
        ASSERT_TRUE(events.addConsumerFunc(&AttrEvents::handle));
    }
    void TearDown() override { VRC::MessageCenter::detachAllMsgsReceiver(&receiver); }

    std::unique_ptr<FaceAttributesAlgorithm> ready() {
        auto w = std::make_unique<FaceAttributesAlgorithm>();
        ResourceFinder f(&models, ResourceFinder::createFromFileDir(&models, models.path.c_str()), nullptr);
        EXPECT_EQ(w->init(&f), 0);
        VqeRequirement req;
        req.setAlgorithm(49);
        w->enableAlgorithm(req);
        return w;
    }
    void setFaces(int n) {
        faces.face_info.face_count = n;
        faces.image_face_info.face_count = n;
        for (int i = 0; i < n; ++i) faces.image_face_info.base_infos[i].id = 300 + i;
        bundle.SetHandle("facedetect", &faces);
    }
    algorithm_result_face_attrs_st* run(FaceAttributesAlgorithm& w, int format = 0) {
        w.process(pixels.data(), 4, 4, 0, format, bundle, 1, 1, &effectManager);
        effectManager.getEventSystem()->processNtf(10000);
        VRC::MainRunLoop::instance().pump();
        return static_cast<algorithm_result_face_attrs_st*>(bundle.GetHandle("face_attributes"));
    }

    ScriptedFaceGanModule gan;
    ScriptedFaceBeautyModule beauty;
    AttrModels models{true, true};
    algorithm_result_face_st faces;
    std::vector<uint8_t> pixels = std::vector<uint8_t>(64, 1);
    VRC::CBundle bundle;
    VQE::EffectManager effectManager;
    AttrEvents events;
    TextReceiver receiver;
};

TEST_F(FaceAttributesTest, InitFailsWhenAModelIsMissingOrRefused) {
    {
        auto w = ready();
        EXPECT_EQ(beauty.last("FS_CreateFaceBeautyHandlerFromBuf"),
                  "FS_CreateFaceBeautyHandlerFromBuf(config=4, model=beauty)");
        EXPECT_EQ(gan.last("Gan_InitModelFromBuf"), "Gan_InitModelFromBuf(handle=h1, model=gan, 48, 5)");
    }
    EXPECT_EQ(gan.liveHandles() + beauty.liveHandles(), 0);
    struct Case {
        const char* name;
        bool beautyModel, ganModel;
        const char* failing;
    } const cases[] = {
        {"beauty model missing", false, true, nullptr},
        {"gan model missing", true, false, nullptr},
        {"beauty refused", true, true, "FS_CreateFaceBeautyHandlerFromBuf"},
        {"gan refused", true, true, "Gan_InitModelFromBuf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gan.answers.clear();
        beauty.answers.clear();
        if (c.failing) {
            gan.answers[c.failing] = -2;
            beauty.answers[c.failing] = -2;
        }
        AttrModels dir(c.beautyModel, c.ganModel);
        ResourceFinder f(&dir, ResourceFinder::createFromFileDir(&dir, dir.path.c_str()), nullptr);
        FaceAttributesAlgorithm w;
        EXPECT_EQ(w.init(&f), -52);
        EXPECT_EQ(w.attributeHandle(), nullptr);
        EXPECT_EQ(w.ganHandle(), nullptr);
        EXPECT_EQ(gan.liveHandles() + beauty.liveHandles(), 0);
    }
}

TEST_F(FaceAttributesTest, TwoFacesGiveTheRecordAndTheText) {
    setFaces(2);
    gan.output.count = 4;
    for (int r = 0; r < 4; ++r) {
        gan.output.results[r].plump_rate = 0.1f * float(r + 1);
        gan.output.results[r].double_rate = 0.5f + float(r);
    }
    beauty.add(0, "face", 1, 2);
    beauty.add(0, "lwrinkle", 3, 4);
    beauty.add(0, "unknown", 9, 9);
    beauty.add(0, "leyebag", 5, 6);
    beauty.add(0, "face", 1.5f, 2.5f);  // a later entry wins
    beauty.add(1, "eyebrowdist", 7, 8);
    auto w = ready();
    algorithm_result_face_attrs_st* r = run(*w);
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->face_count, 2);
    EXPECT_EQ(r->faces[1].id, 301);
    EXPECT_FLOAT_EQ(r->faces[1].plump_rate[0], 0.3f);
    EXPECT_FLOAT_EQ(r->faces[1].double_rate[1], 3.5f);
    EXPECT_FLOAT_EQ(r->faces[0].attrs[0].value, 1.5f);
    EXPECT_FLOAT_EQ(r->faces[0].attrs[9].score, 4.0f);
    EXPECT_EQ(beauty.last("FS_DoFaceBeautyPredict"),
              "FS_DoFaceBeautyPredict(handle=h1, format=0, width=4, height=4, stride=16, count=2)");

    auto object = [](const std::vector<std::pair<const char*, std::string>>& set, int id) {
        const char* order[] = {"face",     "facelong", "eye",     "jaw",       "facewidth",  "facesmooth",
                               "nosewidth", "forehead", "chin",    "lwrinkle",  "rwrinkle",   "leyebag",
                               "reyebag",  "faceratio", "mouthwidth", "eyeshape", "eyedist", "eyebrowdist"};
        std::string text = "{ \"id\": " + std::to_string(id) + ",";
        for (int i = 0; i < 18; ++i) {
            std::string value = "0", score = "0";
            for (const auto& entry : set) {
                if (std::string(entry.first) == order[i]) {
                    value = entry.second.substr(0, entry.second.find('/'));
                    score = entry.second.substr(entry.second.find('/') + 1);
                }
            }
            text += std::string("\"") + order[i] + "\": " + value + ",\"" + order[i] + "_score\": " + score;
            if (i < 17) text += ",";
        }
        return text + " }";
    };
    const std::string golden = "{ \"face_count\": 2, \"attributions_infos\":[ " +
                               object({{"face", "1.5/2.5"}, {"lwrinkle", "3/4"}, {"leyebag", "5/6"}}, 0) + ", " +
                               object({{"eyebrowdist", "7/8"}}, 1) + "] }";
    ASSERT_EQ(receiver.texts.size(), 1u);
    EXPECT_EQ(receiver.texts[0], golden);
    EXPECT_EQ(events.counts, std::vector<int32_t>{2});
}

TEST_F(FaceAttributesTest, NoFacesOrRefusedRunsNotifyWithCountZeroAndNoText) {
    auto w = ready();
    struct Case {
        const char* name;
        int faces;
        int format;
        const char* failing;
    } const cases[] = {
        {"no face record", -1, 0, nullptr},
        {"no faces", 0, 0, nullptr},
        {"gray frame", 1, 4, nullptr},
        {"three-byte frame", 1, 3, nullptr},
        {"gan fails", 1, 0, "Gan_DoFaceGan"},
        {"predictor fails", 1, 0, "FS_DoFaceBeautyPredict"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gan.answers.clear();
        beauty.answers.clear();
        if (c.failing) {
            gan.answers[c.failing] = -1;
            beauty.answers[c.failing] = -1;
        }
        bundle = VRC::CBundle();
        if (c.faces >= 0) setFaces(c.faces);
        events.counts.clear();
        receiver.texts.clear();
        algorithm_result_face_attrs_st* r = run(*w, c.format);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->face_count, 0);
        EXPECT_EQ(events.counts, std::vector<int32_t>{0});
        EXPECT_TRUE(receiver.texts.empty());
    }
}

TEST_F(FaceAttributesTest, TaskReadsTheFacesCopiedWhenItWasMade) {
    setFaces(1);
    auto w = ready();
    std::unique_ptr<VQE::AlgorithmTask> task(w->generateTask(pixels.data(), 4, 4, 0, bundle, 0.0, 1, 1));
    faces.face_info.face_count = 0;  // the frame moved on
    faces.image_face_info.base_infos[0].id = 999;
    algorithm_result_face_attrs_st record;
    task->setResult(&record);
    task->doExecute();
    EXPECT_EQ(record.face_count, 1);
    EXPECT_EQ(record.faces[0].id, 300);
}

// Both four-byte formats reach the GAN, which is told which one it got.
TEST_F(FaceAttributesTest, GanIsToldWhetherTheFrameHasPixelFormatOne) {
    setFaces(1);
    gan.output.count = 2;
    auto w = ready();
    const struct {
        int format;
        int32_t flag;
    } cases[] = {{0, 0}, {1, 1}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.format);
        gan.lastInput.bgra = -1;
        algorithm_result_face_attrs_st* r = run(*w, c.format);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->face_count, 1);
        EXPECT_EQ(gan.lastInput.bgra, c.flag);
    }
}

}  // namespace
