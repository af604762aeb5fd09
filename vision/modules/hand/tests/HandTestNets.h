#pragma once
// Hand-module test networks: built with the test-network kit, packed under
// the hand package key, taken out of the package again and loaded into a run
// object, as the module loads its own.

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "inference/core/Thrustor.h"
#include "vision/core/testing/TestNets.h"

namespace vorpa {
namespace hand {
namespace testing {

// The network after a round trip through a model package; null on failure.
std::unique_ptr<brevalto::Thrustor> LoadPacked(const vorpa::testing::TestNet& net);

// Box regression over a h x w input: "out" passes the 16-bit input through,
// "fc_classify" and "fc_reg" are constant.
vorpa::testing::TestNet BoxNet(int side, float c0, float c1, float reg);

// A net of the given form whose head `name` is constant.
vorpa::testing::TestNet ConstantNet(vorpa::testing::NetForm form, int side, const std::string& name,
                                    const std::vector<float>& values);

// Key points: "encode" 64 x 64 x 22, channel k reads input channel
// channels[k] (0 when the list is shorter) unshifted.
vorpa::testing::TestNet KeyPointNet(const std::vector<int>& channels = {});

// A hand detector (the module's anchor table) that fires on blue: anchor 0
// at stride 32 scores blue - 128 over 128 - blue, the others stay background;
// box offsets are 0.
vorpa::testing::TestNet DetectorNet();

// The package bytes of named models under a key row.
std::string PackModels(const std::vector<std::pair<std::string, vorpa::testing::TestNet>>& models,
                       const std::string& key);

}  // namespace testing
}  // namespace hand
}  // namespace vorpa
