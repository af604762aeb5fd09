#pragma once
// Face verification: one 128-value identity feature per face, read from an
// aligned 112 x 112 crop of the caller's frame.

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/core/VisionTypes.h"
#include "vision/modules/faceverify/src/FaceVerifyAlign.h"
#include "vision/modules/faceverify/src/FaceVerifyPredictor.h"

namespace vorpa {
namespace faceverify {

// The crop size and the landmarks (two eye and two mouth points) both users
// align with.
constexpr int kCropSize = 112;
constexpr int kEyeA = 74, kEyeB = 77, kMouthA = 84, kMouthB = 90;
constexpr int kMaxFaces = 10;

struct FaceVerifyInfo {
    AIFaceInfoBase face;
    float feature[kFeatureLength];
};

class FaceVerify {
public:
    FaceVerify();
    ~FaceVerify();
    FaceVerify(const FaceVerify&) = delete;
    FaceVerify& operator=(const FaceVerify&) = delete;

    // 0; -103 allocation; -5 package rejected or "verify" incomplete; the
    // predictor's codes when the network cannot be built.
    int InitFromBuf(const char* buf, unsigned len, int max_faces);
    void Release();
    int ExtractFaceFeature(const cv::Mat& crop, float* out);
    int GetAlignedFace(const cv::Mat& image, int format, const AIFaceInfoBase& face, cv::Mat& out);
    int ExtractVerifyFeature(const cv::Mat& image, int format, FaceVerifyInfo& info);
    // Wraps the caller's pixels (no copy): four-channel for formats 0 and 1,
    // three-channel for 2 and 3; false for any other format.
    static bool GetMat(const unsigned char* pixels, const InputParameter& p, cv::Mat& out);
    // 0, or the first face's error; -104 null faces; -110 unusable format.
    int Extract(const unsigned char* pixels, const InputParameter& p, const AIFaceInfo* faces);

    bool ready() const { return m_ready; }
    int maxFaces() const { return m_max_faces; }
    int faceCount() const { return m_face_count; }
    const FaceVerifyInfo& result(int k) const { return m_results[k]; }

private:
    int m_max_faces = 1;
    int m_face_count = 0;
    std::vector<FaceVerifyInfo> m_results;
    bool m_ready = false;
    std::unique_ptr<predictor::ModelPredictor> m_predictor;
    FaceVerifyAlign m_align;
    cv::Mat m_image;
};

}  // namespace faceverify
}  // namespace vorpa
