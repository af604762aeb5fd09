#pragma once
// Scripted doubles of the nail and watch try-on modules.

#include <cstdint>
#include <vector>

#include "vision/api/TryonApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedNailModule : public ScriptedModule {
public:
    ScriptedNailModule();
    ~ScriptedNailModule();

    // What a prediction writes into the result memory (the alpha pointer
    // points into `alpha` when it is not empty).
    NailResult scripted{};
    std::vector<uint8_t> alpha;
    int liveResults = 0;

    static ScriptedNailModule* current();

private:
    NailApi m_table{};
    friend struct NailCalls;
};

class ScriptedWatchTryonModule : public ScriptedModule {
public:
    ScriptedWatchTryonModule();
    ~ScriptedWatchTryonModule();

    // Per wrist: pose, vertices, triangle indices (three per triangle), left.
    struct Wrist {
        float pose[12];
        std::vector<WatchTryonVertex> vertices;
        std::vector<uint16_t> triangles;
        int32_t isLeft;
    };
    std::vector<Wrist> wrists;
    int32_t lastMode = -1;
    int liveResults = 0;

    static ScriptedWatchTryonModule* current();

private:
    WatchTryonApi m_table{};
    friend struct WatchCalls;
};

}  // namespace testing
}  // namespace vision
