#include "vision/modules/faceverify/src/FaceVerifyApi.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/faceverify/src/FaceVerify.h"

using vorpa::InputParameter;
using vorpa::VorpaLog;
using vorpa::faceverify::FaceVerify;
using vorpa::faceverify::FaceVerifyAlign;

namespace {

// Size, stride and pointer checks shared by the frame functions.  The frame
// is wrapped with the caller's stride, so one shorter than a row of the
// format would read past each row.
int CheckFrame(const uint8_t* image, int pixel_format, int width, int height, int stride) {
    if (!image || width <= 0 || height <= 0 || stride <= 0) return vorpa::VORPA_ERR_INVALID_ARG;
    if (pixel_format >= 0 && pixel_format <= kPixelFormat_GRAY) {
        const int64_t row = vorpa::minRowBytes(static_cast<PixelFormatType>(pixel_format), width);
        if (row > 0 && static_cast<int64_t>(stride) < row) return vorpa::VORPA_ERR_INVALID_ARG;
    }
    return vorpa::VORPA_OK;
}

InputParameter FrameOf(int pixel_format, int width, int height, int stride, int orientation) {
    InputParameter p;
    p.width = width;
    p.height = height;
    p.row_length = stride;
    p.stride_bytes = stride;
    p.pixel_format = static_cast<PixelFormatType>(pixel_format);
    p.orientation = static_cast<ScreenOrient>(orientation);
    return p;
}

// Written as it stands, without a line end, like a few other module texts.
const char* const kNotReady = "handle has not init success!";

}  // namespace

int FVS_CreateHandler(const char* model_path, int max_faces, void** out) {
    return vorpa::guardedCall("FVS_CreateHandler", [&]() -> int {
        if (!out) return vorpa::VORPA_ERR_INVALID_ARG;
        unsigned char* data = nullptr;
        int len = 0;
        if (!model_path || vorpa::ReadFileToBuf(model_path, &data, len) != 0) {
            VorpaLog("FVS: cannot read model file %s\n", model_path ? model_path : "(null)");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        const int rc = FVS_CreateHandlerFromBuf(reinterpret_cast<const char*>(data), len, max_faces, out);
        std::free(data);
        return rc;
    });
}

int FVS_CreateHandlerFromBuf(const char* buf, int len, int max_faces, void** out) {
    return vorpa::guardedCall("FVS_CreateHandlerFromBuf", [&]() -> int {
        if (!out) return vorpa::VORPA_ERR_INVALID_ARG;
        *out = nullptr;
        if (!buf) return vorpa::VORPA_ERR_MODEL_MISSING;
        FaceVerify* fv = new (std::nothrow) FaceVerify();
        if (!fv) return vorpa::VORPA_ERR_ALLOC;
        fv->InitFromBuf(buf, len > 0 ? static_cast<unsigned>(len) : 0u, max_faces);
        if (!fv->ready()) {
            VorpaLog("Init Model Fails \n");
            delete fv;
            return vorpa::VORPA_ERR_FAILED;
        }
        *out = fv;
        return vorpa::VORPA_OK;
    });
}

int FVS_DoExtractFeature(void* handle, const uint8_t* image, int pixel_format, int width, int height, int stride,
                         int orientation, const AIFaceInfo* faces, FaceVerifyResult* out) {
    return vorpa::guardedCall("FVS_DoExtractFeature", [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!out) return vorpa::VORPA_ERR_INVALID_ARG;
        int rc = CheckFrame(image, pixel_format, width, height, stride);
        if (rc != vorpa::VORPA_OK) return rc;
        if (pixel_format < 0 || pixel_format > kPixelFormat_RGB888) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        if (!faces) return vorpa::VORPA_ERR_INVALID_ARG;
        FaceVerify* fv = static_cast<FaceVerify*>(handle);
        if (!fv->ready()) {
            VorpaLog("%s", kNotReady);
            return vorpa::VORPA_ERR_FAILED;
        }
        rc = fv->Extract(image, FrameOf(pixel_format, width, height, stride, orientation), faces);
        if (rc != vorpa::VORPA_OK) return rc;
        const int n = fv->faceCount();
        for (int k = 0; k < n; ++k) {
            out->base_infos[k] = fv->result(k).face;
            std::memcpy(out->features[k], fv->result(k).feature, sizeof(out->features[k]));
        }
        out->face_count = n;
        return vorpa::VORPA_OK;
    });
}

int FVS_DoExtractFeatureSingle(void* handle, const uint8_t* image, int pixel_format, int width, int height,
                               int stride, int orientation, const AIFaceInfoBase* face, float* feature) {
    return vorpa::guardedCall("FVS_DoExtractFeatureSingle", [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!face || !feature) return vorpa::VORPA_ERR_INVALID_ARG;
        const int rc = CheckFrame(image, pixel_format, width, height, stride);
        if (rc != vorpa::VORPA_OK) return rc;
        if (pixel_format < 0 || pixel_format > kPixelFormat_RGB888) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        FaceVerify* fv = static_cast<FaceVerify*>(handle);
        if (!fv->ready()) {
            VorpaLog("%s", kNotReady);
            return vorpa::VORPA_ERR_FAILED;
        }
        cv::Mat frame;
        if (!FaceVerify::GetMat(image, FrameOf(pixel_format, width, height, stride, orientation), frame))
            return vorpa::VORPA_ERR_PIXEL_FORMAT;
        cv::Mat crop;
        fv->GetAlignedFace(frame, pixel_format, *face, crop);
        return fv->ExtractFaceFeature(crop, feature);
    });
}

int FVS_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_OK;
    FaceVerify* fv = static_cast<FaceVerify*>(handle);
    fv->Release();
    delete fv;
    return vorpa::VORPA_OK;
}

int FVS_AlingCropInitHandle(void** out) {
    return vorpa::guardedCall("FVS_AlingCropInitHandle", [&]() -> int {
        if (!out) return vorpa::VORPA_ERR_INVALID_ARG;
        *out = new (std::nothrow) FaceVerifyAlign(vorpa::faceverify::kCropSize, vorpa::faceverify::kEyeA,
                                                  vorpa::faceverify::kEyeB, vorpa::faceverify::kMouthA,
                                                  vorpa::faceverify::kMouthB);
        return *out ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

int FVS_AlignCrop(void* aligner, const uint8_t* image, int pixel_format, int width, int height, int stride, int,
                  FaceAlignCropInfo* info) {
    return vorpa::guardedCall("FVS_AlignCrop", [&]() -> int {
        if (!aligner) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!info) return vorpa::VORPA_ERR_INVALID_ARG;
        const int rc = CheckFrame(image, pixel_format, width, height, stride);
        if (rc != vorpa::VORPA_OK) return rc;
        if (pixel_format < 0 || pixel_format > kPixelFormat_BGRA8888) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        FaceVerifyAlign* align = static_cast<FaceVerifyAlign*>(aligner);
        const cv::Mat frame(height, width, CV_8UC4, const_cast<uint8_t*>(image), static_cast<size_t>(stride));
        const cv::Mat& crop = align->AlignCrop(frame, pixel_format, info->base_info);
        if (!crop.empty()) {
            for (int y = 0; y < crop.rows; ++y)
                std::memcpy(info->crop + size_t(y) * crop.cols * 3, crop.ptr(y), size_t(crop.cols) * 3);
        }
        return vorpa::VORPA_OK;
    });
}

int FVS_AlignCropRelease(void* aligner) {
    if (!aligner) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete static_cast<FaceVerifyAlign*>(aligner);
    return vorpa::VORPA_OK;
}
