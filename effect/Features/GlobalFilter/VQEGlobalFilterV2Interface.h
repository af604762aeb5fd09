#pragma once
// What the colour filter feature tells its render filter.  Every colour
// filter kind implements it; each kind uses what applies to it (HDR types
// only matter to the lookup table, the active area is ignored by the pair
// filter).  Frame thread only.

#include <string>

namespace VRC {
class Vec4;
}

namespace VQE {

class VQEGlobalFilterV2Interface {
public:
    virtual ~VQEGlobalFilterV2Interface() = default;

    // Both sides.
    virtual void setIntensity(const float& value) = 0;
    virtual void setLeftIntensity(float value) = 0;
    virtual void setRightIntensity(float value) = 0;
    // HDR transfer types of the images; used at the next image load.
    virtual void setHdrType(int type) = 0;
    virtual void setLeftHdrType(int type) = 0;
    virtual void setRightHdrType(int type) = 0;
    // Empty paths are ignored.
    virtual void loadInitHdrFilterPath(const std::string& path) = 0;
    virtual void updateDividedPosition(float position) = 0;
    // One image on both sides; empty is ignored.
    virtual void loadInitFilterPath(const std::string& path) = 0;
    // Each non-empty path replaces its side's image; the position is stored
    // and reaches the shader at the next updateDividedPosition.
    virtual void loadTwoFilterPath(const std::string& left, const std::string& right, float position) = 0;
    // (min x, max x, min y, max y) in texture coordinates.
    virtual void setActiveArea(const VRC::Vec4& area) = 0;
};

}  // namespace VQE
