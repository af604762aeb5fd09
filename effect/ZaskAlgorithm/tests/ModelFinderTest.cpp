#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "effect/ZaskAlgorithm/AlgorithmResourceFinder.h"
#include "effect/ZaskAlgorithm/tests/TempFolder.h"
#include "effect/base/ResourceFinder.h"
#include "foundation/log/TrevixTracker.h"
#include "render_core/testing/LogCapture.h"

using calv_test::TempFolder;
using Zask::AlgorithmResourceFinder;
using Zask::ZaskAlgorithmModel;

namespace {

// The host's finder: "file://<models>/<name>".
std::string g_modelsFolder;
char* hostFinder(void*, const char*, const char* name) {
    std::string uri = "file://" + g_modelsFolder + "/" + (name ? name : "");
    return strdup(uri.c_str());
}

std::mutex g_eventLock;
std::vector<std::string> g_events;
int recordEvent(const char* event, const char* json, const char*) {
    std::lock_guard<std::mutex> lock(g_eventLock);
    if (std::string(event) == "effect_event_load_model") g_events.push_back(json);
    return 0;
}

// The hostile world: models, cache and effect folders, an outside folder, and links out.
struct ModelFinder : ::testing::Test {
    TempFolder root{"model_finder"};
    std::string models, cache, effect, outside;
    ResourceFinder hostFinderObject{nullptr, &hostFinder, nullptr};
    AlgorithmResourceFinder finder{&hostFinderObject};

    void SetUp() override {
        models = root.path() + "/models";
        cache = root.path() + "/cache";
        effect = root.path() + "/effect";
        outside = root.path() + "/outside";
        root.write("models/face.model", "FACE");
        root.write("cache/cached.model", "CACHED");
        root.write("effect/own.model", "OWN");
        root.write("effect/config.json", "{}");
        root.write("outside/secret.model", "SECRET");
        std::filesystem::create_symlink(outside + "/secret.model", models + "/link.model");
        g_modelsFolder = models;
        finder.setModelDir(models);
        finder.setCacheDir(cache.c_str());
        finder.setEffectRoots({effect});
        VQEBasic::effect_add_trevix_func(&recordEvent);
        std::lock_guard<std::mutex> lock(g_eventLock);
        g_events.clear();
    }
    void TearDown() override { VQEBasic::effect_remove_trevix_func(&recordEvent); }

    size_t events() {
        std::lock_guard<std::mutex> lock(g_eventLock);
        return g_events.size();
    }
};

}  // namespace

TEST_F(ModelFinder, ModelPathsStayInsideTheirFolders) {
    struct Row {
        std::string what;
        std::string name;
        std::string path;
        bool absolute;
        std::string content;  // empty: not found
    };
    const std::vector<Row> rows = {
        {"host finder by name", "face.model", "", false, "FACE"},
        {"name is a file in the model folder", models + "/face.model", "", false, "FACE"},
        {"name is a file of the active effect", effect + "/own.model", "", false, "OWN"},
        {"absolute flag inside the cache", "cached", cache + "/cached.model", true, "CACHED"},
        {"name is a file outside", outside + "/secret.model", "", false, ""},
        {"absolute flag outside", "secret", outside + "/secret.model", true, ""},
        {"dot-dot out of the model folder", models + "/../outside/secret.model", "", false, ""},
        {"link out of the model folder", models + "/link.model", "", false, ""},
        {"absolute flag without a path", "x", "", true, ""},
        {"missing model", "missing.model", "", false, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ZaskAlgorithmModel model;
        model.name = row.name;
        model.path = row.path;
        model.absolutePath = row.absolute;
        calv_test::LogCapture log;
        const bool found = finder.findResource(model);
        EXPECT_EQ(found, !row.content.empty());
        if (found) {
            ASSERT_NE(model.data, nullptr);
            EXPECT_EQ(std::string(model.data, static_cast<size_t>(model.size)), row.content);
            delete[] model.data;
        } else {
            EXPECT_EQ(model.data, nullptr);
        }
        const bool refused = row.what.find("outside") != std::string::npos || row.what.find("out of") != std::string::npos;
        if (refused) {
            EXPECT_TRUE(log.contains("refused")) << log.text();
            EXPECT_EQ(log.levelOf("refused"), VQEBasic::VQELog::callbackLevel(6));
        }
    }
}

TEST_F(ModelFinder, FailuresAreReportedOnceUntilReset) {
    Zask::ZaskAlgorithmModelEvent failure;
    failure.model.name = "dir/face_v2.model";
    failure.algorithmType = 4;
    failure.algorithmId = 77;
    failure.result = -1000;
    finder.reportEvent(failure);
    finder.reportEvent(failure);
    ASSERT_EQ(events(), 1u);
    {
        std::lock_guard<std::mutex> lock(g_eventLock);
        const std::string& json = g_events[0];
        EXPECT_NE(json.find("\"error_reason\":\"empty file\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"error_code\":-1000"), std::string::npos) << json;
        EXPECT_NE(json.find("\"is_success\":0"), std::string::npos) << json;
        // Usage events rewrite the sensitive word in their strings.
        EXPECT_NE(json.find("\"algorithm_name\":\"cake\""), std::string::npos) << json;
        EXPECT_NE(json.find("\"name\":\"cake\""), std::string::npos) << json;
    }
    // Another code, another algorithm object: new keys.
    failure.result = -3;
    finder.reportEvent(failure);
    failure.algorithmId = 78;
    finder.reportEvent(failure);
    EXPECT_EQ(events(), 3u);
    finder.reset();
    finder.reportEvent(failure);
    EXPECT_EQ(events(), 4u);
    // Successes are never remembered.
    Zask::ZaskAlgorithmModelEvent success = failure;
    success.result = 0;
    finder.reportEvent(success);
    finder.reportEvent(success);
    EXPECT_EQ(events(), 6u);
}

TEST_F(ModelFinder, ConfigurationFilesOnlyFromActiveEffects) {
    std::string text;
    EXPECT_TRUE(finder.readEffectConfigFile(effect + "/config.json", text));
    EXPECT_EQ(text, "{}");
    calv_test::LogCapture log;
    EXPECT_FALSE(finder.readEffectConfigFile(outside + "/secret.model", text));
    EXPECT_FALSE(finder.readEffectConfigFile(effect + "/../outside/secret.model", text));
    EXPECT_TRUE(log.contains("refused"));
    finder.setEffectRoots({});
    EXPECT_FALSE(finder.readEffectConfigFile(effect + "/config.json", text));
}

TEST_F(ModelFinder, CacheFolder) {
    AlgorithmResourceFinder fresh(nullptr);
    EXPECT_EQ(fresh.getCacheDir(), "./");
    fresh.setCacheDir("/tmp/x");
    EXPECT_EQ(fresh.getCacheDir(), "/tmp/x");
    fresh.setCacheDir(nullptr);
    EXPECT_EQ(fresh.getCacheDir(), "./");
}
