#pragma once
// Scripted double of the head segmentation module.

#include <cstdint>
#include <vector>

#include "vision/api/HeadSegApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedHeadSegModule : public ScriptedModule {
public:
    ScriptedHeadSegModule();
    ~ScriptedHeadSegModule();

    // One result per entry; masks point into `masks`.
    std::vector<HeadSegResult> results;
    std::vector<std::vector<uint8_t>> masks;
    // The faces of the last run, as the module saw them.
    std::vector<HeadSegFace> lastFaces;

    // n results of size x size one-channel masks filled with 10 + i.
    void setResults(int n, int size);

    static ScriptedHeadSegModule* current();

private:
    HeadSegApi m_table{};
    friend struct HeadSegCalls;
};

}  // namespace testing
}  // namespace vision
