#include "vision/modules/faceattr/src/FaceAttrInterface.h"

#include <cstdlib>
#include <cstring>

#include "vision/core/VisionCommon.h"
#include "vision/modules/faceattr/src/AttributeSDK.h"

using vorpa::attr::AttributeSDK;
using vorpa::attr::AttrInfo;
using vorpa::attr::AttrResult;

namespace {

int ReadAll(const char* path, unsigned char** buf, int& len) {
    if (vorpa::ReadFileToBuf(path, buf, len) != 0) {
        vorpa::VorpaLog("Fails read model_path: %s\n", path);
        return vorpa::VORPA_ERR_MODEL_LOAD;
    }
    return 0;
}

// Shared checks of both predict forms, in their fixed order.
int CheckPredict(void* handle, const unsigned char* image, int format, int width, int height, int stride,
                 const void* faces) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (!image || width < 1 || height < 1 || stride < 1) return vorpa::VORPA_ERR_INVALID_ARG;
    if (format < 0 || format > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
    // Rows shorter than the pixels they must hold would be read past.
    const int64_t bpp = format <= 1 ? 4 : 3;
    if (static_cast<int64_t>(stride) < static_cast<int64_t>(width) * bpp) {
        vorpa::VorpaLog("stride %d is below width %d x %d bytes\n", stride, width, static_cast<int>(bpp));
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    if (!faces) return vorpa::VORPA_ERR_INVALID_ARG;
    return 0;
}

}  // namespace

int FS_CreateAttrHandlerFromBuf(uint64_t /*config*/, const char* buffer, int length, void** handle) {
    if (!buffer) return vorpa::VORPA_ERR_NULL_BUFFER;
    if (!handle) return vorpa::VORPA_ERR_NULL_POINTER;
    return vorpa::guardedCall(__func__, [&] {
        auto* sdk = new AttributeSDK();
        *handle = sdk;
        return sdk->InitFromBuf(buffer, length);
    });
}

int FS_CreateAttrHandler(uint64_t config, const char* path, void** handle) {
    if (!path) return vorpa::VORPA_ERR_NULL_BUFFER;
    unsigned char* buf = nullptr;
    int len = 0;
    if (const int rc = ReadAll(path, &buf, len)) return rc;
    const int rc = FS_CreateAttrHandlerFromBuf(config, reinterpret_cast<const char*>(buf), len, handle);
    std::free(buf);
    return rc;
}

int FS_AttrLoadModelFromBuff(void* handle, AttrModelType type, const char* buffer, int length) {
    if (!buffer) return vorpa::VORPA_ERR_NULL_BUFFER;
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    return vorpa::guardedCall(
        __func__, [&] { return static_cast<AttributeSDK*>(handle)->LoadTypeFromBuf(type, buffer, length); });
}

int FS_AttrLoadModel(void* handle, AttrModelType type, const char* path) {
    if (!path) return vorpa::VORPA_ERR_NULL_BUFFER;
    unsigned char* buf = nullptr;
    int len = 0;
    if (const int rc = ReadAll(path, &buf, len)) return rc;
    const int rc = FS_AttrLoadModelFromBuff(handle, type, reinterpret_cast<const char*>(buf), len);
    std::free(buf);
    return rc;
}

int FS_AttrSetParam(void* handle, int kind, float value) {
    if (handle) static_cast<AttributeSDK*>(handle)->SetParam(kind, value);
    return 0;
}

int FS_DoAttrPredict(void* handle, const unsigned char* image, int format, int width, int height, int stride,
                     const AIFaceInfoBase* face, int64_t request, AttrInfo* result) {
    if (const int rc = CheckPredict(handle, image, format, width, height, stride, face)) return rc;
    if (request < 1) return 0;
    if (!result) return vorpa::VORPA_ERR_NULL_POINTER;
    return vorpa::guardedCall(__func__, [&] {
        return static_cast<AttributeSDK*>(handle)->Predict(image, format, width, height, stride, face, 1, request,
                                                           result);
    });
}

int FS_DoAttrPredictBatch(void* handle, const unsigned char* image, int format, int width, int height, int stride,
                          const AIFaceInfoBase* faces, int face_count, int64_t request, AttrResult* result) {
    if (const int rc = CheckPredict(handle, image, format, width, height, stride, faces)) return rc;
    if (request < 1 || face_count < 1) return 0;
    // The record holds ten faces; more would be written past it.
    if (face_count > vorpa::attr::ATTR_MAX_FACES) {
        vorpa::VorpaLog("face_count %d exceeds %d\n", face_count, vorpa::attr::ATTR_MAX_FACES);
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    if (!result) return vorpa::VORPA_ERR_NULL_POINTER;
    return vorpa::guardedCall(__func__, [&] {
        std::memset(result, 0, sizeof(*result));
        const int rc = static_cast<AttributeSDK*>(handle)->Predict(image, format, width, height, stride, faces,
                                                                   face_count, request, result->results);
        if (rc == 0) result->face_count = face_count;
        return rc;
    });
}

int FS_ReleaseAttrHandle(void* handle) {
    delete static_cast<AttributeSDK*>(handle);
    return 0;
}
