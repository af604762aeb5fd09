#pragma once
// Foot packages of test networks with known answers, shared by the module's
// tests and the foot node's tests over the real module.

#include <algorithm>
#include <string>
#include <vector>

#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace testing {
namespace foot {

inline TestNet ConstantNet(int side, const std::string& output, const std::vector<float>& values) {
    return TestNetBuilder(NetForm::kInt16, side, side, 3).GlobalPool("g", "data").Constant(output, "g", values).Build({output});
}

// One detection: the first anchor of the finest level moved to the middle of
// a 256 x 256 frame and grown eight times (about 128 x 128); every other
// anchor is background.
// `second`, when given, is the regression of the finest level's second
// anchor, which then counts as a foot too.
inline TestNet OneBoxDetector(const std::vector<float>& second = {}) {
    TestNetBuilder b(NetForm::kInt16, 64, 64, 3);
    b.GlobalPool("g", "data");
    const int anchors[] = {2, 6, 20};
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        std::vector<float> box(size_t(4 * anchors[l]), 0.0f);
        if (l == 0) box = {7.25f, 7.25f, 2.0794f, 2.0794f, 0, 0, 0, 0};
        if (l == 0 && second.size() == 4) std::copy(second.begin(), second.end(), box.begin() + 4);
        outs.push_back("regression_headers." + std::to_string(l) + ".3");
        b.Constant(outs.back(), "g", box);
    }
    for (int l = 0; l < 3; ++l) {
        std::vector<float> score;
        for (int k = 0; k < anchors[l]; ++k) {
            const bool fg = l == 0 && (k == 0 || (k == 1 && second.size() == 4));
            score.push_back(fg ? -4.0f : 4.0f);
            score.push_back(fg ? 4.0f : -4.0f);
        }
        outs.push_back("classification_headers." + std::to_string(l) + ".3");
        b.Constant(outs.back(), "g", score);
    }
    return b.Build(outs);
}

// 66 points over the whole crop (a foot from heel, point 4 at the bottom, to
// toes, point 40 at the top), then presence and second score raw values.
inline std::vector<float> KeypointValues(float v132, float v133) {
    std::vector<float> v;
    for (int i = 0; i < 66; ++i) {
        v.push_back(0.1f + 0.8f * float(i % 6) / 5.0f);
        v.push_back(0.1f + 0.8f * float(i / 6) / 10.0f);
    }
    v[8] = 0.5f;
    v[9] = 0.95f;
    v[80] = 0.5f;
    v[81] = 0.05f;
    v.push_back(v132);
    v.push_back(v133);
    return v;
}

inline std::string FootPackage(float v132, float lrSecond) {
    const TestNet seg =
        TestNetBuilder(NetForm::kInt8, 160, 160, 3).Shift("prob", "data", {{0}, {1}, {2}}, 0).Build({"prob"});
    return PackNets({ModelOf("kps2d", ConstantNet(128, "fc", KeypointValues(v132, -2.0f))),
                     ModelOf("detector", OneBoxDetector()), ModelOf("lr", ConstantNet(112, "output", {0, lrSecond})),
                     ModelOf("legseg", seg)},
                    "foot");
}

}  // namespace foot
}  // namespace testing
}  // namespace vorpa
