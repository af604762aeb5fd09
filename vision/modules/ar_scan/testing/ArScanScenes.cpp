#include "vision/modules/ar_scan/testing/ArScanScenes.h"

#include <sstream>

#include <opencv2/calib3d.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/src/common/Feature2DPackage.h"
#include "vision/modules/ar_scan/testing/ArScanWriters.h"

namespace vorpa {
namespace arscan_testing {

namespace {

arscan_common::Feature2DPackage matcherFeatures() {
    arscan_common::Feature2DPackage p;
    p.SetDetector("ORB", 400, 20);
    p.SetExtractor("ORB");
    return p;
}

}  // namespace

cv::Mat TargetPicture(uint64_t seed, int width, int height) {
    cv::RNG rng(seed);
    cv::Mat m(height, width, CV_8U, cv::Scalar(128));
    for (int i = 0; i < 260; ++i) {
        const cv::Point a(rng.uniform(0, width), rng.uniform(0, height));
        const int r = rng.uniform(3, 18);
        const cv::Scalar c(rng.uniform(0, 256));
        switch (rng.uniform(0, 3)) {
            case 0:
                cv::rectangle(m, cv::Rect(a.x - r, a.y - r / 2, 2 * r, r), c, cv::FILLED);
                break;
            case 1:
                cv::circle(m, a, r / 2, c, cv::FILLED);
                break;
            default: {
                const cv::Point pts[3] = {a, a + cv::Point(r, r / 3), a + cv::Point(-r / 2, r)};
                cv::fillConvexPoly(m, pts, 3, c);
            }
        }
    }
    const char* words[] = {"CALVORINE", "SCAN", "POSTER", "42", "AR"};
    for (int i = 0; i < 5; ++i) {
        cv::putText(m, words[i % 5], cv::Point(rng.uniform(0, width - 80), rng.uniform(20, height)),
                    cv::FONT_HERSHEY_SIMPLEX, rng.uniform(0.6, 1.4), cv::Scalar(rng.uniform(0, 2) * 255), 2);
    }
    cv::rectangle(m, cv::Rect(0, 0, width, height), cv::Scalar(0), 3);
    return m;
}

cv::Mat Background(uint64_t seed, int width, int height) {
    cv::RNG rng(seed);
    cv::Mat small(height / 16, width / 16, CV_8U);
    rng.fill(small, cv::RNG::UNIFORM, 60, 200);
    cv::Mat m;
    cv::resize(small, m, cv::Size(width, height), 0, 0, cv::INTER_CUBIC);
    cv::GaussianBlur(m, m, cv::Size(9, 9), 3);
    return m;
}

TargetRecord TrainTarget(const cv::Mat& picture, const std::string& name) {
    const arscan_common::Feature2DPackage features = matcherFeatures();
    std::vector<cv::KeyPoint> keypoints;
    cv::Mat descriptors;
    features.Detect(picture, keypoints);
    features.Extract(picture, keypoints, descriptors);
    TargetRecord record;
    record.name = name;
    record.width = int16_t(picture.cols);
    record.height = int16_t(picture.rows);
    for (const cv::KeyPoint& k : keypoints)
        record.positions.emplace_back(int16_t(cvRound(k.pt.x)), int16_t(cvRound(k.pt.y)));
    record.descriptors = descriptors;
    return record;
}

std::string ModelBufferOf(const std::vector<cv::Mat>& pictures, const std::vector<std::string>& names,
                          int32_t nameLength) {
    std::vector<TargetRecord> targets;
    for (size_t i = 0; i < pictures.size(); ++i) targets.push_back(TrainTarget(pictures[i], names[i]));
    return WriteModelBuffer(targets, 32, 0, nameLength);
}

std::string SingleTargetModel(const cv::Mat& descriptors, int32_t cols, int32_t type) {
    TargetRecord record;
    record.name = "f";
    record.width = 10;
    record.height = 10;
    for (int r = 0; r < descriptors.rows; ++r) record.positions.emplace_back(int16_t(r % 10), int16_t(r / 10));
    record.descriptors = descriptors;
    return WriteModelBuffer({record}, cols, type, 8);
}

std::string OneWordVocabulary(int bytes) {
    VocabularyStreamWriter writer(2, false);
    writer.header(10, 4, 0, 0).node(1, 0, 1.0, BinaryDescriptor(bytes, 0x0f)).wordCount(1).word(0, 1);
    return writer.finish();
}

std::string VocabularyOf(const std::vector<cv::Mat>& pictures) {
    std::vector<cv::Mat> descriptors;
    for (const cv::Mat& p : pictures) descriptors.push_back(TrainTarget(p, "").descriptors);
    DBoW3::Vocabulary voc(10, 4, DBoW3::TF_IDF, DBoW3::L1_NORM);
    voc.create(descriptors);
    std::ostringstream out;
    voc.toStream(out, true);
    return out.str();
}

cv::Matx33d SceneCamera() { return cv::Matx33d(550, 0, 240, 0, 550, 320, 0, 0, 1); }

ScenePose PanPose(int frame) {
    const double t = frame * 0.05;
    ScenePose p;
    p.rvec = cv::Vec3d(0.08 * std::sin(t), 0.10 * std::sin(0.7 * t), 0.03 * std::sin(0.5 * t));
    p.tvec = cv::Vec3d(-200 + 10 * std::sin(0.6 * t), -150 + 8 * std::sin(0.4 * t), 700);
    return p;
}

cv::Mat RenderFrame(const cv::Mat& picture, const cv::Mat& background, const ScenePose& pose,
                    std::vector<cv::Point2f>* corners) {
    cv::Matx33d R;
    cv::Rodrigues(pose.rvec, R);
    const cv::Matx33d M(R(0, 0), R(0, 1), pose.tvec[0], R(1, 0), R(1, 1), pose.tvec[1], R(2, 0), R(2, 1),
                        pose.tvec[2]);
    const cv::Matx33d H = SceneCamera() * M;
    cv::Mat frame = background.clone();
    cv::warpPerspective(picture, frame, cv::Mat(H), background.size(), cv::INTER_LINEAR, cv::BORDER_TRANSPARENT);
    if (corners) {
        const float w = float(picture.cols - 1), h = float(picture.rows - 1);
        const std::vector<cv::Point2f> src = {{0, 0}, {w, 0}, {0, h}, {w, h}};
        cv::perspectiveTransform(src, *corners, cv::Mat(H));
    }
    return frame;
}

}  // namespace arscan_testing
}  // namespace vorpa
