#pragma once
// Scripted double of the face part beauty module.

#include <cstdint>
#include <map>
#include <vector>

#include "vision/api/FacePartBeautyApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedFacePartBeautyModule : public ScriptedModule {
public:
    ScriptedFacePartBeautyModule();
    ~ScriptedFacePartBeautyModule();

    // Feature of a face by its ID; a face without one gets 1 at position
    // ID % 256 and 0 elsewhere.
    std::map<int32_t, std::vector<float>> features;

    // What each extraction saw.
    struct Extraction {
        uint8_t firstByte = 0;
        int32_t format = -1;
        int32_t width = 0;
        int32_t height = 0;
        int32_t stride = 0;
        int32_t orientation = -1;
        std::vector<int32_t> faceIds;
    };
    std::vector<Extraction> extractions;

    static ScriptedFacePartBeautyModule* current();

private:
    FacePartBeautyApi m_table{};
    friend struct FacePartBeautyCalls;
};

}  // namespace testing
}  // namespace vision
