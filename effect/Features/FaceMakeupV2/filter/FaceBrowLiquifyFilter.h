#pragma once
// The brow-liquify part ("brow_liquify"), for the 240-point CV model only:
// per face three passes through the buffer, which advances after the first
// two (the makeup filter swaps after the third):
//   thinning  a local liquify that pulls each brow's edges together along
//             12 edge-to-edge pairs;
//   shape     the brows moved onto the package's brow outline, carried from
//             the standard face onto the live face by an affine fit, and
//             drawn as a triangle warp weighted by the shape mask;
//   material  the brow material over the reshaped mesh.
// Packages with fewer than 13 points per brow outline are refused.

#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VQE {

class FaceBrowLiquifyFilter : public MakeupBaseV2Filter {
public:
    static constexpr int kBrowPoints = 13;
    static constexpr int kPairs = 12;

    FaceBrowLiquifyFilter();

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    using MakeupBaseV2Filter::draw;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;

    void drawThinedBrow(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                        BufferedTextureV2* buffer, int faceIndex);
    void drawTriangleWarpedBrow(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                                FaceBaseV2Param* face, BufferedTextureV2* buffer);
    void drawSucaiBrow(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
                       BufferedTextureV2* buffer, int faceIndex);
    void initializeWarpedBrow(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                              FaceBaseV2Param* face);

    // The liquify stretch of the thinning pass, in texture coordinates: a
    // point inside the ellipse (center, radius) is pulled towards target by
    // scale; the rim stays.  A point where the pull degenerates stays.
    static VRC::Vec2 stretch(const VRC::Vec2& curr, const VRC::Vec2& center, const VRC::Vec2& target, float scale,
                             const VRC::Vec2& radius);

    // The thinning at a texture coordinate on the CPU, for the strength s =
    // intensity x opacity: what the thinning fragment stage computes.  Used
    // per mesh vertex on devices whose fragment stage cannot hold the pairs.
    VRC::Vec2 thinned(const VRC::Vec2& texCoord, float s) const;
    bool thinsOnCpu() const { return m_cpuThin; }

    const std::vector<VRC::Vec2>& getThinSrc() const { return m_thinSrc; }
    const std::vector<VRC::Vec2>& getThinDst() const { return m_thinDst; }
    const std::vector<VRC::Vec2>& getThinRadius() const { return m_thinRadius; }
    const std::vector<VRC::Vec2>& getWarpedPoints() const { return m_warpedPoints; }
    bool isRefused() const { return m_refused; }

private:
    std::string key() const { return "BrowLiquifyIntensity" + std::to_string(m_zPosition); }
    std::string thinKey() const { return "thinIntensity" + std::to_string(m_zPosition); }
    bool render(VRC::RenderState* state, VRC::RenderObject* object, BufferedTextureV2* buffer);
    // The thinning mesh of the CPU path: the face mesh with the triangles
    // that may reach into a thinning ellipse split finely, each vertex
    // sampling where the thinning takes it.
    void buildCpuThinMesh(const std::vector<VRC::Vec2>& points, const std::vector<unsigned short>& triangles);

    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    std::vector<VRC::Vec2> m_thinSrc;
    std::vector<VRC::Vec2> m_thinDst;
    std::vector<VRC::Vec2> m_thinRadius;
    VRC::SharePtr<VRC::RenderState> m_thinRenderState;
    VRC::SharePtr<VRC::RenderObject> m_thinRenderObject;
    VRC::SharePtr<VRC::RenderState> m_warpRenderState;
    VRC::SharePtr<VRC::RenderObject> m_warpRenderObject;
    std::vector<VRC::Vec2> m_warpedPoints;
    std::vector<VRC::Vec2> m_templatePoints;
    std::vector<VRC::Vec2> m_leftPoints, m_rightPoints;
    VRC::SharePtr<VRC::Texture> m_material;
    VRC::SharePtr<VRC::Texture> m_mask;
    std::vector<float> m_opacity;
    std::vector<VRC::Vec2> m_thinUVs;
    std::vector<VRC::Vec2> m_thinCpuPositions;
    std::vector<float> m_thinCpuOpacity;
    std::vector<unsigned short> m_thinCpuIndices;
    float m_thinIntensity = 0.f;
    bool m_cpuThin = false;
    bool m_refused = false;
};

}  // namespace VQE
