#include "effect/Features/GeneralEffect/SegMaskInfo.h"

#include "render_core/core/Texture.h"

namespace VQE {

const std::vector<VRC::Vec2>& ContourInfoVector::mergeContourPoints() {
    m_merged.clear();
    for (const ContourInfo& c : m_contours) m_merged.insert(m_merged.end(), c.points.begin(), c.points.end());
    return m_merged;
}

SegMaskInfo::SegMaskInfo(const std::string& name) : RCResultTexture(name, vqe_rectf_t{}, 0.f, 0.f) {}

void SegMaskInfo::setValid(bool valid) {
    m_valid = valid;
    if (valid) {
        VRC::SharePtr<VRC::Texture> texture = getTexturePtr();
        if (texture) setTexture(texture.get(), texture->getPixelFormat());
        return;
    }
    contours.clear();
    setRegion(vqe_rectf_t{});
    scaleCenter = VRC::Vec2();
    for (double& m : matrix) m = 0.0;
    scaleX = scaleY = 0.0;
    param0 = param1 = param2 = param3 = param4 = 0.f;
}

}  // namespace VQE
