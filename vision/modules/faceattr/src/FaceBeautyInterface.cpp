#include "vision/modules/faceattr/src/FaceBeautyInterface.h"

#include <cstdlib>
#include <limits>
#include <memory>

#include "vision/core/VisionCommon.h"

using vorpa::beauty::BeautySDK;

int FS_CreateFaceBeautyHandlerFromBuf(unsigned int config, const char* buffer, unsigned int length, void** handle) {
    if (!buffer || length == 0) return vorpa::VORPA_ERR_NULL_BUFFER;
    if (!handle) return vorpa::VORPA_ERR_NULL_POINTER;
    if (length > static_cast<unsigned int>(std::numeric_limits<int>::max())) return vorpa::VORPA_ERR_INVALID_ARG;
    return vorpa::guardedCall(__func__, [&] {
        auto sdk = std::make_unique<BeautySDK>();
        const int rc = sdk->Init(buffer, static_cast<int>(length), config);
        if (rc != 0) return rc;
        *handle = sdk.release();
        return vorpa::VORPA_OK;
    });
}

int FS_CreateFaceBeautyHandler(unsigned int config, const char* path, void** handle) {
    unsigned char* buf = nullptr;
    int len = 0;
    if (!path || vorpa::ReadFileToBuf(path, &buf, len) != 0) {
        vorpa::VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
        return vorpa::VORPA_ERR_MODEL_LOAD;
    }
    const int rc = FS_CreateFaceBeautyHandlerFromBuf(config, reinterpret_cast<const char*>(buf),
                                                     static_cast<unsigned int>(len), handle);
    std::free(buf);
    return rc;
}

int FS_DoFaceBeautyPredict(void* handle, const unsigned char* image, PixelFormatType format, int width, int height,
                           int stride, const AIFaceInfoBase* faces, int face_count, AIFaceBeauty* results) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (!image || width < 1 || height < 1 || stride < 1) return vorpa::VORPA_ERR_INVALID_ARG;
    const int f = static_cast<int>(format);
    if (f < 0 || f > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
    if (face_count < 1) return 0;
    // Rows shorter than their pixels would be read past; faces and results
    // are read and written face_count times.
    const int64_t bpp = f <= 1 ? 4 : 3;
    if (static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bpp) {
        vorpa::VorpaLog("stride %d is below width %d x %d bytes\n", stride, width, static_cast<int>(bpp));
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    if (!faces || !results) return vorpa::VORPA_ERR_INVALID_ARG;
    return vorpa::guardedCall(__func__, [&] {
        static_cast<BeautySDK*>(handle)->Predict(image, f, width, height, stride, faces, face_count, results);
        return vorpa::VORPA_OK;
    });
}

int FS_ReleaseFaceBeautyHandle(void* handle) {
    delete static_cast<BeautySDK*>(handle);
    return 0;
}
