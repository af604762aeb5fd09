#include "vision/modules/facepartbeauty/src/FacFeatureVerify.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <new>

#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/face/src/FaceImage.h"
#include "vision/modules/facepartbeauty/src/ModelPredictor.h"

namespace vorpa {
namespace facepartbeauty {

FacFeatureVerify::FacFeatureVerify() = default;
FacFeatureVerify::~FacFeatureVerify() { Release(); }

void FacFeatureVerify::Release() {
    m_predictor.reset();
    m_initialised = false;
}

int FacFeatureVerify::Init(const char* path, int maxFaces) {
    m_max_faces = std::min(std::max(maxFaces, 1), 10);
    unsigned char* buffer = nullptr;
    int length = 0;
    if (const int rc = ReadFileToBuf(path, &buffer, length)) return rc;
    const int rc = InitFromBuf(reinterpret_cast<const char*>(buffer), static_cast<unsigned>(length), maxFaces);
    std::free(buffer);
    return rc;
}

int FacFeatureVerify::InitFromBuf(const char* buffer, unsigned int length, int maxFaces) {
    m_max_faces = std::min(std::max(maxFaces, 1), 10);
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) predictor::ModelPredictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    if (length > 0x7fffffffu) return VORPA_ERR_MODEL_LOAD;
    const int rc = m_predictor->InitFromBuf(buffer, static_cast<int>(length), package::packageKey("facepartbeauty"),
                                            {"data"}, {"pre_fc1"}, 16, {128, 128, 128});
    if (rc != 0) return rc;
    m_faces.assign(static_cast<size_t>(m_max_faces), FaceFeatureInfo{});
    m_initialised = true;
    return 0;
}

int FacFeatureVerify::Extract(const unsigned char* image, PixelFormatType format, int width, int height, int stride,
                              const AIFaceInfo& faces) {
    cv::Mat frame;
    if (!face2::ImgProc::GetImage(image, width, height, stride, format, frame)) return VORPA_ERR_INVALID_ARG;
    const int n = std::max(0, std::min(m_max_faces, faces.face_count));
    m_face_count = n;
    for (int i = 0; i < n; ++i) {
        m_faces[i].face = faces.base_infos[i];
        if (const int rc = ExtractVerifyFeature(frame, format, m_faces[i])) return rc;
    }
    return 0;
}

int FacFeatureVerify::ExtractVerifyFeature(const cv::Mat& image, int format, FaceFeatureInfo& face) {
    if (!m_aligner.AlignCrop(image, format, face.face.points_array, m_bgr_crop)) return VORPA_ERR_PIXEL_FORMAT;
    if (m_predictor->Predict(m_bgr_crop) != 0) return VORPA_ERR_NET;
    return m_predictor->GetOutput(face.feature, kFeatureLength);
}

int PartScore(float s) {
    const float v = s * 20.0f + 60.0f;
    // Large or non-finite values are clamped before the truncation, which
    // keeps the conversion defined.
    if (!(v > 0.0f)) return 0;
    if (v >= 100.0f) return 100;
    return static_cast<int>(v);
}

void FaceBeautyPart(const float* f, AIFacePartBeautyInfo& out) {
    float z[kFeatureLength];
    for (int i = 0; i < kFeatureLength; ++i) z[i] = (f[i] - kMeanFeature[i]) / kVarianceFeature[i];
    float s[kPartCount];
    for (int p = 0; p < kPartCount; ++p) {
        const PartLists& l = kPartLists[p];
        float pos = 0.0f, neg = 0.0f;
        for (int k = 0; k < l.positive_count; ++k) pos += z[l.positive[k]];
        for (int k = 0; k < l.negative_count; ++k) neg += z[l.negative[k]];
        const float reciprocal = 1.0f / static_cast<float>(l.positive_count + l.negative_count);
        s[p] = (pos - neg) * reciprocal / kScoreVariance[p];
    }
    int best = 0;
    for (int p = 1; p < kPartCount; ++p)
        if (s[p] > s[best]) best = p;
    out.beauty_id = best;
    for (int p = 0; p < kPartCount; ++p) out.beauty_score[p] = PartScore(s[p]);
}

}  // namespace facepartbeauty
}  // namespace vorpa
