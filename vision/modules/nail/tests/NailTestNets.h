#pragma once
// Nail packages of test networks: segmentation maps copied from image
// channels (nail = red, edge = blue, hand = green, class 3 = red) with a
// constant hand score, and key-point heat maps and masks from red with a
// constant presence.

#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace testing {

inline std::string NailSegPackage(float hand_score = 7.0f) {
    TestNetBuilder b(NetForm::kInt8, 224, 128, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("nail_seg_BCE_s", "half", {Tap{2}}, 0);
    b.Shift("nail_edge_BCE_s", "half", {Tap{0}}, 0);
    b.Shift("nail_seg_CE", "half", {Tap{0}, Tap{0}, Tap{0}, Tap{2}, Tap{0}, Tap{0}}, 0);
    b.Shift("hand_seg_BCE_s", "half", {Tap{1}}, 0);
    b.GlobalPool("gp", "data");
    b.Constant("hand_cls_BCE", "gp", {hand_score});
    const TestNet net =
        b.Build({"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s", "hand_cls_BCE"});
    return PackNets({ModelOf("Seg", net)}, "nail.seg");
}

inline std::string NailKptPackage(float presence = 0.9f) {
    TestNetBuilder b(NetForm::kInt8, 64, 64, 3, "data");
    b.Pool("half", "data", 2);
    b.Shift("final_conv2", "half", std::vector<Tap>(8, Tap{2}), 0);
    b.GlobalPool("gp", "data");
    b.Constant("3034", "gp", {presence});
    b.Shift("3101", "data", {Tap{2}}, 0);
    return PackNets({ModelOf("Kpts", b.Build({"final_conv2", "3034", "3101"}))}, "nail.kpts");
}

}  // namespace testing
}  // namespace vorpa
