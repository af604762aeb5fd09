// Both y-flip patchers against checked-in expected texts.  Set
// CALV_UPDATE_GOLDEN=1 to rewrite the expected files for review.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "graphics_device/tests/FlipPatchFixtures.h"

using namespace flip_fixtures;
using namespace LustrinEngine;

namespace {

class ShaderPatcherGoldenTest : public ::testing::TestWithParam<bool> {};

TEST_P(ShaderPatcherGoldenTest, PatchedFixturesMatchExpectedTexts) {
    const bool oldPatcher = GetParam();
    const bool update = std::getenv("CALV_UPDATE_GOLDEN") != nullptr;
    for (const std::string& name : fixtureNames()) {
        std::unordered_map<std::string, uint64_t> samplers;
        const std::string patched = patchWith(oldPatcher, stageOf(name), readText(dataPath(name)), samplers);
        const std::string expectedPath = dataPath(name + (oldPatcher ? ".v1" : ".v2") + ".expected");
        if (update) std::ofstream(expectedPath, std::ios::binary) << patched;
        EXPECT_EQ(patched, readText(expectedPath)) << name;
    }
}

INSTANTIATE_TEST_SUITE_P(Patchers, ShaderPatcherGoldenTest, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Wrappers" : "CoordinateHelpers"; });

}  // namespace
