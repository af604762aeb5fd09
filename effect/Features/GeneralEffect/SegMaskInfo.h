#pragma once
// Segmentation-mask records that grab hooks store in the render cache: the
// mask as a texture (the base's), its bounding rectangle (the base's region,
// left, top, right, bottom), its contours and, for some algorithms, an affine
// matrix, scale factors and numbers.  Scripts read them; only the generators
// write them.  Frame thread only.

#include <string>
#include <vector>

#include "effect/base/RCResultTexture.h"
#include "render_core/core/Vec2.h"

namespace VQE {

// The frame bundle's sub-bundle of the effects' algorithm parameters.
constexpr const char* REQUIREPARAM_TAG = "requireparam";

struct ContourInfo {
    std::vector<VRC::Vec2> points;
    std::vector<int> keypoint_position;
    int skeleton_idx = 0;
};

class ContourInfoVector {
public:
    size_t size() const { return m_contours.size(); }
    // The caller keeps index below size().
    const ContourInfo& get(size_t index) const { return m_contours[index]; }
    // Checked access for scripts: null for an index outside the list.
    const ContourInfo* at(long index) const {
        return index < 0 || static_cast<size_t>(index) >= m_contours.size() ? nullptr : &m_contours[index];
    }
    void clear() { m_contours.clear(); }
    void push_back(ContourInfo contour) { m_contours.push_back(std::move(contour)); }
    // Every contour's points in order.
    const std::vector<VRC::Vec2>& mergeContourPoints();
    const std::vector<ContourInfo>& contours() const { return m_contours; }

private:
    std::vector<ContourInfo> m_contours;
    std::vector<VRC::Vec2> m_merged;
};

class SegMaskInfo : public RCResultTexture {
public:
    explicit SegMaskInfo(const std::string& name);

    // true: valid, and the texture is registered again under the name; false:
    // invalid, with the contours emptied and every number zeroed.
    void setValid(bool valid);
    bool isValid() const { return m_valid; }
    VRC::SharePtr<VRC::Texture> getTexture() { return getTexturePtr(); }

    VRC::Vec2 scaleCenter;
    ContourInfoVector contours;
    double matrix[6] = {0, 0, 0, 0, 0, 0};
    double scaleX = 0.0;
    double scaleY = 0.0;
    float param0 = 0.f;
    float param1 = 0.f;
    float param2 = 0.f;
    float param3 = 0.f;
    float param4 = 0.f;

private:
    bool m_valid = false;
};

}  // namespace VQE
