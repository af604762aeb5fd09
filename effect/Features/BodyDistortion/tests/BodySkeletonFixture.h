#pragma once
// A synthetic full-body stick figure for the body filters: the 18 key points
// of one upright person in a 720 x 1280 frame, and an RGBA8 picture of it
// (limbs as thick lines over a grid) so warps show in real pixels.

#include <cstdint>
#include <vector>

#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"

namespace body_test {

constexpr int kFrameWidth = 720;
constexpr int kFrameHeight = 1280;

// Key points in pixels: 0 nose, 1 neck, 2-4 and 5-7 the arms (2 on the
// image right), 8-10 and 11-13 the legs (8 on the image right), 14-17 eyes
// and ears.
inline const float (&stickFigurePoints())[18][2] {
    static const float kPoints[18][2] = {
        {360, 200}, {360, 300},                           // nose, neck
        {440, 310}, {470, 450}, {480, 580},               // shoulder, elbow, wrist
        {280, 310}, {250, 450}, {240, 580},
        {420, 640}, {425, 880}, {430, 1120},              // hip, knee, ankle
        {300, 640}, {295, 880}, {290, 1120},
        {375, 185}, {345, 185}, {390, 195}, {330, 195},   // eyes, ears
    };
    return kPoints;
}

// The figure's skeleton record, every point detected with score 0.9,
// shifted by (dx, dy).
inline algorithm_result_skeleton_st stickFigure(float dx = 0.0f, float dy = 0.0f, int orientation = 0) {
    algorithm_result_skeleton_st sk;
    sk.orientation = orientation;
    sk.body_count = 1;
    sk.width = static_cast<float>(kFrameWidth);
    sk.height = static_cast<float>(kFrameHeight);
    SkeletonBody& body = sk.bodies[0];
    body.id = 0;
    for (int i = 0; i < SkeletonBody::kKeyPoints; ++i) {
        body.key_points[i].x = stickFigurePoints()[i][0] + dx;
        body.key_points[i].y = stickFigurePoints()[i][1] + dy;
        body.key_points[i].is_detect = true;
        body.key_points[i].score = 0.9f;
    }
    body.rect = {240 + dx, 1120 + dy, 480 + dx, 185 + dy};
    return sk;
}

// The same record with the listed points marked missing.
inline algorithm_result_skeleton_st without(algorithm_result_skeleton_st sk, const std::vector<int>& missing) {
    for (int i : missing) sk.bodies[0].key_points[i].is_detect = false;
    return sk;
}

// The figure drawn over a grid, RGBA8, row 0 at the top (texture y 0).
std::vector<unsigned char> stickFigureImage(int width = kFrameWidth, int height = kFrameHeight);

// The picture with its edges softened by a (2 radius + 1) square box blur.
// Mesa's sampler weighs texels with a few bits only when the coordinate is
// computed in the shader, so a hard one-pixel edge would bleed by several
// levels even where a remap is the identity; soft edges keep that bleed
// below a level.
std::vector<unsigned char> softened(std::vector<unsigned char> rgba, int width, int height, int radius = 10);

}  // namespace body_test
