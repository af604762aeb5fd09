#include "vision/modules/facegan/src/GanInterface.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "vision/core/VisionCommon.h"
#include "vision/modules/facegan/src/FaceEyeTrackerSDK2.h"

using vorpa::facegan::FaceEyeTrackerSDK2;

namespace {

constexpr int kModelFile = -5;
constexpr int kNullHandle = -16;
constexpr int kNullPath = -17;
constexpr int kBadArgument = -104;
constexpr int kNotLoaded = -109;

FaceEyeTrackerSDK2* Tracker(void* handle) { return static_cast<FaceEyeTrackerSDK2*>(handle); }

// Why a call's input cannot be used, or null.
const char* InputProblem(const vision::FaceGanInput& in) {
    if (in.face_count < 0 || in.face_count > vision::AI_MAX_FACE_NUM) return "face count outside 0 to 10";
    // The crop scales divide by the landmark space.
    if (in.frame_width < 1 || in.frame_height < 1) return "landmark space below one pixel";
    if (in.width < 1 || in.height < 1) return "image size below one pixel";
    if (int64_t{in.bytes_per_row} < int64_t{in.width} * 4) return "stride below one row";
    return nullptr;
}

int32_t TableCreate(void** handle) { return Gan_CreateHandler(handle); }
int32_t TableLoad(void* handle, const char* data, int64_t size, int32_t flags, int32_t maxFaces) {
    if (size < 0) return kBadArgument;
    return Gan_InitModelFromBuf(handle, data, static_cast<unsigned long>(size), static_cast<uint32_t>(flags),
                                maxFaces);
}
int32_t TableRun(void* handle, const vision::FaceGanInput* input, int32_t flags, vision::FaceGanOutput* output) {
    return Gan_DoFaceGan(handle, input, static_cast<uint32_t>(flags), output);
}
int32_t TableRelease(void* handle) { return Gan_ReleaseHandle(handle); }
int32_t TableSet(void* handle, uint32_t kind, float value) { return Gan_SetParam(handle, kind, value); }

const vision::FaceGanApi kTable = {TableCreate, TableLoad, TableRun, TableRelease, TableSet};

}  // namespace

VORPA_EXPORT int Gan_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        *handle = new (std::nothrow) FaceEyeTrackerSDK2();
        return *handle ? 0 : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int Gan_InitModel(void* handle, const char* path, unsigned long flags, int maxFaces) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!path) return kNullPath;
        unsigned char* data = nullptr;
        int length = 0;
        if (vorpa::ReadFileToBuf(path, &data, length) != 0) {
            vorpa::VorpaLog("Fails read model_path: %s\n", path);
            return kModelFile;
        }
        const int rc = Tracker(handle)->initFromBuf(reinterpret_cast<const char*>(data), length, flags, maxFaces);
        std::free(data);
        return rc;
    });
}

VORPA_EXPORT int Gan_InitModelFromBuf(void* handle, const char* buffer, unsigned long length, unsigned long flags,
                                      int maxFaces) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if (!buffer || length > 100000000ul || maxFaces < 1) return kBadArgument;
        return Tracker(handle)->initFromBuf(buffer, static_cast<int64_t>(length), flags, maxFaces);
    });
}

VORPA_EXPORT int Gan_SetParam(void* handle, unsigned int kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        return Tracker(handle)->setParam(kind, value);
    });
}

VORPA_EXPORT int Gan_DoFaceGan(void* handle, const vision::FaceGanInput* input, unsigned long flags,
                               vision::FaceGanOutput* output) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        if ((flags & 0xFF) == 0 || !input || !output || !input->pixels || (input->bgra != 0 && input->bgra != 1))
            return kBadArgument;
        if (const char* problem = InputProblem(*input)) {
            vorpa::VorpaLog("Gan_DoFaceGan: %s\n", problem);
            return kBadArgument;
        }
        std::memset(static_cast<void*>(output), 0, sizeof *output);
        FaceEyeTrackerSDK2& tracker = *Tracker(handle);
        if (!tracker.initialised()) return kNotLoaded;
        std::map<int, const AIPoint*> faces;
        for (int i = 0; i < input->face_count; ++i) {
            if (!input->face_points[i]) return kBadArgument;
            faces[input->face_ids[i]] = input->face_points[i];
        }
        const int rc = tracker.updateFaceMask(faces, input->pixels, input->width, input->height, input->bytes_per_row,
                                              input->bgra, input->frame_width, input->frame_height,
                                              static_cast<int>(flags));
        if (rc != 0) return rc;
        tracker.report(*input, *output);
        return 0;
    });
}

VORPA_EXPORT int Gan_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return kNullHandle;
        delete Tracker(handle);
        return 0;
    });
}

namespace vorpa {
namespace facegan {
void RegisterFaceGanModule() { vision::ModuleRegistry<vision::FaceGanApi>::set(&kTable); }
}  // namespace facegan
}  // namespace vorpa
