#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmStatisticsInfo.h"
#include "effect/effect_framework/algorithm/ModelInfo.h"
#include "effect/effect_framework/algorithm/ModelLoadEventInfo.h"
#include "effect/effect_framework/algorithm/ModelLoadInfo.h"
#include "foundation/log/TrevixTracker.h"

namespace {

struct Usage {
    std::string name, json, category;
};
std::vector<Usage> g_usage;

int recordUsage(const char* name, const char* json, const char* category) {
    g_usage.push_back({name, json, category});
    return 0;
}

class ModelLoadStatistics : public ::testing::Test {
protected:
    void SetUp() override {
        g_usage.clear();
        VQEBasic::enable_trevix_report(true);
        VQEBasic::effect_add_trevix_func(recordUsage);
    }
    void TearDown() override { VQEBasic::effect_remove_trevix_func(recordUsage); }

    static std::vector<Usage> loadEvents() {
        std::vector<Usage> out;
        for (const auto& u : g_usage) {
            if (u.name == "effect_event_load_model") out.push_back(u);
        }
        return out;
    }
};

TEST_F(ModelLoadStatistics, UntouchedEventIsNeverReported) {
    {
        ModelLoadEventInfo event;
        event.flush();
    }
    EXPECT_TRUE(loadEvents().empty());
}

TEST_F(ModelLoadStatistics, FailedLoadIsReportedOnceThroughFlushOrDestruction) {
    for (bool flushFirst : {true, false}) {
        g_usage.clear();
        {
            auto event = std::make_shared<ModelLoadEventInfo>();
            event->modelInfo()->setAlgorithmName("facedetect");
            event->modelInfo()->setModelName("face/face_det.model");
            event->fillEmptyFileError();
            if (flushFirst) {
                event->flush();
                event->flush();
            }
        }
        auto events = loadEvents();
        ASSERT_EQ(events.size(), 1u) << flushFirst;
        EXPECT_EQ(events[0].category, "performance");
        cJSON* json = cJSON_Parse(events[0].json.c_str());
        ASSERT_NE(json, nullptr);
        EXPECT_EQ(cJSON_GetObjectItem(json, "is_success")->valueint, 0);
        EXPECT_EQ(cJSON_GetObjectItem(json, "error_code")->valueint, -1000);
        EXPECT_STREQ(cJSON_GetObjectItem(json, "error_reason")->valuestring, "empty file");
        // Usage events rewrite sensitive words in strings.
        EXPECT_STREQ(cJSON_GetObjectItem(json, "name")->valuestring, "cake_det.model");
        EXPECT_STREQ(cJSON_GetObjectItem(json, "algorithm_name")->valuestring, "cakedetect");
        cJSON_Delete(json);
    }
}

TEST_F(ModelLoadStatistics, ModelInfoClearKeepsAlgorithmNameAndFlushClears) {
    VQE::ModelInfo info;
    info.setAlgorithmName("hand");
    info.setModelName("hand/hand_v2.model");
    info.setModelPath("/m/hand_v2.model");
    info.setModelSize(42);
    info.clear();
    EXPECT_EQ(info.algorithmName(), "hand");
    EXPECT_EQ(info.name(), "");
    EXPECT_EQ(info.path(), "");
    EXPECT_EQ(info.size(), 0);
    EXPECT_TRUE(info.changed());
    info.setModelName("hand/hand_v2.model");
    info.flush();
    EXPECT_FALSE(info.changed());
    EXPECT_EQ(info.name(), "");
    EXPECT_EQ(info.print(),
              R"({"name":"","md5":"","path":"","model_dir":"","size":0,"algorithm_name":"hand"})");
}

TEST_F(ModelLoadStatistics, DumpsOfEventAndLoadRecord) {
    ModelLoadInfo load;
    auto event = load.createInfo();
    event->modelInfo()->setModelName("seg/hair.model");
    event->setErrorReason("bad");
    EXPECT_EQ(event->print(),
              R"({"name":"hair.model","md5":"","path":"","model_dir":"seg","size":0,"algorithm_name":"",)"
              R"("is_success":true,"error_code":0,"error_reason":"bad"})");
    EXPECT_EQ(load.print(), "[" + event->print() + "]");
    AlgorithmStatisticsInfo stats;
    EXPECT_EQ(stats.print(), "");
    event->clear();
}

TEST_F(ModelLoadStatistics, SystemFlushReportsEachEventOnceAndDropsUnheldRecords) {
    AlgorithmStatisticsInfo stats;
    auto held = stats.createModelInfo();
    {
        auto dropped = stats.createModelInfo();
        dropped->createInfo()->fillEmptyFileError();
        dropped->createInfo();  // nothing set: no report
    }
    held->createInfo()->modelInfo()->setModelName("a.model");
    stats.flush();
    EXPECT_EQ(loadEvents().size(), 2u);
    EXPECT_TRUE(held->events().empty());
    EXPECT_EQ(stats.recordCount(), 1u);
    stats.flush();
    EXPECT_EQ(loadEvents().size(), 2u);
}

}  // namespace
