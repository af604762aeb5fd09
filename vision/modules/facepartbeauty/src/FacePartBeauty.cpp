#include "vision/modules/facepartbeauty/src/FacePartBeauty.h"

#include <algorithm>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/facepartbeauty/src/FacFeatureVerify.h"

using vorpa::facepartbeauty::FacFeatureVerify;

namespace {

// A failed creation leaves nothing behind and the caller's handle null.
template <class InitFn>
int Create(void** handle, InitFn init) {
    if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
    *handle = nullptr;
    FacFeatureVerify* obj = new (std::nothrow) FacFeatureVerify();
    if (!obj) return vorpa::VORPA_ERR_ALLOC;
    const int rc = init(*obj);
    if (rc != 0) {
        delete obj;
        return rc;
    }
    *handle = obj;
    return 0;
}

}  // namespace

int FPBS_CreateHandler(const char* model_path, int max_faces, void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!model_path) return vorpa::VORPA_ERR_MODEL_MISSING;
        return Create(handle, [&](FacFeatureVerify& obj) { return obj.Init(model_path, max_faces); });
    });
}

int FPBS_CreateHandlerFromBuf(const char* buffer, unsigned int length, int max_faces, void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!buffer) return vorpa::VORPA_ERR_MODEL_MISSING;
        return Create(handle, [&](FacFeatureVerify& obj) { return obj.InitFromBuf(buffer, length, max_faces); });
    });
}

int FPBS_DoExtractFeature(void* handle, const unsigned char* image, PixelFormatType pixel_format, int width,
                          int height, int stride, ScreenOrient, const AIFaceInfo* faces, AIFaceFeatureInfo* out) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!image || !out || width < 1 || height < 1 || stride < 1) return vorpa::VORPA_ERR_INVALID_ARG;
        if (static_cast<unsigned>(pixel_format) > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        if (int64_t{stride} < vorpa::minRowBytes(pixel_format, width)) return vorpa::VORPA_ERR_INVALID_ARG;
        if (!faces) return vorpa::VORPA_ERR_INVALID_ARG;
        auto* obj = static_cast<FacFeatureVerify*>(handle);
        if (const int rc = obj->Extract(image, pixel_format, width, height, stride, *faces)) return rc;
        const int n = obj->faceCount();
        for (int i = 0; i < n; ++i) {
            out->faces[i] = obj->faces()[i].face;
            std::copy(obj->faces()[i].feature, obj->faces()[i].feature + vision::kFaceFeatureLength,
                      out->features[i]);
        }
        out->face_count = n;
        return 0;
    });
}

int FPBS_FaceBeautyPart(const float* feature, AIFacePartBeautyInfo* out) {
    if (!feature || !out) return vorpa::VORPA_ERR_INVALID_ARG;
    vorpa::facepartbeauty::FaceBeautyPart(feature, *out);
    return 0;
}

void FPBS_GetInputSize(int* width, int* height) {
    if (width) *width = 224;
    if (height) *height = 224;
}

void FPBS_ReleaseHandle(void* handle) {
    if (!handle) return;
    auto* obj = static_cast<FacFeatureVerify*>(handle);
    obj->Release();
    delete obj;
}
