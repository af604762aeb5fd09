#include "vision/modules/faceattr/src/FaceBeautyModuleTable.h"

#include <limits>

#include "vision/api/FaceBeautyApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/faceattr/src/FaceBeautyInterface.h"

namespace vorpa {
namespace beauty {

namespace {

static_assert(sizeof(AIFaceBeauty) == sizeof(vision::FaceBeautyBlock), "one beauty record per face, same layout");

int32_t TableCreate(int32_t config, const char* data, int64_t size, void** handle) {
    if (data && (size < 0 || size > std::numeric_limits<int>::max())) return VORPA_ERR_INVALID_ARG;
    return FS_CreateFaceBeautyHandlerFromBuf(static_cast<unsigned int>(config), data,
                                             static_cast<unsigned int>(size), handle);
}

int32_t TablePredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                     int32_t stride, const AIFaceInfoBase* faces, int32_t count, vision::FaceBeautyOutput* output) {
    // The output holds one record per face of the face module's maximum.
    if (count > vision::AI_MAX_FACE_NUM) {
        VorpaLog("face count %d exceeds %d\n", count, vision::AI_MAX_FACE_NUM);
        return VORPA_ERR_INVALID_ARG;
    }
    if (count > 0 && !output) return VORPA_ERR_NULL_POINTER;
    return FS_DoFaceBeautyPredict(handle, static_cast<const unsigned char*>(pixels),
                                  static_cast<PixelFormatType>(format), width, height, stride, faces, count,
                                  output ? reinterpret_cast<AIFaceBeauty*>(output->faces) : nullptr);
}

const vision::FaceBeautyApi kTable = {&TableCreate, &TablePredict, &FS_ReleaseFaceBeautyHandle};

}  // namespace

void RegisterFaceBeautyModule() { vision::ModuleRegistry<vision::FaceBeautyApi>::set(&kTable); }

}  // namespace beauty
}  // namespace vorpa
