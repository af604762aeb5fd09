#include "vision/modules/catface/tests/AnimalTestNets.h"

namespace vorpa {
namespace testing {

namespace {

// A first-stage output (6 quantities x 9 bins) of one cell.
std::vector<float> FirstStage(float fg, float bg, float cx, float cy, float hw, float hh) {
    std::vector<float> v(54, 0.0f);
    for (int b = 0; b < 9; ++b) {
        v[b] = bg;
        v[9 + b] = fg;
    }
    // Only the centre bin lies inside a one-cell map.
    v[2 * 9 + 4] = cx;
    v[3 * 9 + 4] = cy;
    v[4 * 9 + 4] = hw;
    v[5 * 9 + 4] = hh;
    return v;
}

std::vector<float> SecondStage(float fg) {
    std::vector<float> v(150, 0.0f);
    for (int b = 0; b < 25; ++b) v[25 + b] = fg;
    return v;
}

TestNet CatDetector(bool box) {
    TestNetBuilder b(NetForm::kInt8, 256, 256, 3);
    b.GlobalPool("g", "data");
    // Level 0, anchor 1.4142: foreground 90 against 0 in raw bytes (fraction
    // length 4); the regression moves the anchor's centre from 7/16 towards
    // the middle and shrinks its half sides from 1.4142 to about 0.354.
    b.Constant("b4c1-conv2", "g", FirstStage(box ? 5.625f : 0.0f, box ? 0.0f : 6.75f, 0.375f, 0.375f, -6.75f, -6.75f));
    const char* quiet[] = {"b5c1-conv2", "b6c1-conv2", "b7c1-conv2", "b8c1-conv2", "b9c1-conv2"};
    for (const char* name : quiet) b.Constant(name, "g", FirstStage(0.0f, 100.0f, 0, 0, 0, 0));
    b.Constant("b5c2-conv2", "g", SecondStage(100.0f));
    b.Constant("b7c2-conv2", "g", SecondStage(100.0f));
    b.Constant("b9c2-conv2", "g", SecondStage(100.0f));
    return b.Build({"b4c1-conv2", "b5c1-conv2", "b6c1-conv2", "b7c1-conv2", "b8c1-conv2", "b9c1-conv2", "b5c2-conv2",
                    "b7c2-conv2", "b9c2-conv2"});
}

}  // namespace

TestNet CatDetectorOneBox() { return CatDetector(true); }

TestNet CatDetectorNoBox() { return CatDetector(false); }

TestNet LandmarkNet(NetForm form, const std::vector<float>& prob, int offsets) {
    TestNetBuilder b(form, 160, 160, 3);
    b.GlobalPool("g", "data");
    b.Constant("prob", "g", prob);
    b.Constant("fc6_landmark_part", "g", std::vector<float>(static_cast<size_t>(offsets), 0.0f));
    // A last layer reading the input keeps its blob readable after the run.
    b.Shift("keep", "data", {{0}}, 0);
    return b.Build({"fc6_landmark_part", "prob"});
}

TestNet PetDetectorOneBox(bool box) {
    TestNetBuilder b(NetForm::kInt8, 176, 176, 3);
    b.GlobalPool("g", "data");
    const int anchors[3] = {2, 2, 3};
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        const int K = anchors[l];
        // Classic layout: background logits of every anchor, then foreground.
        std::vector<float> scores(2 * K), offsets(4 * K, 0.0f);
        for (int k = 0; k < K; ++k) scores[k] = 2.0f, scores[K + k] = -2.0f;
        if (l == 0 && box) {
            scores[0] = -2.0f, scores[K] = 2.0f;
            offsets[0] = 5.25f;       // dx
            offsets[K] = 4.5f;        // dy
            offsets[2 * K] = 1.875f;  // dw
            offsets[3 * K] = 1.875f;  // dh
        }
        const std::string level = std::to_string(l);
        b.Constant("bbox_head.reg_convs." + level + ".conv", "g", offsets);
        b.Constant("bbox_head.cls_convs." + level + ".conv", "g", scores);
        outs.push_back("bbox_head.reg_convs." + level + ".conv");
        outs.push_back("bbox_head.cls_convs." + level + ".conv");
    }
    return b.Build(outs);
}

TestNet PetDetectorTwoBoxes() {
    TestNetBuilder b(NetForm::kInt8, 176, 224, 3);
    b.GlobalPool("g", "data");
    const int anchors[3] = {2, 2, 3};
    std::vector<std::string> outs;
    for (int l = 0; l < 3; ++l) {
        const int K = anchors[l];
        std::vector<float> scores(2 * K), offsets(4 * K, 0.0f);
        for (int k = 0; k < K; ++k) scores[k] = 2.0f, scores[K + k] = -2.0f;
        if (l == 0) {
            scores[0] = scores[1] = -2.0f;
            scores[2] = scores[3] = 2.0f;
            // (dx, dy, dw, dh) of anchor 0 (left) and anchor 1 (right).
            const float left[4] = {2.8125f, 4.4375f, 0.9375f, 0.9375f};
            const float right[4] = {7.4375f, 3.125f, 0.5625f, 0.625f};
            for (int q = 0; q < 4; ++q) offsets[q * K] = left[q], offsets[q * K + 1] = right[q];
        }
        const std::string level = std::to_string(l);
        b.Constant("bbox_head.reg_convs." + level + ".conv", "g", offsets);
        b.Constant("bbox_head.cls_convs." + level + ".conv", "g", scores);
        outs.push_back("bbox_head.reg_convs." + level + ".conv");
        outs.push_back("bbox_head.cls_convs." + level + ".conv");
    }
    return b.Build(outs);
}

TestNet PetColourNet() {
    TestNetBuilder b(NetForm::kInt16, 160, 160, 3);
    b.GlobalPool("prob", "data");
    b.GlobalPool("g", "data");
    b.Constant("fc6_landmark_part", "g", std::vector<float>(180, 0.0f));
    b.Shift("keep", "data", {{0}}, 0);
    return b.Build({"fc6_landmark_part", "prob"});
}

}  // namespace testing
}  // namespace vorpa
