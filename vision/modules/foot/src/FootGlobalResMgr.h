#pragma once
// Process-wide description of the foot networks and the 3D foot template.
// Built by the first GetInstance (from one thread), read-only afterwards;
// releaseSelf destroys it and the next GetInstance builds an identical one.
// Users copy what they need and never keep the pointer across calls.

#include <array>

#include "vision/modules/foot/src/FootTypes.h"

namespace vorpa {
namespace module {
namespace foot {

constexpr int kFootTemplatePoints = 66;

class FootGlobalResMgr {
public:
    static FootGlobalResMgr* GetInstance();
    static void releaseSelf();

    // Slots 0..3: "kps2d", "detector", "lr", "legseg".
    std::array<Parameter, 4> params;
    // x, y, z of each template point; point i matches key point i.
    std::array<float, kFootTemplatePoints * 3> footTemplate{};

private:
    FootGlobalResMgr();
    static FootGlobalResMgr* s_instance;
};

}  // namespace foot
}  // namespace module
}  // namespace vorpa
