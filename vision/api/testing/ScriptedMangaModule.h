#pragma once
// Scripted double of the manga portrait library.

#include <cstdint>
#include <vector>

#include "vision/api/MangaApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedMangaModule : public ScriptedModule {
public:
    ScriptedMangaModule();
    ~ScriptedMangaModule();

    // A successful run returns one 2 x 2 x channels portrait per target
    // (portrait k filled with 10 + k, affine values k + 1 … k + 6, type k),
    // and a 1 x 1 x 3 background of 99 when `background` is set.
    int32_t channels = 4;
    bool background = false;
    std::vector<std::vector<uint8_t>> images;

    // What the library was given.
    std::vector<MangaTarget> lastTargets;
    MangaInput lastInput{};
    MangaConfig lastConfig{};
    std::string lastCacheDir;

    static ScriptedMangaModule* current();

private:
    MangaApi m_table{};
    friend struct MangaCalls;
};

}  // namespace testing
}  // namespace vision
