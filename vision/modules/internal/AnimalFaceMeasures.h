#pragma once
// Secondary measures of an animal face taken from its landmarks: the head
// pose from five points of a small head model, the in-plane roll, and how
// far the eyes and the mouth are open.  Pure functions; landmarks are in
// pixels of the caller's frame, y growing downwards.

#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace animalface {

// The kinds of pet face.
enum PetTypes { kPetCat = 1, kPetDog = 2 };

// Scaled-orthographic pose iteration over non-coplanar model points (the
// first is the reference).  image: the projections of model, relative to
// the optical centre; focal in the same unit.  Stops after max_iter rounds
// or when no image vector moved by epsilon or more.  rotation rows are the
// camera's x, y and z axes in model coordinates; false when fewer than four
// points, differing counts or model points without volume.
bool Posit(const std::vector<cv::Point3f>& model, const std::vector<cv::Point2f>& image, float focal, int max_iter,
           float epsilon, cv::Matx33f& rotation, cv::Vec3f& translation);

// Head pose in degrees from a flat (x, y) list of at least 82 points (else
// all three stay 0).  Always 0.
int get_3d_pose(const std::vector<float>& points, float& first, float& second, float& third);

// The cat openness tests over a flat list; false for fewer than 82 points.
bool check_mouth_open(const std::vector<float>& points);
bool check_left_eye_open(const std::vector<float>& points);
bool check_right_eye_open(const std::vector<float>& points);

float distance(const cv::Point2f& a, const cv::Point2f& b);
// Openness ratios of the pet module; 0 when an index lies outside the list or
// the divisor is 0.
float caculate_eye_dist(const std::vector<cv::Point2f>& points, int i, int j);
float caculate_mouth_dist(const std::vector<cv::Point2f>& points, int i, int j);

// In-plane roll in degrees of the line between the kind's two roll points;
// -1 for an unknown kind or a list too short for them.
float get_roll(const std::vector<float>& points, int type);

}  // namespace animalface
}  // namespace vorpa
