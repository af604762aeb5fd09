#include "vision/modules/skeleton/tests/SkeletonFixtures.h"

#include <algorithm>
#include <cstdlib>

namespace vorpa {
namespace skeleton {
namespace testing {

using vorpa::testing::NetForm;
using vorpa::testing::Tap;
using vorpa::testing::TestNet;
using vorpa::testing::TestNetBuilder;

const std::vector<JointOffset>& figureJoints() {
    static const std::vector<JointOffset> joints = {
        {0, 0, -2},                             // nose
        {1, 0, 0},                              // neck
        {2, 1, 0},  {3, 2, 0},  {4, 3, 0},      // right arm
        {5, -1, 0}, {6, -2, 0}, {7, -3, 0},     // left arm
        {8, 0, 3},  {11, 0, 3},                 // hips, straight below the neck
    };
    return joints;
}

TestNet skeletonNet(NetForm form, bool withNose, int h, int w, bool withFeature) {
    std::vector<Tap> heat(18, Tap{2, 0, 0, 0.f});
    for (const JointOffset& j : figureJoints()) {
        if (!withNose && (j.joint == 0 || j.joint == 8 || j.joint == 11)) continue;
        heat[size_t(j.joint)] = Tap{2, -j.dy, -j.dx, 1.f};  // a dot at p shows at p - (dy, dx)
    }
    // Limb fields from the green level: +x along the right arm, -x along
    // the left arm, -y from the neck up to the nose.
    std::vector<Tap> paf(38, Tap{1, 0, 0, 0.f});
    for (int c : {12, 14, 16}) paf[size_t(c)].gain = 1.f;
    for (int c : {20, 22, 24}) paf[size_t(c)].gain = -1.f;
    paf[29].gain = -1.f;
    if (withNose) paf[1].gain = paf[7].gain = 1.f;  // +y from the neck down to the hips
    TestNetBuilder b(form, h, w, 3);
    b.Pool("pool", "data", 8).Shift("stage1_L2", "pool", heat, 3).Shift("stage1_L1", "pool", paf, 3);
    if (withFeature) addFeature(b);
    TestNet net = withFeature ? b.Build({"stage1_L2", "stage1_L1", "feat"}) : b.Build({"stage1_L2", "stage1_L1"});
    return withInputFraction(net, form);
}

void addFeature(TestNetBuilder& b) {
    std::vector<Tap> taps;
    for (int l = 0; l < 64; ++l) taps.push_back(Tap{l % 3, 0, 0, 1.f});
    b.Pool("pool16", "data", 16).Shift("feat", "pool16", taps, 0);
}

TestNet cocoSingleNet() {
    // 17 "coco" joints around the dot, every one a hill.
    std::vector<Tap> heat;
    for (int j = 0; j < 17; ++j) heat.push_back(Tap{2, -(j % 5 - 2) % 4, -(j / 5 - 1), 1.f});
    TestNetBuilder b(NetForm::kInt8, 192, 144, 3);
    b.Pool("pool", "data", 8).Shift("stage1_L2", "pool", heat, 3);
    addFeature(b);
    TestNet net = b.Build({"stage1_L2", "feat"});
    return withInputFraction(net, NetForm::kInt8);
}

TestNet withInputFraction(TestNet net, NetForm form) {
    if (form == NetForm::kFloat) return net;
    // Read the input with 7 fraction bits so maps come out in [-1, 1) like
    // a real network's (scores above 1 would overshoot the smoothing).
    const std::string t = form == NetForm::kInt8 ? "1" : "2";
    auto replace = [&](const std::string& from, const std::string& to) {
        for (size_t at = net.config.find(from); at != std::string::npos; at = net.config.find(from, at + to.size())) {
            net.config.replace(at, from.size(), to);
        }
    };
    replace(" " + t + " 0 0\n", " " + t + " 7 7\n");                 // input
    replace(" " + t + " 0 MAX ", " " + t + " 7 MAX ");                 // pooling
    replace(" " + t + " 6 4 6 " + t + " 0 ", " " + t + " 6 4 13 " + t + " 7 ");  // shifts
    replace(" 0 0 0 0 " + t + " 6 4 6 " + t + " 0 ", " 0 0 0 0 " + t + " 6 4 13 " + t + " 7 ");
    return net;
}

cv::Mat figureFrame(int width, int height, const std::vector<cv::Point>& neckCells) {
    cv::Mat frame(height, width, CV_8UC3, cv::Scalar(128, 192, 128));
    auto paint = [&](int cx, int cy, int red) {
        const cv::Rect cell(cx * 8, cy * 8, 8, 8);
        if ((cell & cv::Rect(0, 0, width, height)) != cell) return;
        frame(cell).setTo(cv::Scalar(128, 192, std::max(128, red)));
    };
    for (const cv::Point& n : neckCells) {
        // A smooth hill (sharp dots ring under bicubic upsampling), leaning
        // right and down so every upsampled peak is strict.
        for (int dy = -2; dy <= 2; ++dy)
            for (int dx = -2; dx <= 2; ++dx)
                paint(n.x + dx, n.y + dy, 255 - (dx > 0 ? 35 : 45) * std::abs(dx) - (dy > 0 ? 30 : 40) * std::abs(dy));
    }
    return frame;
}

std::string skeletonPackage(const TestNet& multi, const TestNet& single, const std::string& netParam) {
    std::vector<vpack::ModelSpec> models = {vorpa::testing::ModelOf("multi", multi),
                                            vorpa::testing::ModelOf("single", single)};
    if (!netParam.empty()) {
        vpack::ModelSpec m;
        m.name = "net_param";
        m.config = netParam;
        m.weight = "0";
        m.keyBytes = 32;
        models.push_back(m);
    }
    return vorpa::testing::PackNets(models, "skeleton");
}

std::vector<std::string> netParamLines(int bitType, int multiType, int singleType) {
    const std::string bits = std::to_string(bitType);
    return {std::to_string(multiType), std::to_string(singleType), "stage1_L2", "18", "stage1_L1", "38",
            "stage1_L2", "18", "none", "0", "cpm", "cpm", "18", "18", bits, bits, "128", "224", "144", "192"};
}

std::string joinLines(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

}  // namespace testing
}  // namespace skeleton
}  // namespace vorpa
