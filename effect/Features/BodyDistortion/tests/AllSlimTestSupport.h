#pragma once
// Frames for the whole-body slimming filter: the stick figure seen from the
// front (shoulder 2 on the image left), face records placed on its head, an
// upper-body skeleton read off the demo photo, and a CPU copy of the example
// package's fragment stage.

#include <string>
#include <vector>

#include "effect/Features/BodyDistortion/AllSlimFilter.h"
#include "effect/Features/BodyDistortion/tests/BodySkeletonFixture.h"
#include "effect/algorithm/FixedFace/FixedFaceSource.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"

namespace calv_test {
struct FloatImage;
}

namespace slim_test {

// The stick figure with its left and right labels exchanged, so that it
// faces the camera; shifted by (dx, dy), score `score` on every point.
algorithm_result_skeleton_st frontalFigure(float dx = 0.0f, float dy = 0.0f, float score = 0.9f);

// The frontal figure at half size lying in a 720 x 1280 display of
// orientation 1 (upright, it stands in a 1280 x 720 frame).
algorithm_result_skeleton_st lyingFigure();

// A face record holding the given faces; each face's rectangle is the box of
// its points unless `rectSide` is positive (then a square of that side
// around the eye mid-point).
algorithm_result_face_st faceRecord(const std::vector<VQE::FixedFace>& faces, float rectSide = 0.0f);

// A small standard face whose head centre (the point the filter compares
// with the skeleton's head) lies at `centre`.
VQE::FixedFace faceAt(VRC::Vec2 centre, float eyeDistance = 30.0f, float roll = 0.0f);

// The face's head centre as the filter measures it (landmarks 74, 77, 2, 30, 46).
VRC::Vec2 faceHeadCentre(const VQE::FixedFace& face);

// The skeleton's head point (mean of the head key points) of a record.
VRC::Vec2 headPoint(const algorithm_result_skeleton_st& sk);

// The upper body of the woman on the demo photo (512 x 512): head, neck,
// shoulders, one arm; no hips.
algorithm_result_skeleton_st photoUpperBody();

// The example package's folder and its shader file.
std::string examplePackage();
std::string exampleShader();

// The example fragment stage on the CPU: the frame (texture size) warped by
// the uniforms, RGBA8, row 0 first.
std::vector<unsigned char> exampleReference(const calv_test::FloatImage& frame, const VQE::AllSlimUniforms& u);

}  // namespace slim_test
