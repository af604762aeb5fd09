#pragma once
// Geometry and smoothing helpers of the body filters. They work in pixels of
// the upright frame; the value -1 (or the point (-1, -1)) means "none" in
// every result. None of them keeps state.

#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

namespace VQE {

// Key-point selection over the first body of a skeleton result.
std::vector<VRC::Vec2> get_kpts(const std::vector<int>& idx, algorithm_result_skeleton_st sk);
bool must_have_kpts_fun(const std::vector<int>& idx, algorithm_result_skeleton_st sk);
bool at_least_one_kpts_fun(const std::vector<std::vector<int>>& groups, algorithm_result_skeleton_st sk);
bool at_least_first_num_kpts_fun(const std::vector<std::vector<int>>& groups, int n,
                                 algorithm_result_skeleton_st sk);
// (min x, max x, min y, max y) of the detected listed points, each -1 when none.
VRC::Vec4 get_box_param(const std::vector<int>& idx, algorithm_result_skeleton_st sk);
// Balanced centre x of the detected listed points, blended half and half with the neck.
float get_center_point_x(const std::vector<int>& idx, algorithm_result_skeleton_st sk);
float get_lower_body_length(algorithm_result_skeleton_st sk);

// Point sets.
VRC::Vec2 get_mean_point(const std::vector<VRC::Vec2>& pts);
VRC::Vec2 get_mean_point_normal(const std::vector<VRC::Vec2>& pts);
VRC::Vec4 get_box_param_normal(const std::vector<VRC::Vec2>& pts);
VRC::Vec4 get_box_params(const std::vector<VRC::Vec2>& pts, int skip);
// Left and right halves of the set weigh equally whatever their number of points.
float get_center_point_x_normal(const std::vector<VRC::Vec2>& pts);
VRC::Vec4 get_enlarge_box_params(const std::vector<VRC::Vec2>& pts, float amount, int h, int w);

// Faces, given as their landmark list; points at or left/above 0 are missing.
VRC::Vec2 get_face_kpt_point(const std::vector<int>& idx, const std::vector<VRC::Vec2>& face);
VRC::Vec2 get_face_at_least_one_point(const std::vector<int>& idx, const std::vector<VRC::Vec2>& face);
// Bottom corners of the face's box rotated by angle, its size and its lowest point.
std::vector<VRC::Vec2> get_face_bottom_point(const std::vector<VRC::Vec2>& face, float angle);

// Vectors and lines.
VRC::Vec2 get_orthogonal_vec(VRC::Vec2 v);
float get_degree_of_vec(VRC::Vec2 v);
VRC::Vec2 get_vec_of_degree(float a);
float get_angel_between_vec(VRC::Vec2 a, VRC::Vec2 b);
VRC::Vec3 get_line_param(VRC::Vec2 a, VRC::Vec2 b);
VRC::Vec4 get_vertical_cross_point_param(VRC::Vec2 p, VRC::Vec2 d);
VRC::Vec2 get_vertical_cross_point_by_vec(VRC::Vec2 p, VRC::Vec2 d, VRC::Vec2 q);
// Segments as (x0, y0, x1, y1).
VRC::Vec2 get_cross_point(VRC::Vec4 s1, VRC::Vec4 s2);
bool is_intersect(VRC::Vec4 a, VRC::Vec4 b);

// Clipping of a move p +/- d*s to the image; dir 1 forward, 0 backward.
float check_point(VRC::Vec2 p, VRC::Vec2 d, float s, int h, int w, int dir);
VRC::Vec2 move_point_across_vec(VRC::Vec2 p, VRC::Vec2 d, float s, int h, int w, int dir, int unused);
// Four corners, then (a', b') and (e', f') as the last two entries.
std::vector<VRC::Vec2> get_param_points(VRC::Vec2 c, float a, float b, float e, float f, VRC::Vec2 A,
                                        VRC::Vec2 B, int h, int w);
// Arm weights (u, v) from the shoulder-to-elbow direction; side 1 mirrors.
VRC::Vec2 get_arm_param(VRC::Vec2 p, VRC::Vec2 q, int side);

// Smoothing and strengths.
float smooth_fun(float prev, float cur, float k);
float smooth_variance(float prev, float old_v, float new_v, float k);
float record_kpt_variance(float flag, const std::vector<float>& values, const std::vector<int>& idx, float unused);
float update_scale(bool detected, float s, float lo, float hi, float step, float decay);
float update_tmp_scale(float t, float b, float c, float d, float f, float g, float h);
VRC::Vec4 get_stretch_region_gap_param(float s, float u, float l, float k);

}  // namespace VQE
