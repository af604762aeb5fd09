#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/Base/3DBase/base/scene/TimeLineMessageCenter.h"

namespace VQE {
namespace {

struct Payload : vqe_timeline_message_data_base_st {
    int value = 0;
};

std::shared_ptr<vqe_timeline_message_base_st> message(const std::string& key, uint64_t owner, int32_t role,
                                                      std::vector<std::string>* calls, const std::string& tag) {
    auto m = std::make_shared<vqe_timeline_message_base_st>();
    m->key = key;
    m->owner = owner;
    m->role = role;
    if (calls) {
        m->callback = [calls, tag](std::string k, vqe_timeline_message_data_base_st* data) {
            calls->push_back(tag + ":" + k + ":" + std::to_string(static_cast<Payload*>(data)->value));
        };
    }
    return m;
}

}  // namespace

TEST(TimeLineMessageCenterTest, PushCallsEveryRegistrationOfTheKey) {
    TimeLineMessageCenter centre;
    std::vector<std::string> calls;
    centre.registerMessage(message("go", 1, 2, &calls, "a"));
    centre.registerMessage(message("go", 2, 2, &calls, "b"));
    centre.registerMessage(message("go", 3, 2, nullptr, "silent"));  // no callback: skipped
    centre.registerMessage(message("other", 1, 2, &calls, "c"));
    Payload p;
    p.value = 7;
    centre.pushMessageSync("go", &p);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"a:go:7", "b:go:7"}));
    calls.clear();
    centre.pushMessageSync("nobody", &p);
    EXPECT_TRUE(calls.empty());
}

TEST(TimeLineMessageCenterTest, OneRegistrationPerOwnerKeyAndRole) {
    TimeLineMessageCenter centre;
    std::vector<std::string> calls;
    centre.registerMessage(message("go", 1, 2, &calls, "old"));
    centre.registerMessage(message("go", 1, 2, &calls, "new"));  // replaces
    centre.registerMessage(message("go", 1, 1, &calls, "sender"));
    centre.registerMessage(message("go", 0, 2, &calls, "no-owner"));  // refused
    Payload p;
    centre.pushMessageSync("go", &p);
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{"new:go:0", "sender:go:0"}));

    // The key goes when its last registration does.
    auto a = message("k", 5, 2, &calls, "x");
    centre.registerMessage(a);
    EXPECT_EQ(centre.keyCount(), 2u);
    centre.unregisterMessage(a);
    EXPECT_EQ(centre.keyCount(), 1u);
    centre.registerMessage(nullptr);
    centre.unregisterMessage(nullptr);
    EXPECT_EQ(centre.keyCount(), 1u);
}

TEST(TimeLineMessageCenterTest, RecordsDefaultToTheirOwnAddress) {
    vqe_timeline_message_base_st record;
    EXPECT_EQ(record.owner, reinterpret_cast<uintptr_t>(&record));
    EXPECT_EQ(record.role, 3);
}

}  // namespace VQE
