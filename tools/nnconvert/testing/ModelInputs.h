#pragma once
// Test helpers for runs of real models: where scripts/setup-deps keeps the
// downloaded models and the demo photo, and a photo turned into a model's
// input (RGB, resized, values mapped into the model's range).
#include <string>
#include <vector>

namespace nnconvert::testing {

// The public models scripts/setup-deps fetches, with their inputs: square
// RGB images of `size` pixels, values mapped into [lo, hi].
struct PublicModel {
    const char* file;
    int size;
    float lo, hi;
};
// MediaPipe's short-range face detector: 896 anchors, a score logit each
// ("classificators") and 16 box numbers ("regressors").
inline constexpr PublicModel kFaceDetectorModel = {"face_detection_short_range.tflite", 128, -1.0f, 1.0f};
// MediaPipe's selfie segmenter: one person probability per pixel.
inline constexpr PublicModel kSelfieSegmenterModel = {"selfie_segmentation.tflite", 256, 0.0f, 1.0f};
// MediaPipe's face mesh: 468 points (x, y, z in input pixels) and a face
// flag logit, cut out of its package's asset blob.
inline constexpr PublicModel kFaceMeshModel = {"face_landmark.tflite", 192, -1.0f, 1.0f};
// MediaPipe's full pose landmark network: 39 points of 5 numbers, a pose
// flag, a segmentation mask and heat maps.
inline constexpr PublicModel kPoseLandmarkModel = {"pose_landmark_full.tflite", 256, 0.0f, 1.0f};

// Rectangles of the demo photo as fractions of its width and height, chosen
// by looking at the photo: the astronaut's face and upper suit, the grey
// wall between her head and the shuttle model, and where a face detector's
// best face centre must lie.
struct PhotoRect {
    float x0, y0, x1, y1;
    bool contains(float x, float y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
};
inline constexpr PhotoRect kAstronautOnPerson = {0.35f, 0.16f, 0.55f, 0.30f};
inline constexpr PhotoRect kAstronautOnWall = {0.60f, 0.02f, 0.70f, 0.20f};
inline constexpr PhotoRect kAstronautFaceArea = {0.30f, 0.08f, 0.62f, 0.38f};

// Mean of a size x size single-channel mask inside r.
double MeanInside(const std::vector<float>& mask, int size, const PhotoRect& r);

// $CALV_CACHE_DIR, or ~/.cache/calvorine.
std::string CalvCacheDir();
// <cache>/models/<file>.
std::string CachedModelPath(const std::string& file);
// <cache>/photos/astronaut.png.
std::string DemoPhotoPath();

// The image at path as width x height x 3 floats in RGB order (NHWC), each
// 8-bit value v mapped to lo + (hi - lo) * v / 255; area resampling when
// shrinking, bilinear when enlarging.  False (with a message) when the file
// cannot be read.
bool PhotoToModelInput(const std::string& path, int width, int height, float lo, float hi, std::vector<float>& out,
                       std::string* error = nullptr);
// The demo photo as the model's input.
bool DemoPhotoInput(const PublicModel& model, std::vector<float>& out, std::string* error = nullptr);

}  // namespace nnconvert::testing
