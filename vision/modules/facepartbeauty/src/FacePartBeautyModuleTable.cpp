#include "vision/modules/facepartbeauty/src/FacePartBeautyModuleTable.h"

#include "vision/api/FacePartBeautyApi.h"
#include "vision/modules/facepartbeauty/src/FacePartBeauty.h"

namespace vorpa {

namespace {

int32_t create(const char* path, int32_t maxFaces, void** handle) { return FPBS_CreateHandler(path, maxFaces, handle); }
int32_t extract(void* handle, const uint8_t* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
                int32_t orientation, const AIFaceInfo* faces, vision::AIFaceFeatureInfo* out) {
    return FPBS_DoExtractFeature(handle, pixels, static_cast<PixelFormatType>(format), width, height, stride,
                                 static_cast<ScreenOrient>(orientation), faces, out);
}
int32_t part(const float* feature, vision::AIFacePartBeautyInfo* out) { return FPBS_FaceBeautyPart(feature, out); }
int32_t release(void* handle) {
    FPBS_ReleaseHandle(handle);
    return 0;
}

const vision::FacePartBeautyApi kTable = {create, extract, part, release};

}  // namespace

void RegisterFacePartBeautyModule() { vision::ModuleRegistry<vision::FacePartBeautyApi>::set(&kTable); }

}  // namespace vorpa
