#pragma once
// Matting networks with known answers: a pass-through of the frame's red
// channel into channel 1 of "nn_3" (channel 0 copies blue), so a red
// rectangle on black becomes a matte of ~0.99 inside and -1 outside, and an
// optional "prob_cls" head holding (1 - score, score) whatever the input.

#include <string>
#include <vector>

#include "tools/nnpack/ContainerWriter.h"
#include "tools/vpack/PackageWriter.h"
#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace testing {

inline TestNet MattingNet(int h, int w, bool with_score, float score) {
    TestNetBuilder b(NetForm::kFloat, h, w, 3, "data");
    b.Shift("nn_3", "data", {Tap{0, 0, 0, 1.0f}, Tap{2, 0, 0, 1.0f}}, 0);
    std::vector<std::string> outs = {"nn_3"};
    if (with_score) {
        b.GlobalPool("gp", "data");
        b.Constant("prob_cls", "gp", {1.0f - score, score});
        outs.push_back("prob_cls");
    }
    return b.Build(outs);
}

inline std::vector<uint8_t> MattingContainer(int h, int w, bool with_score = true, float score = 0.99f) {
    const TestNet net = MattingNet(h, w, with_score, score);
    std::vector<uint8_t> weights(net.weight.begin(), net.weight.end());
    return nnpack::WriteContainer(net.config, weights, nnpack::ContainerOptions{});
}

// A matting package (kinds 3 and 4) whose entry `entry` holds the container.
inline std::string MattingPackage(const std::string& entry, const std::string& version, int h, int w) {
    const std::vector<uint8_t> c = MattingContainer(h, w, false);
    vpack::PackageSpec spec;
    spec.version = version;
    spec.seeded = true;
    spec.seed = 7;
    vpack::ModelSpec m;
    m.name = entry;
    m.config = "facade container";
    m.weight.assign(c.begin(), c.end());
    spec.models.push_back(m);
    std::string out;
    vpack::writePackageForRow(spec, "matting", out);
    return out;
}

}  // namespace testing
}  // namespace vorpa
