#include "vision/modules/faceverify/src/FaceVerify.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <new>
#include <string>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"

namespace vorpa {
namespace faceverify {

FaceVerify::FaceVerify() : m_align(kCropSize, kEyeA, kEyeB, kMouthA, kMouthB) {}

FaceVerify::~FaceVerify() = default;

int FaceVerify::InitFromBuf(const char* buf, unsigned len, int max_faces) {
    m_max_faces = max_faces < 2 ? 1 : std::min(max_faces, kMaxFaces);
    m_ready = false;
    m_predictor.reset(new (std::nothrow) predictor::ModelPredictor());
    if (!m_predictor) return VORPA_ERR_ALLOC;
    package::ModelPackage pack(package::packageKey("faceverify"));
    if (!buf || len == 0 || len > unsigned(INT32_MAX) || pack.InitFromBuf(buf, static_cast<int>(len)) != 0) {
        VorpaLog("faceverify: model package rejected\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract("verify", model) != 0 || !model.count("config") || !model.count("weight")) {
        VorpaLog("faceverify: model verify without config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    const std::string& weight = model["weight"];
    const int rc = m_predictor->InitFromBuf(weight.data(), static_cast<int>(weight.size()), model["config"],
                                            Config::OutputLayerNames(), Config::InputLayerNames(), Config::Bit,
                                            Config::Means());
    if (rc != VORPA_OK) return rc;
    m_results.assign(m_max_faces, FaceVerifyInfo{});
    m_face_count = 0;
    m_ready = true;
    return VORPA_OK;
}

void FaceVerify::Release() {
    m_predictor.reset();
    m_results.clear();
    m_face_count = 0;
    m_ready = false;
}

int FaceVerify::ExtractFaceFeature(const cv::Mat& crop, float* out) {
    if (!m_predictor) return VORPA_ERR_NOT_INITED;
    const int rc = m_predictor->Predict(crop);
    if (rc != VORPA_OK) return rc;
    return m_predictor->GetOutput(out, kFeatureLength, Config::OutputLayerNames()[0]);
}

int FaceVerify::GetAlignedFace(const cv::Mat& image, int format, const AIFaceInfoBase& face, cv::Mat& out) {
    out = m_align.AlignCrop(image, format, face);
    return VORPA_OK;
}

int FaceVerify::ExtractVerifyFeature(const cv::Mat& image, int format, FaceVerifyInfo& info) {
    const cv::Mat& crop = m_align.AlignCrop(image, format, info.face);
    return ExtractFaceFeature(crop, info.feature);
}

bool FaceVerify::GetMat(const unsigned char* pixels, const InputParameter& p, cv::Mat& out) {
    int type;
    switch (p.pixel_format) {
        case kPixelFormat_RGBA8888:
        case kPixelFormat_BGRA8888:
            type = CV_8UC4;
            break;
        case kPixelFormat_BGR888:
        case kPixelFormat_RGB888:
            type = CV_8UC3;
            break;
        default:
            return false;
    }
    out = cv::Mat(p.height, p.width, type, const_cast<unsigned char*>(pixels), static_cast<size_t>(p.stride_bytes));
    return true;
}

int FaceVerify::Extract(const unsigned char* pixels, const InputParameter& p, const AIFaceInfo* faces) {
    if (!faces) return VORPA_ERR_INVALID_ARG;
    if (!GetMat(pixels, p, m_image)) return VORPA_ERR_PIXEL_FORMAT;
    // A negative count in the caller's record means no faces.
    const int n = std::max(0, std::min(m_max_faces, faces->face_count));
    int rc = VORPA_OK;
    for (int k = 0; k < n && rc == VORPA_OK; ++k) {
        m_results[k].face = faces->base_infos[k];
        rc = ExtractVerifyFeature(m_image, p.pixel_format, m_results[k]);
    }
    m_face_count = n;
    return rc;
}

}  // namespace faceverify
}  // namespace vorpa
