#include "vision/modules/catface/CatFaceModule.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/catface/src/CatFace.h"

using vorpa::catface::CatFace;

namespace {

constexpr int kStrideError = -15;
constexpr int kOrientationError = -8;

int BytesPerPixel(int format) { return format <= kPixelFormat_BGRA8888 ? 4 : 3; }

}  // namespace

int CF_CreateHandlerFromBuf(const char* buf, int len, unsigned int max_faces, void** handle) {
    return vorpa::guardedCall("CF_CreateHandlerFromBuf", [&]() -> int {
        if (!buf) return vorpa::VORPA_ERR_NULL_BUFFER;
        if (!handle) return vorpa::VORPA_ERR_FAILED;
        if (max_faces == 0) max_faces = 1;
        if (max_faces > 10) max_faces = 10;
        CatFace* face = new CatFace(static_cast<int>(max_faces));
        *handle = face;
        if (len <= 0) return vorpa::VORPA_ERR_FAILED;
        return face->init_from_buf(buf, static_cast<unsigned int>(len)) == 0 ? 0 : vorpa::VORPA_ERR_FAILED;
    });
}

int CF_CreateHandler(const char* path, unsigned int max_faces, void** handle) {
    return vorpa::guardedCall("CF_CreateHandler", [&]() -> int {
        unsigned char* buf = nullptr;
        int len = 0;
        if (!path || vorpa::ReadFileToBuf(path, &buf, len) != 0) return vorpa::VORPA_ERR_MODEL_LOAD;
        const int rc = CF_CreateHandlerFromBuf(reinterpret_cast<const char*>(buf), len, max_faces, handle);
        std::free(buf);
        return rc;
    });
}

int CF_DoPredict(void* handle, const unsigned char* image, PixelFormatType format, int width, int height, int stride,
                 int orientation, AICatFaceResult* result) {
    return vorpa::guardedCall("CF_DoPredict", [&]() -> int {
        if (width < 1 || height < 1 || stride < 1) return kStrideError;
        if (orientation < 0 || orientation > 3) return kOrientationError;
        CatFace* face = static_cast<CatFace*>(handle);
        if (!face || !face->ready()) return vorpa::VORPA_ERR_FAILED;
        const int f = static_cast<int>(format);
        if (!image || !result || f < 0 || f > kPixelFormat_RGB888) return vorpa::VORPA_ERR_FAILED;
        if (int64_t{stride} < int64_t{width} * BytesPerPixel(f)) return kStrideError;
        vorpa::InputParameter param;
        param.height = height;
        param.width = width;
        param.row_length = stride / 4;
        param.config = 0;
        param.pixel_format = format;
        param.orientation = static_cast<ScreenOrient>(orientation);
        param.stride_bytes = stride;
        face->Tracking(image, param);
        return face->Report(*result);
    });
}

int CF_ReleaseHandle(void* handle) {
    return vorpa::guardedCall("CF_ReleaseHandle", [&]() -> int {
        delete static_cast<CatFace*>(handle);
        return 0;
    });
}

namespace vorpa {
namespace catface {

namespace {

int32_t create(const char* data, int64_t size, int32_t maxFaces, void** handle) {
    if (size < 0 || size > INT_MAX) return VORPA_ERR_FAILED;
    return CF_CreateHandlerFromBuf(data, static_cast<int>(size), static_cast<unsigned int>(maxFaces), handle);
}
int32_t run(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
            int32_t rotation, vision::CatFaceResult* result) {
    if (format < 0 || format > kPixelFormat_GRAY) return VORPA_ERR_FAILED;
    return CF_DoPredict(handle, static_cast<const unsigned char*>(pixels), static_cast<PixelFormatType>(format), width,
                        height, stride, rotation, result);
}
int32_t release(void* handle) { return CF_ReleaseHandle(handle); }

const vision::CatFaceApi kTable = {create, run, release};

}  // namespace

void RegisterCatFaceModule() { vision::ModuleRegistry<vision::CatFaceApi>::set(&kTable); }

}  // namespace catface
}  // namespace vorpa
