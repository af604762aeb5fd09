#pragma once
// Scripted double of the Kaveno module.

#include <cstdint>
#include <vector>

#include "vision/api/KavenoApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedKavenoModule : public ScriptedModule {
public:
    ScriptedKavenoModule();
    ~ScriptedKavenoModule();

    // A successful run writes a width x height RGBA image of `fill`, the
    // affine values 1 to 6 and `resultCount`.
    int32_t width = 2;
    int32_t height = 1;
    uint8_t fill = 5;
    int32_t resultCount = 1;
    std::vector<uint8_t> pixels;
    // The arguments of the last run and a copy of the pixels it was given
    // (height x bytes per row).
    KavenoArgs lastArgs{};
    std::vector<uint8_t> lastImage;
    int liveResults = 0;

    static ScriptedKavenoModule* current();

private:
    KavenoApi m_table{};
    friend struct KavenoCalls;
};

}  // namespace testing
}  // namespace vision
