#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/NameManager.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace {

using LustrinEngine::Name;
using LustrinEngine::NameManager;

TEST(Name, OneEntryPerTextCountsItsLiveNames) {
    Name a("name-test-shared");
    int before = a.refCount();
    {
        Name b("name-test-shared");
        Name c = b;
        EXPECT_EQ(a.refCount(), before + 2);
        EXPECT_TRUE(a == c);
        EXPECT_EQ(a.getHash(), c.getHash());
    }
    EXPECT_EQ(a.refCount(), before);
}

TEST(Name, EmptyTextIsTheManagersEntryWithHashZero) {
    Name empty("");
    EXPECT_TRUE(empty.isEmpty());
    EXPECT_EQ(empty.getHash(), 0u);
    EXPECT_EQ(empty.getBucket(), 0u);
    EXPECT_TRUE(empty == Name());
    // The manager holds the empty entry, so no Name's release frees it.
    EXPECT_GE(empty.refCount(), 2);
}

TEST(Name, LastReleaseFreesTheEntryAndInterningAgainMakesANewOne) {
    NameManager* table = NameManager::shared();
    int before = table->entryCount();
    uint32_t hash;
    {
        Name n("name-test-transient");
        hash = n.getHash();
        EXPECT_EQ(table->entryCount(), before + 1);
    }
    EXPECT_EQ(table->entryCount(), before);
    EXPECT_FALSE(Name(hash).isValid());
    Name again("name-test-transient");
    EXPECT_EQ(again.refCount(), 1);
    EXPECT_EQ(again.getHash(), hash);
}

TEST(Name, TextsSharingTheLow12BitsStayDistinct) {
    // Find two texts whose hashes differ but share a bucket.
    std::vector<std::string> texts;
    uint32_t bucket = NameManager::hashText("collide-0", 9) & NameManager::kBucketMask;
    texts.push_back("collide-0");
    for (int i = 1; texts.size() < 2 && i < 200000; ++i) {
        std::string t = "collide-" + std::to_string(i);
        uint32_t h = NameManager::hashText(t.data(), t.size());
        if ((h & NameManager::kBucketMask) == bucket && h != NameManager::hashText("collide-0", 9)) texts.push_back(t);
    }
    ASSERT_EQ(texts.size(), 2u);
    Name a(texts[0]), b(texts[1]);
    EXPECT_EQ(a.getBucket(), b.getBucket());
    EXPECT_NE(a.getHash(), b.getHash());
    EXPECT_FALSE(a == b);
    EXPECT_EQ(a.str(), texts[0]);
    EXPECT_EQ(b.str(), texts[1]);
    EXPECT_TRUE(Name(b.getHash()) == b);
}

TEST(Name, HashIsTheByteRecurrenceUpToTheFirstZero) {
    std::string text = "u_CameraFrustumBottomPlane-0123456789";
    for (size_t n = 0; n <= text.size(); ++n) {
        uint32_t h = n ? 5381u : 0u;
        for (size_t i = 0; i < n; ++i) h = h * 33u + static_cast<unsigned char>(text[i]);
        EXPECT_EQ(NameManager::hashText(text.data(), n), h) << n;
        // Interning the same text again finds its entry, whatever its length.
        Name first(text.substr(0, n)), again(text.substr(0, n));
        EXPECT_EQ(first.id(), again.id()) << n;
        if (n > 0) {
            std::string changedLast = text.substr(0, n);
            changedLast.back() = '#';
            EXPECT_NE(Name(changedLast).id(), first.id()) << n;
        }
    }
    std::string withZero("ab\0cd", 5);
    EXPECT_EQ(Name(withZero).getHash(), Name("ab").getHash());
}

TEST(Name, UnknownHashGivesNoEntry) {
    Name none(uint32_t(0xdeadbeefu));
    EXPECT_FALSE(none.isValid());
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.str(), "");
}

TEST(Name, NamesStayValidAcrossTwoEngineManagers) {
    Name kept;
    {
        LustrinEngine::QuorerManager first;
        first.init();
        EXPECT_EQ(first.getNameManager(), NameManager::shared());
        kept = Name("name-test-across-managers");
    }
    LustrinEngine::QuorerManager second;
    second.init();
    EXPECT_EQ(kept.str(), "name-test-across-managers");
    EXPECT_TRUE(kept == Name("name-test-across-managers"));
    EXPECT_EQ(second.getNameManager(), NameManager::shared());
}

TEST(Name, ConcurrentInterningAndReleasingKeepsCounts) {
    Name anchor("name-test-threads");
    int before = anchor.refCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([] {
            for (int i = 0; i < 2000; ++i) {
                Name a("name-test-threads");
                Name b("name-test-thread-" + std::to_string(i % 16));
                Name c = a;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(anchor.refCount(), before);
}

}  // namespace
