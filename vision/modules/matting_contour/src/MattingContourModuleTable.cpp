#include "vision/modules/matting_contour/src/MattingContourModuleTable.h"

#include <cstddef>

#include "vision/api/MattingContourApi.h"
#include "vision/modules/matting_contour/src/MattingContourC.h"

namespace vorpa {

namespace {

// The registry's records and the module's C records are the same bytes.
static_assert(sizeof(vision::MattingContourRequest) == sizeof(MattingContourArgs), "request records differ");
static_assert(offsetof(vision::MattingContourRequest, skeletons) == offsetof(MattingContourArgs, skeletons),
              "skeleton list");
static_assert(sizeof(vision::MattingContourKeyPoint) == sizeof(AIKeypoint), "key point records differ");
static_assert(sizeof(vision::MattingContourItem) == sizeof(::MattingContourItem), "item records differ");
static_assert(sizeof(vision::MattingContourResult) == sizeof(::MattingContourResult), "result records differ");

int32_t create(void** handle) { return MattingContour_CreateHandle(handle); }
int32_t setParam(void* handle, int32_t type, float ratio) { return MattingContour_SetParam(handle, type, ratio); }
int32_t getContour(void* handle, const vision::MattingContourRequest* request, vision::MattingContourResult* result) {
    return MattingContour_GetContour(handle, reinterpret_cast<const MattingContourArgs*>(request),
                                     reinterpret_cast<::MattingContourResult*>(result));
}
int32_t release(void* handle) { return MattingContour_ReleaseHandle(handle); }

const vision::MattingContourApi kTable = {create, setParam, getContour, release};

}  // namespace

void RegisterMattingContourModule() { vision::ModuleRegistry<vision::MattingContourApi>::set(&kTable); }

}  // namespace vorpa
