#pragma once
// Synthetic AR scan scenes for tests: textured target pictures, their model
// buffer and vocabulary, and camera frames rendered from known poses of a
// target through the pose estimator's fixed camera.
#include <cstdint>
#include <string>
#include <vector>

#include <opencv2/core.hpp>

namespace vorpa {
namespace arscan_testing {

struct TargetRecord;

// 400 by 300 grey picture of shapes and text, the same for the same seed.
cv::Mat TargetPicture(uint64_t seed, int width = 400, int height = 300);
// Textured grey background.
cv::Mat Background(uint64_t seed, int width, int height);

// The picture's ORB features as a model record (the matcher's detector).
TargetRecord TrainTarget(const cv::Mat& picture, const std::string& name);
// Model buffer of the pictures (32-byte descriptors, type 0, 32-byte names).
std::string ModelBufferOf(const std::vector<cv::Mat>& pictures, const std::vector<std::string>& names,
                          int32_t nameLength = 32);
// One target "f" of 10 by 10 pixels whose descriptor rows are given as they
// are (cols elements of the buffer's type), one position per row.
std::string SingleTargetModel(const cv::Mat& descriptors, int32_t cols, int32_t type);
// A vocabulary stream of one word whose centre has `bytes` bytes.
std::string OneWordVocabulary(int bytes);
// A vocabulary stream trained from the pictures' descriptors.
std::string VocabularyOf(const std::vector<cv::Mat>& pictures);

// Pose of the target plane: x = K (R (X, Y, 0) + t) with K the fixed camera
// (550, (240, 320)).
struct ScenePose {
    cv::Vec3d rvec;
    cv::Vec3d tvec;
};
cv::Matx33d SceneCamera();
// Frame i of a slow pan and tilt with the target near the middle of a 480
// by 640 frame.
ScenePose PanPose(int frame);
// The picture warped into the background (grey, background's size); the
// corners top-left, top-right, bottom-left, bottom-right of the picture's
// pixels (0, 0), (w - 1, 0), (0, h - 1), (w - 1, h - 1) in frame pixels.
cv::Mat RenderFrame(const cv::Mat& picture, const cv::Mat& background, const ScenePose& pose,
                    std::vector<cv::Point2f>* corners = nullptr);

}  // namespace arscan_testing
}  // namespace vorpa
