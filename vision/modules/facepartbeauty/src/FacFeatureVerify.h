#pragma once
// The object behind a face-part beauty handle: the feature network, the
// aligner and, per face of the last extraction, its record and feature.
// One thread at a time.  The part scores need no handle (FaceBeautyPart).

#include <memory>
#include <vector>

#include <opencv2/core.hpp>

#include "vision/modules/facepartbeauty/src/FaceFeatureAlign.h"
#include "vision/modules/facepartbeauty/src/FacePartBeauty.h"
#include "vision/modules/facepartbeauty/src/FacePartBeautyTables.h"

namespace vorpa {
namespace facepartbeauty {

namespace predictor {
class ModelPredictor;
}

struct FaceFeatureInfo {
    AIFaceInfoBase face;
    float feature[kFeatureLength];
};

class FacFeatureVerify {
public:
    FacFeatureVerify();
    ~FacFeatureVerify();

    int Init(const char* path, int maxFaces);
    int InitFromBuf(const char* buffer, unsigned int length, int maxFaces);
    // Features of the first min(max faces, detected) faces; the first
    // failure stops and is returned.
    int Extract(const unsigned char* image, PixelFormatType format, int width, int height, int stride,
                const AIFaceInfo& faces);
    void Release();

    int maxFaces() const { return m_max_faces; }
    int faceCount() const { return m_face_count; }
    const std::vector<FaceFeatureInfo>& faces() const { return m_faces; }
    bool initialised() const { return m_initialised; }
    const cv::Mat& bgrCrop() const { return m_bgr_crop; }
    predictor::ModelPredictor* predictor() const { return m_predictor.get(); }

private:
    int ExtractVerifyFeature(const cv::Mat& image, int format, FaceFeatureInfo& face);

    int m_max_faces = 0;
    int m_face_count = 0;
    std::vector<FaceFeatureInfo> m_faces;
    std::unique_ptr<predictor::ModelPredictor> m_predictor;
    bool m_initialised = false;
    FaceFeatureAlign m_aligner;
    cv::Mat m_bgr_crop;
};

// The five part scores and the best part of one feature.
void FaceBeautyPart(const float* feature, AIFacePartBeautyInfo& out);
// A part's raw value s as a score: s x 20 + 60 truncated, within 0 .. 100.
int PartScore(float s);

}  // namespace facepartbeauty
}  // namespace vorpa
