// Cache and resource-loading calls on an initialised instance (real render
// manager on a real context).

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "effect/api/tests/ApiTestSupport.h"
#include "effect/api/vqe_effect_cache_api.h"
#include "effect/api/vqe_effect_log_api.h"
#include "effect/base/ImageManager.h"
#include "effect/base/RenderManager.h"
#include "platform/gl/testing/GlTestFixture.h"

namespace {

char* noFinder(void*, const char*, const char*) { return nullptr; }

class GlCacheApi : public platform::testing::GlTest {
protected:
    void SetUp() override {
        platform::testing::GlTest::SetUp();
        entry = std::make_unique<api_test::TableEntry>();
        ASSERT_EQ(vqe_effect_set_render_api(entry->handle(), 1), 0);
        ASSERT_EQ(vqe_effect_init_with_resource_finder_v2(entry->handle(), 16, 8, &noFinder, nullptr, "gl"), 0);
    }
    void TearDown() override {
        entry.reset();  // GL objects go while the context is current
        platform::testing::GlTest::TearDown();
    }
    std::unique_ptr<api_test::TableEntry> entry;
};

TEST_F(GlCacheApi, MemoryLimitReachesTheImageCache_LoadingWithoutEffectIsReady_CleanCacheRuns) {
    void* h = entry->handle();
    VQE::RenderManager* render = entry->manager().renderManager();
    ASSERT_NE(render, nullptr);
    ASSERT_NE(render->getImageManager(), nullptr);

    EXPECT_EQ(vqe_effect_set_max_memcache(h, 12), 0);
    EXPECT_EQ(render->getImageManager()->getMemoryLimit(), int64_t{12} << 20);
    // The largest value means "no limit", never a wrapped (zero) one.
    EXPECT_EQ(vqe_effect_set_max_memcache(h, 0xffffffffu), 0);
    EXPECT_EQ(render->getImageManager()->getMemoryLimit(), int64_t{INT32_MAX} << 20);

    EXPECT_EQ(vqe_effect_load_resource_with_timeout(h, 1000), 0);  // nothing selected: nothing to wait for
    vqe_effect_clean_cache(h);
    EXPECT_EQ(vqe_effect_load_resource_with_timeout(h, 1000), 0);

    // The monitor round trip on a live instance: start, stop, one frame's
    // monitor step makes the record, the content call hands it out once.
    vqe_effect_monitor_start(h);
    entry->manager().monitor().onAlgorithmPassStart();
    vqe_effect_monitor_stop(h);
    entry->manager().monitor().excuteMonitor();
    const char* text = vqe_effect_get_monitor_content(h);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text[0], '{');
}

}  // namespace
