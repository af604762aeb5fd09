// Face files of the fixed-face source: the optional action bits reach the
// published record, and an action that is not a set of 32 bits refuses the file.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/base/VqeRequirement.h"
#include "render_core/core/CBundle.h"

namespace VQE {
namespace {

std::string writeFaceFile(const std::string& name, const std::string& actionField) {
    const std::string path = std::string(CALV_TEST_OUTPUT_DIR) + "/fixed_face_" + name + ".json";
    std::string points;
    for (int i = 0; i < 106; ++i) points += std::string(i ? "," : "") + "[" + std::to_string(10 + i) + ", 20]";
    FILE* f = std::fopen(path.c_str(), "w");
    std::fprintf(f, "{\"width\": 200, \"height\": 100%s, \"points\": [%s]}", actionField.c_str(), points.c_str());
    std::fclose(f);
    return path;
}

TEST(FixedFaceFile, ActionBitsAreReadAndPublished) {
    std::filesystem::create_directories(CALV_TEST_OUTPUT_DIR);
    struct Case {
        const char* field;
        bool ok;
        uint32_t action;
    };
    for (const Case& c : {Case{"", true, 0u}, Case{", \"action\": 4", true, 4u},
                          Case{", \"action\": 4294967295", true, 0xffffffffu}, Case{", \"action\": -1", false, 0u},
                          Case{", \"action\": 2.5", false, 0u}, Case{", \"action\": 4294967296", false, 0u}}) {
        FixedFace face;
        EXPECT_EQ(FixedFaceSource::loadFaceFile(writeFaceFile("action", c.field), face), c.ok) << c.field;
        if (!c.ok) continue;
        EXPECT_EQ(face.action, c.action) << c.field;
        FixedFaceSource source({face});
        VqeRequirement requirement;
        requirement.setAlgorithm(FixedFaceSource::FACE_DETECT_BIT);
        ASSERT_EQ(source.refreshAlgorithm(requirement), 0);
        VRC::CBundle bundle;
        source.processWithBuffer(nullptr, 400, 200, 0, 0, bundle, 1.f, 1.f);
        ASSERT_EQ(source.record().face_info.face_count, 1);
        EXPECT_EQ(source.record().face_info.base_infos[0].action, c.action) << c.field;
    }
}

}  // namespace
}  // namespace VQE
