// The effect manager's front for its capabilities: operations reach the
// capability of the calling thread's current context; fixed answers stand in
// for the retired caches.

#include <gtest/gtest.h>

#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/api/tests/ApiTestSupport.h"
#include "effect/base/EffectManager.h"

namespace {

TEST(CapabilityForwards, OperationsReachTheCurrentContextsCapabilities) {
    api_test::TableEntry entry;
    VQE::EffectManager& e = entry.manager();
    // Outside a call frame there is no current context: empty answers.
    e.setRenderCacheIntValue("n", 3);
    EXPECT_EQ(e.getRenderCacheIntValue("n"), 0);
    EXPECT_EQ(e.getTextMaxCount(), -1);
    EXPECT_EQ(e.getInputText(), nullptr);

    VQE::VQEContextSetter setter(e.getContext());
    e.setRenderCacheIntValue("n", 3);
    EXPECT_EQ(e.getRenderCacheIntValue("n"), 3);
    EXPECT_EQ(e.renderCacheCap()->getRenderCacheIntValue("n"), 3);
    e.setRenderCacheIntArray("a", {4, 5});
    EXPECT_EQ(e.getRenderCacheIntArray("a"), (std::vector<int32_t>{4, 5}));
    e.setRenderCacheStringValue("s", "v");
    EXPECT_EQ(e.getRenderCacheStringValue("s"), "v");
    e.setRenderCacheTexture("t", "");
    EXPECT_EQ(e.renderCacheCap()->pendingRequestCount(), 1u);

    e.textCap()->setFontPath("/f.ttf", 1);
    EXPECT_TRUE(e.getFontStatus());
    std::string path;
    int32_t index = 0;
    e.getFontPath(path, index);
    EXPECT_EQ(path, "/f.ttf");
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(e.getFontStatus()) << "taking the font clears its status";
    EXPECT_EQ(e.getFontPath(), "/f.ttf");
    EXPECT_EQ(e.getTextMaxCount(), -1) << "no render manager before init";
}

TEST(CapabilityForwards, RetiredCachesAnswerFixedResults) {
    api_test::TableEntry entry;
    VQE::EffectManager& e = entry.manager();
    EXPECT_EQ(e.setTexCachePath("/tmp"), -1);
    EXPECT_EQ(e.setTexCacheMaxMemSize(1), -1);
    EXPECT_EQ(e.setTexCacheMaxCacheSize(1), -1);
    EXPECT_EQ(e.setTexCachePreloadNum(1), -1);
    EXPECT_EQ(e.setupDataPersistenceDir("/tmp"), -1);
    EXPECT_EQ(e.getTexCacheTotalMemSize(), 0);
    EXPECT_EQ(e.getTexCacheTotalCacheSize(), 0);
    EXPECT_EQ(e.getTexCachePreloadNum(), 0);
    EXPECT_EQ(e.reverseAudioWav("a", "b", 0), 0);
    EXPECT_EQ(e.getJNLocalEditParam(), "");
    EXPECT_EQ(e.processZaskAudio(), -10);
}

}  // namespace
