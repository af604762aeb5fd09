#pragma once
// The geometry of one face inset: its outline resolved on the current face,
// a fan from the outline's centroid, a rim that fades to transparent (a
// feathered default rim or the package's own padding ring and triangles), the
// crop that turns the region upright into a texture of its own, and the
// matrix of placement values published with that texture.
//
// Positions are pixels of the display; texture coordinates are normalised to
// it.  Frame thread only; the record and the face result are not owned.

#include <cstdint>
#include <string>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VRC {
class CBundle;
}

namespace VQE {

struct vqe_filter_face_inset_st;
struct vqe_face_inset_info_st;
struct vqe_face_inset_mix_point_st;

// (along, across) pairs of the forehead arc in units of the face width.
extern const float kForeheadTemplate[11][2];

struct FaceInsetRect {
    float x = 0.f, y = 0.f, w = 0.f, h = 0.f;
};

class FaceInsetConfig {
public:
    static constexpr int kForeheadPoints = 11;
    static constexpr int kFaceBorderPoints = 28;

    void setConfig(const vqe_filter_face_inset_st* config) { m_config = config; }
    // For callers that hold the face result themselves.
    void setFaceResult(const algorithm_result_face_st* faces, int displayWidth, int displayHeight) {
        m_faceResult = faces;
        m_displayWidth = displayWidth;
        m_displayHeight = displayHeight;
    }
    // Takes "facedetect", "display_width" and "display_height"; false without a face result.
    bool updateGlobalInfo(VRC::CBundle& bundle);

    int getInsetNum() const;
    std::string getInsetKeyName(int i) const;

    // Geometry and matrices of inset i on its face; false (lists possibly
    // partly filled) when the inset cannot be placed this frame.
    bool updateSingleInset(int i, std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs,
                           std::vector<float>& alphas, std::vector<uint16_t>& indices, VRC::Mat4& mvp,
                           VRC::Mat4& info);

    bool updateShaderParam(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                           std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas, std::vector<uint16_t>& indices);
    bool updatePaddingDefault(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                              std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas,
                              std::vector<uint16_t>& indices);
    bool updatePaddingCustom(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                             std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas, std::vector<uint16_t>& indices);
    void updateIndexCustom(const vqe_face_inset_info_st& inset, std::vector<uint16_t>& indices);
    bool updateTransMatrix(const vqe_face_inset_info_st& inset, const std::vector<VRC::Vec3>& vertices,
                           VRC::Mat4& mvp, VRC::Mat4& info);

    // Bounding rectangle of the vertices turned by `angle` (radians) about
    // the centre of their bounding box.
    FaceInsetRect getMinRect(const std::vector<VRC::Vec3>& vertices, float angle) const;
    // The weighted point of a mix; false for an invalid mix or an index out of range.
    bool getPointFromRef(const vqe_face_inset_mix_point_st& mix, VRC::Vec2& out) const;
    bool getPointFromRef(const vqe_face_inset_mix_point_st& mix, VRC::Vec2& out, float& alpha) const;
    VRC::Vec2 getForeHeadPoint(int i) const;
    VRC::Vec2 getFaceBorderPoint(int i) const;

    // The current face (for tests and callers that place faces by hand).
    void setFace(const AIFaceInfoBase& face) { m_face = face; }
    const AIFaceInfoBase& getFace() const { return m_face; }
    float getEyeDistance() const { return m_eyeDistance; }
    // The crop rectangle of the last updateTransMatrix.
    const FaceInsetRect& getLastRect() const { return m_lastRect; }
    int getDisplayWidth() const { return m_displayWidth; }
    int getDisplayHeight() const { return m_displayHeight; }

private:
    VRC::Vec2 landmark(int i) const { return VRC::Vec2(m_face.points_array[i].x, m_face.points_array[i].y); }
    // Appends the outline with its fan; false when a point is unresolved or off the display.
    bool buildOutline(const vqe_face_inset_info_st& inset, std::vector<VRC::Vec3>& vertices,
                      std::vector<VRC::Vec2>& uvs, std::vector<float>& alphas, std::vector<uint16_t>& indices);
    void addVertex(const VRC::Vec2& p, float alpha, std::vector<VRC::Vec3>& vertices, std::vector<VRC::Vec2>& uvs,
                   std::vector<float>& alphas) const;

    int m_displayWidth = 0;
    int m_displayHeight = 0;
    const vqe_filter_face_inset_st* m_config = nullptr;
    const algorithm_result_face_st* m_faceResult = nullptr;
    float m_eyeDistance = 0.f;
    AIFaceInfoBase m_face{};
    FaceInsetRect m_lastRect;
};

}  // namespace VQE
