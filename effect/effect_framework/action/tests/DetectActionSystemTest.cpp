// Watched detection actions advanced from the frame's detection records.

#include <gtest/gtest.h>

#include <vector>

#include "effect/effect_framework/action/DetectActionSystem.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "render_core/core/CBundle.h"

using namespace VQE;

namespace {

// One frame's records in a bundle.
struct Frame {
    algorithm_result_face_st faces;
    algorithm_result_hand_st hands;
    algorithm_result_cat_face_st cats;
    VRC::CBundle bundle;

    Frame() {
        bundle.SetHandle("facedetect", &faces);
        bundle.SetHandle("handdetect", &hands);
        bundle.SetHandle("catfacedetect", &cats);
    }
    Frame& face(uint32_t action) {
        faces.face_info.face_count = 1;
        faces.face_info.base_infos[0].action = action;
        return *this;
    }
    Frame& gesture(int32_t action) {
        hands.hand_count = 1;
        hands.hands[0].info.action = action;
        return *this;
    }
};

std::vector<int32_t> run(DetectActionSystem& system, int32_t type, uint64_t action,
                         const std::vector<Frame*>& frames) {
    std::vector<int32_t> statuses;
    for (Frame* frame : frames) {
        system.processAction(frame->bundle);
        statuses.push_back(system.getActionStatus(type, 0, action));
    }
    return statuses;
}

}  // namespace

TEST(DetectActionSystem, StatusesFollowTheFrames) {
    Frame blink, none;
    blink.face(2 | 4);
    none.face(4);
    DetectActionSystem system;
    EXPECT_EQ(system.getActionStatus(1, 0, 2), 0) << "nothing registered";
    system.registerAction(1, 0, 2);
    EXPECT_EQ(run(system, 1, 2, {&blink, &blink, &none, &none}), (std::vector<int32_t>{1, 2, 3, 0}));
    EXPECT_EQ(run(system, 1, 2, {&blink, &none, &blink}), (std::vector<int32_t>{1, 3, 1}));

    // Action 0 is seen every frame.
    DetectActionSystem any;
    any.registerAction(1, 0, 0);
    EXPECT_EQ(run(any, 1, 0, {&none, &none, &none}), (std::vector<int32_t>{1, 2, 2}));

    // A missing record counts as not seen.
    Frame empty;
    empty.bundle = VRC::CBundle();
    EXPECT_EQ(run(system, 1, 2, {&empty}), (std::vector<int32_t>{3}));
}

TEST(DetectActionSystem, HandGestureBits) {
    struct Row {
        const char* what;
        int32_t gesture;
        uint64_t watched;
        int32_t status;
    };
    const Row rows[] = {
        {"gesture 14 on bit 14", 14, 16384, 1},
        {"gesture 15 is not bit 14", 15, 16384, 0},
        {"gesture 46 sets bit 46", 46, 1ull << 46, 1},
        {"gesture 46 does not alias onto bit 14", 46, 1ull << 14, 0},
        {"gesture 31 sets bit 31 only", 31, 1ull << 32, 0},
        {"gesture 63", 63, 1ull << 63, 1},
        {"gesture 64 is not seen", 64, ~0ull, 0},
        {"a negative gesture is not seen", -1, ~0ull, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Frame frame;
        frame.gesture(row.gesture);
        DetectActionSystem system;
        system.registerAction(8, 0, row.watched);
        EXPECT_EQ(run(system, 8, row.watched, {&frame}), (std::vector<int32_t>{row.status}));
    }
}

TEST(DetectActionSystem, RegistrationsAreCountedAndMultiBitTypesAdvance) {
    Frame blink;
    blink.face(2);
    blink.faces.legacy_hands[0].action = 2;
    DetectActionSystem system;
    system.registerAction(1, 0, 2);
    system.registerAction(1, 0, 2);
    system.processAction(blink.bundle);
    system.unRegisterAction(1, 0, 2);
    EXPECT_EQ(system.size(), 1u);
    EXPECT_EQ(system.getActionStatus(1, 0, 2), 1) << "one registration remains, with its status";
    system.unRegisterAction(1, 0, 2);
    EXPECT_EQ(system.size(), 0u);
    system.unRegisterAction(1, 0, 2);  // nothing to remove
    EXPECT_EQ(system.size(), 0u);

    // Face and legacy hand together: one entry per bit, each advanced.
    system.registerAction(1 | 2, 0, 2);
    EXPECT_EQ(system.size(), 2u);
    system.processAction(blink.bundle);
    EXPECT_EQ(system.getActionStatus(1 | 2, 0, 2), 1);
    EXPECT_EQ(system.getActionStatus(2, 0, 2), 1);
    system.processAction(2, 0, 2);  // the legacy hand entry alone, seen again
    EXPECT_EQ(system.getActionStatus(2, 0, 2), 2);
    EXPECT_EQ(system.getActionStatus(1 | 2, 0, 2), 1) << "the face bit answers first";

    // Without registrations the frame step does nothing.
    DetectActionSystem idle;
    idle.insertAction(DetectActionSystem::actionKey(1, 0, 2), 1, 0, 2);
    idle.processAction(blink.bundle);
    EXPECT_EQ(idle.getActionStatus(1, 0, 2), 0);
    EXPECT_EQ(DetectActionSystem::actionKey(1, 0, 2), "actionType1action2index0");
}
