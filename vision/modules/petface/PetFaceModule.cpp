#include "vision/modules/petface/PetFaceModule.h"

#include <climits>
#include <cstdlib>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/petface/src/PetFace.h"

using vorpa::petface::PetFace;

namespace {

constexpr int kStrideError = -15;

// The checks both frame calls share; 0 when the frame may be read.
int CheckFrame(void* handle, const unsigned char* image, PixelFormatType format, int width, int height, int stride,
               const AIPetFaceResult* result) {
    if (!handle) return vorpa::VORPA_ERR_FAILED;
    if (width < 1 || height < 1 || stride < 1) return kStrideError;
    const int f = static_cast<int>(format);
    if (!image || !result || f < 0 || f > kPixelFormat_RGB888) return vorpa::VORPA_ERR_FAILED;
    const int bytes = f <= kPixelFormat_BGRA8888 ? 4 : 3;
    if (int64_t{stride} < int64_t{width} * bytes) return kStrideError;
    return 0;
}

vorpa::petface::InputParameter FrameOf(PixelFormatType format, int width, int height, int stride, int orientation) {
    vorpa::petface::InputParameter frame;
    frame.height = height;
    frame.width = width;
    frame.stride = stride;
    frame.format = format;
    frame.orientation = orientation;
    return frame;
}

}  // namespace

int PF_CreateHandlerFromBuf(char* buf, int len, unsigned int max_faces, int64_t config, void** handle) {
    return vorpa::guardedCall("PF_CreateHandlerFromBuf", [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_FAILED;
        *handle = nullptr;
        if (max_faces == 0) max_faces = 1;
        if (max_faces > 10) max_faces = 10;
        PetFace* face = new PetFace(static_cast<int>(max_faces), config);
        if (len < 0 || face->init(buf, static_cast<unsigned int>(len)) != 0) {
            delete face;
            return vorpa::VORPA_ERR_FAILED;
        }
        *handle = face;
        return 0;
    });
}

int PF_CreateHandler(const char* path, unsigned int max_faces, int64_t config, void** handle) {
    return vorpa::guardedCall("PF_CreateHandler", [&]() -> int {
        unsigned char* buf = nullptr;
        int len = 0;
        if (!path || vorpa::ReadFileToBuf(path, &buf, len) != 0) return vorpa::VORPA_ERR_MODEL_LOAD;
        const int rc = PF_CreateHandlerFromBuf(reinterpret_cast<char*>(buf), len, max_faces, config, handle);
        std::free(buf);
        return rc;
    });
}

int PF_SetParam(void* handle, int kind, int value) {
    if (handle && kind == 0) static_cast<PetFace*>(handle)->setStillMode(value == 1);
    return 0;
}

int PF_DoPredict(void* handle, const unsigned char* image, PixelFormatType format, int width, int height, int stride,
                 int orientation, AIPetFaceResult* result) {
    return vorpa::guardedCall("PF_DoPredict", [&]() -> int {
        if (const int rc = CheckFrame(handle, image, format, width, height, stride, result)) return rc;
        PetFace* face = static_cast<PetFace*>(handle);
        const vorpa::petface::InputParameter frame = FrameOf(format, width, height, stride, orientation);
        // A still image starts from fresh slots and runs three times, so a
        // face found on the first run is reported on the third.
        const int runs = face->stillMode() ? 3 : 1;
        if (face->stillMode()) face->reset();
        for (int i = 0; i < runs; ++i) {
            face->Tracking(image, frame);
            face->Report(*result, orientation);
        }
        return 0;
    });
}

int PF_DoDetect(void* handle, const unsigned char* image, PixelFormatType format, int width, int height, int stride,
                int orientation, AIPetFaceResult* result) {
    return vorpa::guardedCall("PF_DoDetect", [&]() -> int {
        if (const int rc = CheckFrame(handle, image, format, width, height, stride, result)) return rc;
        PetFace* face = static_cast<PetFace*>(handle);
        face->Detect(image, FrameOf(format, width, height, stride, orientation));
        return face->ReportDetections(*result);
    });
}

int PF_ReleaseHandle(void* handle) {
    return vorpa::guardedCall("PF_ReleaseHandle", [&]() -> int {
        delete static_cast<PetFace*>(handle);
        return 0;
    });
}

namespace vorpa {
namespace petface {

namespace {

int32_t create(const char* data, int64_t size, int32_t maxFaces, int32_t configType, void** handle) {
    if (size < 0 || size > INT_MAX) {
        if (handle) *handle = nullptr;
        return VORPA_ERR_FAILED;
    }
    return PF_CreateHandlerFromBuf(const_cast<char*>(data), static_cast<int>(size),
                                   static_cast<unsigned int>(maxFaces), configType, handle);
}
int32_t setParam(void* handle, int32_t id, int32_t value) { return PF_SetParam(handle, id, value); }
bool KnownFormat(int32_t format) { return format >= 0 && format <= kPixelFormat_GRAY; }
int32_t run(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
            int32_t rotation, vision::PetFaceResult* result) {
    if (!KnownFormat(format)) return VORPA_ERR_FAILED;
    return PF_DoPredict(handle, static_cast<const unsigned char*>(pixels), static_cast<PixelFormatType>(format), width,
                        height, stride, rotation, result);
}
int32_t detect(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
               int32_t rotation, vision::PetFaceResult* result) {
    if (!KnownFormat(format)) return VORPA_ERR_FAILED;
    return PF_DoDetect(handle, static_cast<const unsigned char*>(pixels), static_cast<PixelFormatType>(format), width,
                       height, stride, rotation, result);
}
int32_t release(void* handle) { return PF_ReleaseHandle(handle); }

const vision::PetFaceApi kTable = {create, setParam, run, release, detect};

}  // namespace

void RegisterPetFaceModule() { vision::ModuleRegistry<vision::PetFaceApi>::set(&kTable); }

}  // namespace petface
}  // namespace vorpa
