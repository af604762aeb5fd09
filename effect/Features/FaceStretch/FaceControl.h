#pragma once
// Carries the stretch points of a template face onto a live face: the
// template's landmarks (without the eyes, which blink) are the control
// points of an affine moving-least-squares deformation, the stretch points
// are the points it deforms, and each frame the live face's landmarks are the
// new control positions.
//
// Point lists of 106, 295 and 76 (dog face) points are reduced to their
// control landmarks by fixed tables; a list of any other count is used whole.
// Frame thread only.

#include <cstdint>
#include <memory>
#include <vector>

#include "effect/Features/FaceStretch/MLS_point_deform.h"
#include "render_core/core/Vec2.h"

struct AIFaceInfo;
struct algorithm_result_pet_face_st;

class FaceControl {
public:
    static const std::vector<int>& kFaceIndex_106_no_eye_border();
    static const std::vector<int>& kFaceIndex_106_no_eye();
    static const std::vector<int>& kFaceIndex_295_no_eye();
    static const std::vector<int>& kFaceIndex_76_no_eye_border();

    // The process-wide instance, made on the first call.
    static std::shared_ptr<FaceControl> getInstance();

    void init_template(const std::vector<VRC::Vec2>& face, const std::vector<VRC::Vec2>& a,
                       const std::vector<VRC::Vec2>& b);
    void update_template(const std::vector<VRC::Vec2>& a, const std::vector<VRC::Vec2>& b);
    void update_face(const std::vector<VRC::Vec2>& face);

    // The deformed stretch points of the last update_face (A then B); empty
    // when the live face's controls did not match the template's.
    const std::vector<VRC::Vec2>& getDeformedPoints() const { return m_deformed; }
    const std::vector<VRC::Vec2>& getSrcPoints() const { return m_src; }
    const std::vector<VRC::Vec2>& getLast295() const { return m_last295; }
    const std::vector<VRC::Vec2>& getLast106() const { return m_last106; }
    MLS_point_deform& deform() { return m_mls; }

    // Landmark lists of face `index` (empty when the record has no such
    // face), x divided by width and y by height.
    static std::vector<VRC::Vec2> gen_106_points(const AIFaceInfo& info, int index, float width, float height);
    // The 106 landmarks with the face's extra eye, brow and lip contours where
    // present, in the 295-point layout.
    static std::vector<VRC::Vec2> gen_295_points(const AIFaceInfo& info, int index, float width, float height);
    static std::vector<VRC::Vec2> gen_pet_dog_points(const algorithm_result_pet_face_st& pets, int index,
                                                     float width, float height);
    // Empty unless the input has exactly 106 (180) points.
    static std::vector<VRC::Vec2> gen_106_to_295_points(const std::vector<VRC::Vec2>& points);
    static std::vector<VRC::Vec2> gen_180_to_295_points(const std::vector<VRC::Vec2>& points);
    // The points picked by the table of that name; indices beyond the list are skipped.
    static std::vector<VRC::Vec2> gen_106_no_eye(const std::vector<VRC::Vec2>& points);
    static std::vector<VRC::Vec2> gen_106_no_eye_border(const std::vector<VRC::Vec2>& points);
    static std::vector<VRC::Vec2> gen_295_no_eye(const std::vector<VRC::Vec2>& points);
    static std::vector<VRC::Vec2> gen_76_no_eye_border(const std::vector<VRC::Vec2>& points);

    // The control landmarks of a list, chosen by its count.
    static std::vector<VRC::Vec2> selectControls(const std::vector<VRC::Vec2>& points);

private:
    MLS_point_deform m_mls;
    std::vector<VRC::Vec2> m_src;
    std::vector<VRC::Vec2> m_deformed;
    std::vector<VRC::Vec2> m_last295;
    std::vector<VRC::Vec2> m_last106;
};
