#pragma once
// Scripted double of the clothes segmentation module.

#include <cstdint>
#include <vector>

#include "vision/api/ClothesSegApi.h"
#include "vision/api/testing/ScriptedModule.h"

namespace vision {
namespace testing {

class ScriptedClothesSegModule : public ScriptedModule {
public:
    ScriptedClothesSegModule();
    ~ScriptedClothesSegModule();

    // A run reports `output` with its mask pointing into `mask`.
    ClothesSegOutput output{};
    std::vector<uint8_t> mask;

    static ScriptedClothesSegModule* current();

private:
    ClothesSegApi m_table{};
    friend struct ClothesCalls;
};

}  // namespace testing
}  // namespace vision
