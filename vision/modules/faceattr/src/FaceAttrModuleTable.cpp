#include "vision/modules/faceattr/src/FaceAttrModuleTable.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include "vision/api/FaceApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/faceattr/src/FaceAttrInterface.h"

namespace vorpa {
namespace attr {

namespace {

// The table's record is the first 14 values of the module's 28-value
// record, in the same order.
void CopyView(const AttrInfo& in, vision::AIFaceAttrInfo& out) {
    out.age = in.age;
    out.boy_prob = in.boy_prob;
    out.attractive = in.attractive;
    out.happy_score = in.happy_score;
    out.exp_type = in.exp_type;
    std::memcpy(out.exp_probs, in.exp_probs, sizeof(out.exp_probs));
    out.extra0 = in.type_prob;
    out.extra1 = in.quality;
}

bool SizeFits(int64_t size) { return size >= 0 && size <= std::numeric_limits<int>::max(); }

int32_t TableCreate(int32_t config, const char* data, int64_t size, void** handle) {
    if (data && !SizeFits(size)) return VORPA_ERR_INVALID_ARG;
    return FS_CreateAttrHandlerFromBuf(static_cast<uint64_t>(static_cast<uint32_t>(config)), data,
                                       static_cast<int>(size), handle);
}

int32_t TableLoad(void* handle, int32_t kind, const char* data, int64_t size) {
    if (data && !SizeFits(size)) return VORPA_ERR_INVALID_ARG;
    return FS_AttrLoadModelFromBuff(handle, kind, data, static_cast<int>(size));
}

int32_t TablePredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                     int32_t stride, const AIFaceInfoBase* face, uint64_t ability, vision::AIFaceAttrResult* result) {
    AttrInfo info;
    std::memset(&info, 0, sizeof(info));
    const int rc = FS_DoAttrPredict(handle, static_cast<const unsigned char*>(pixels), format, width, height, stride,
                                    face, static_cast<int64_t>(ability), &info);
    if (rc != 0 || static_cast<int64_t>(ability) < 1) return rc;
    if (!result) return VORPA_ERR_NULL_POINTER;
    std::memset(result, 0, sizeof(*result));
    CopyView(info, result->attr_info[0]);
    result->face_count = 1;
    return 0;
}

int32_t TablePredictBatch(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height,
                          int32_t stride, const AIFaceInfoBase* faces, int32_t count, uint64_t ability,
                          vision::AIFaceAttrResult* result) {
    AttrResult full;
    std::memset(&full, 0, sizeof(full));
    const int rc = FS_DoAttrPredictBatch(handle, static_cast<const unsigned char*>(pixels), format, width, height,
                                         stride, faces, count, static_cast<int64_t>(ability), &full);
    if (rc != 0 || static_cast<int64_t>(ability) < 1 || count < 1) return rc;
    if (!result) return VORPA_ERR_NULL_POINTER;
    std::memset(result, 0, sizeof(*result));
    const int n = std::min<int>(full.face_count, vision::AI_MAX_FACE_NUM);
    for (int i = 0; i < n; ++i) CopyView(full.results[i], result->attr_info[i]);
    result->face_count = n;
    return 0;
}

const vision::FaceAttrApi kTable = {&TableCreate, &TableLoad, &TablePredict, &TablePredictBatch,
                                    &FS_ReleaseAttrHandle, &FS_CreateAttrHandler};

}  // namespace

void RegisterFaceAttrModule() { vision::ModuleRegistry<vision::FaceAttrApi>::set(&kTable); }

}  // namespace attr
}  // namespace vorpa
