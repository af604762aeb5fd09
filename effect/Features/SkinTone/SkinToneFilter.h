#pragma once
// The chain node of the skin-tone feature: warps the mask image from the
// standard face it was painted on onto every detected face and overlays it
// on the frame, weighted by the mask's alpha and by the intensity.
//
// Each face is a 145-point mesh: the 106 landmarks, 11 forehead points above
// the brows and 28 border points pushed outward from the contour and the
// forehead.  The same construction over the mask's own 106 landmarks gives
// the texture coordinates, fixed at initialisation; only the positions change
// per frame, one draw per face.  The frame outside the faces is always the
// input (the input is copied into the output first, whatever the package's
// blend setting says).  Frame thread only.

#include <cstdint>
#include <vector>

#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/Vec2.h"

struct AIFaceInfo;

namespace VQE {

struct vqe_skin_tone_config_st;

class SkinToneFilter : public VQEFilter {
public:
    static constexpr const char* TYPE_NAME = "SkinTone";
    static constexpr int32_t ORDER_KEY = 1500;
    static constexpr int kMeshPoints = 145;
    static constexpr int kLandmarks = 106;
    static constexpr int kForeheadFirst = 106;
    static constexpr int kContourBorderFirst = 117;
    static constexpr int kForeheadBorderFirst = 134;
    static constexpr int kTriangleCount = 260;
    // Height of the forehead arc over the brows, as in the standard tables.
    static constexpr float kForeheadHeight = 0.75f;

    SkinToneFilter();
    ~SkinToneFilter() override;

    const char* getClassName() const override { return "SkinToneFilter"; }
    bool draw(VRC::CBundle& bundle) override;
    int32_t checkResExistOrLoaded() override { return RES_STATUS_READY; }
    void active(bool) override {}
    // A new record (another folder) rebuilds mask and meshes on the next draw;
    // the input is always copied under the faces' meshes.
    void setParam(vqe_protocol_param_st* param) override;

    void initialize(VRC::CBundle& bundle, vqe_skin_tone_config_st& config);
    void setIntensity(const float& value) { m_intensity = value; }
    float getIntensity() const { return m_intensity; }
    bool isSkinInitialized() const { return m_skinInitialized; }

    // The frame the face meshes are mapped into (the viewport at each draw).
    void setFrameSize(int width, int height) {
        m_frameWidth = width;
        m_frameHeight = height;
    }
    void calculateStandFacePoint(const vqe_skin_tone_config_st& config);
    void calculateDetectFacePoint(const AIFaceInfo& faces, const vqe_skin_tone_config_st& config);
    // Points 106..116 from points 0, 32, 74 and 77 (at least 145 points).
    static void addForeheadPoints(std::vector<VRC::Vec2>& points);
    // Points 117..144 from the contour and the forehead points.
    static void addBorderPoints(std::vector<VRC::Vec2>& points);

    const std::vector<VRC::Vec2>& getStandardMesh() const { return m_standardMesh; }
    const std::vector<std::vector<VRC::Vec2>>& getFaceMeshes() const { return m_faceMeshes; }
    // Draw calls of face meshes made by the last draw.
    int getLastFaceDraws() const { return m_lastFaceDraws; }

    // The program's sources (for yardsticks that draw the same meshes).
    static const char* vertexShader();
    static const char* fragmentShader();

    // The 780 indices of the mesh's triangles.
    static const unsigned short kTriangles[kTriangleCount * 3];

private:
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    float m_intensity = -1.0f;
    std::vector<VRC::Vec2> m_standardMesh;
    std::vector<std::vector<VRC::Vec2>> m_faceMeshes;
    int m_frameWidth = 0;
    int m_frameHeight = 0;
    bool m_skinInitialized = false;
    int m_lastFaceDraws = 0;
};

}  // namespace VQE
