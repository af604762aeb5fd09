#include "vision/modules/face/src/FaceModuleApi.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"
#include "vision/api/FaceApi.h"
#include "vision/modules/face/src/Face2.h"

namespace {

using vorpa::face2::Face2;

// The face pipeline and what the last prediction reported, in its order.
struct FaceHandle {
    Face2 face;
    std::vector<int> reported;  // slot indices
    bool have_faces = false;
};

FaceHandle* H(void* handle) { return static_cast<FaceHandle*>(handle); }

int ReadFile(const char* path, std::vector<char>& out) {
    unsigned char* data = nullptr;
    int len = 0;
    if (path == nullptr || vorpa::ReadFileToBuf(path, &data, len) != 0) {
        vorpa::VorpaLog("Fails read model_path: %s\n", path ? path : "(null)");
        return vorpa::VORPA_ERR_MODEL_LOAD;
    }
    out.assign(data, data + len);
    std::free(data);
    return 0;
}

uint32_t ActionBits(const Face2::Slot& s) {
    // Flag k of the action detector to its reported bit.
    static const uint32_t bits[8] = {0x8, 0x10, 0x4, 0x2, 0x20, 0x40, 0x80, 0x100};
    uint32_t out = 0;
    for (size_t k = 0; k < s.actions.size() && k < 8; ++k)
        if (s.actions[k]) out |= bits[k];
    if (s.head_roll) out |= 0x200;
    return out;
}

AIRect RectOf(const cv::Rect2f& b) {
    AIRect r;
    r.left = static_cast<int32_t>(b.x);
    r.top = static_cast<int32_t>(b.y);
    r.right = static_cast<int32_t>(b.x + b.width);
    r.bottom = static_cast<int32_t>(b.y + b.height);
    return r;
}

void CopyPoints(const std::vector<cv::Point2f>& from, int first, int count, AIPoint* to) {
    for (int i = 0; i < count && first + i < static_cast<int>(from.size()); ++i) {
        to[i].x = from[first + i].x;
        to[i].y = from[first + i].y;
    }
}

int MaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out, int which, uint32_t need) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (out == nullptr) return vorpa::VORPA_ERR_INVALID_ARG;
    FaceHandle* h = H(handle);
    const uint64_t created = h->face.creationFlags();
    if ((config & 0x900) & ~created) return vorpa::VORPA_ERR_UNKNOWN_PARAM;
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    int k = 0;
    for (int s : h->reported) {
        if (k >= vision::AI_MAX_FACE_NUM) break;
        const Face2::Slot& slot = h->face.slot(s);
        vision::AIFaceMask& m = out->face_mask[k++];
        m.face_id = slot.id;
        const vorpa::face::MaskEntry& e = slot.masks[which];
        if ((config & need) == need && h->have_faces && e.pixels != nullptr) {
            m.mask_size = e.side;
            m.mask = e.pixels;
            m.warp_mat = e.matrix;
        }
    }
    out->face_count = k;
    return 0;
}

}  // namespace

int FS_CreateHandlerFromBuf(uint64_t flags, const char* buf, int len, void** out) {
    return vorpa::guardedCall("FS_CreateHandlerFromBuf", [&]() -> int32_t {
        vorpa::VorpaLog("vorpa face base model version;: %s\n", "zv_face_v10.0.model");
        if (out == nullptr) return vorpa::VORPA_ERR_INVALID_ARG;
        FaceHandle* h = new (std::nothrow) FaceHandle();
        if (h == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        *out = h;
        if (buf == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
        vorpa::package::ModelPackage package(vorpa::package::packageKey("face"));
        if (len <= 0 || package.InitFromBuf(buf, len) != 0) {
            vorpa::VorpaLog("InitModel fails\n");
            return vorpa::VORPA_ERR_MODEL_LOAD;
        }
        return h->face.Init(flags, package);
    });
}

int FS_CreateHandler(uint64_t flags, const char* model_path, void** out) {
    std::vector<char> bytes;
    const int rc = ReadFile(model_path, bytes);
    if (rc != 0) return rc;
    return FS_CreateHandlerFromBuf(flags, bytes.data(), static_cast<int>(bytes.size()), out);
}

int FS_AddExtraModelFromBuf(void* handle, uint64_t flags, const char* buf, int len) {
    return vorpa::guardedCall("FS_AddExtraModelFromBuf", [&]() -> int32_t {
        vorpa::VorpaLog("vorpa face extra model version;: %s\n", "zv_face_extra_v13.0.model");
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (buf == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
        if (len < 0) return vorpa::VORPA_ERR_INVALID_ARG;
        return H(handle)->face.InitExtraModel(flags, vorpa::package::packageKey("face_extra"), buf,
                                              static_cast<unsigned>(len));
    });
}

int FS_AddExtraModel(void* handle, uint64_t flags, const char* model_path) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (model_path == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
    std::vector<char> bytes;
    const int rc = ReadFile(model_path, bytes);
    if (rc != 0) return rc;
    return FS_AddExtraModelFromBuf(handle, flags, bytes.data(), static_cast<int>(bytes.size()));
}

int FS_AddExtraFastModelFromBuf(void* handle, const char* buf, int len) {
    return vorpa::guardedCall("FS_AddExtraFastModelFromBuf", [&]() -> int32_t {
        vorpa::VorpaLog("Loading vorpa face fast extra model version;: %s\n", "zv_face_extra_fast_v13.0.model");
        if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (buf == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
        if (len < 0) return vorpa::VORPA_ERR_INVALID_ARG;
        return H(handle)->face.InitExtraFastModel(vorpa::package::packageKey("face_extra_fast"), buf,
                                                  static_cast<unsigned>(len));
    });
}

int FS_AddExtraFastModel(void* handle, const char* model_path) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (model_path == nullptr) return vorpa::VORPA_ERR_MODEL_MISSING;
    std::vector<char> bytes;
    const int rc = ReadFile(model_path, bytes);
    if (rc != 0) return rc;
    return FS_AddExtraFastModelFromBuf(handle, bytes.data(), static_cast<int>(bytes.size()));
}

int FS_SetParam(void* handle, int kind, float value) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    return vorpa::guardedCall("FS_SetParam", [&]() -> int32_t { return H(handle)->face.SetParam(kind, value); });
}

int FS_DoPredict(void* handle, const uint8_t* image, int pixel_format, int width, int height, int stride,
                 int orientation, uint64_t config, AIFaceInfo* out) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (image == nullptr || out == nullptr || width <= 0 || height <= 0 || stride <= 0)
        return vorpa::VORPA_ERR_INVALID_ARG;
    if (static_cast<unsigned>(pixel_format) > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
    // The frame is wrapped with this stride: a shorter one would read past
    // the caller's rows.
    if (static_cast<int64_t>(stride) < vorpa::minRowBytes(static_cast<PixelFormatType>(pixel_format), width))
        return vorpa::VORPA_ERR_INVALID_ARG;
    return vorpa::guardedCall("FS_DoPredict", [&]() -> int32_t {
        std::memset(static_cast<void*>(out), 0, sizeof(*out));
        FaceHandle* h = H(handle);
        h->reported.clear();
        h->have_faces = false;
        vorpa::InputParameter p;
        p.height = height;
        p.width = width;
        p.row_length = stride;
        p.stride_bytes = stride;
        p.config = config;
        p.pixel_format = static_cast<PixelFormatType>(pixel_format);
        p.orientation = static_cast<ScreenOrient>(orientation);
        const uint64_t created = h->face.creationFlags();
        const uint64_t fast = 0x300000;
        const bool extra_fast = h->face.extraReady() && (created & fast) == fast;
        if ((config & (0x7F | 0x900 | 0x40000)) & ~created) return vorpa::VORPA_ERR_UNKNOWN_PARAM;
        if (((config & fast) == fast) != extra_fast) return vorpa::VORPA_ERR_UNKNOWN_PARAM;
        if ((config & 0x80000) && !(created & 0x80000)) return vorpa::VORPA_ERR_UNKNOWN_PARAM;
        int rc;
        if (config & (0x40000 | 0x80000))
            rc = h->face.DoImageDetect(image, p, (config & 0x80000) != 0, (config & 0xF0000000ull) == 0xF0000000ull);
        else
            rc = h->face.DoTracking(image, p);
        if (rc != 0) return rc;
        const int slots = h->face.maxFaces();
        if (config & 0xF0000000ull) {
            int k = 0;
            for (int s = 0; s < slots && k < vision::AI_MAX_FACE_NUM; ++s) {
                const Face2::Slot& slot = h->face.slot(s);
                if (!slot.active) continue;
                AIFaceInfoBase& b = out->base_infos[k++];
                b.rect = RectOf(slot.box);
                b.score = slot.score;
                b.tracking_cnt = static_cast<int32_t>(slot.tracking_count);
                h->reported.push_back(s);
            }
            out->face_count = k;
            h->have_faces = k > 0;
            return 0;
        }
        for (int s = 0; s < slots; ++s)
            if (h->face.slot(s).active && !h->face.slot(s).landmarks.empty()) h->reported.push_back(s);
        // Ascending IDs; equal IDs keep slot order.  An insertion sort: the
        // list is short and std::stable_sort would take a buffer per frame.
        for (size_t i = 1; i < h->reported.size(); ++i) {
            const int s = h->reported[i];
            size_t j = i;
            for (; j > 0 && h->face.slot(h->reported[j - 1]).id > h->face.slot(s).id; --j)
                h->reported[j] = h->reported[j - 1];
            h->reported[j] = s;
        }
        if (h->reported.size() > static_cast<size_t>(vision::AI_MAX_FACE_NUM))
            h->reported.resize(vision::AI_MAX_FACE_NUM);
        int k = 0;
        for (int s : h->reported) {
            const Face2::Slot& slot = h->face.slot(s);
            AIFaceInfoBase& b = out->base_infos[k];
            AIFaceInfoExtra& e = out->extra_infos[k];
            ++k;
            b.rect = RectOf(slot.box);
            b.score = slot.score;
            CopyPoints(slot.landmarks, 0, 106, b.points_array);
            b.yaw = slot.pose[0];
            b.roll = slot.pose[1];
            b.pitch = slot.pose[2];
            b.id = slot.id;
            b.action = ActionBits(slot);
            b.tracking_cnt = static_cast<int32_t>(slot.tracking_count);
            if (config & 0x100) {
                e.eye_count = 2;
                e.eyebrow_count = 2;
                e.lips_count = 1;
                CopyPoints(slot.landmarks, 106, 22, e.eye_left);
                CopyPoints(slot.landmarks, 128, 22, e.eye_right);
                CopyPoints(slot.landmarks, 150, 13, e.eyebrow_left);
                CopyPoints(slot.landmarks, 163, 13, e.eyebrow_right);
                CopyPoints(slot.landmarks, 176, 64, e.lips);
            } else {
                e.eye_count = e.eyebrow_count = e.lips_count = -1;
            }
            if (config & 0x800) {
                e.iris_count = 2;
                CopyPoints(slot.landmarks, 240, 20, e.left_iris);
                CopyPoints(slot.landmarks, 260, 20, e.right_iris);
            } else {
                e.iris_count = -1;
            }
        }
        out->face_count = k;
        h->have_faces = k > 0;
        return 0;
    });
}

int FS_GetMouthMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out) {
    return MaskResult(handle, config, out, 0, 0x300);
}

int FS_GetTeenMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out) {
    return MaskResult(handle, config, out, 1, 0x300);
}

int FS_GetFaceMaskResult(void* handle, uint32_t config, vision::AIFaceMaskInfo* out) {
    return MaskResult(handle, config, out, 2, 0x500);
}

int FS_GetFaceOcclusionInfo(void* handle, vision::AIFaceOcclusionInfo* out) {
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (out == nullptr) return vorpa::VORPA_ERR_INVALID_ARG;
    FaceHandle* h = H(handle);
    std::memset(static_cast<void*>(out), 0, sizeof(*out));
    int k = 0;
    for (int s : h->reported) {
        if (k >= vision::AI_MAX_FACE_NUM) break;
        out->faces[k].prob = h->face.slot(s).occlusion;
        out->faces[k].id = h->face.slot(s).id;
        ++k;
    }
    out->face_count = k;
    return 0;
}

int FS_GetFrameFaceOrientation(const AIFaceInfoBase* face) {
    if (face == nullptr) return vorpa::VORPA_ERR_NULL_POINTER;
    const int r = static_cast<int>(face->roll);
    return (((r + 360) % 360 + 45) % 360) / 90;
}

int FS_GetRuntimeInfo(void* handle, vision::FaceRuntimeInfo* out) {
    // A null handle has nothing to describe.
    if (handle == nullptr) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (out == nullptr) return -16;
    if (H(handle)->face.creationFlags() & (1ull << 63))
        *out = {12.0f, 0.91f, 1, false};
    else
        *out = {16.0f, 2.5f, 2, false};
    return 0;
}

int FS_ReleaseHandle(void* handle) {
    if (handle == nullptr) return 0;
    delete H(handle);
    return 0;
}

namespace vorpa {
namespace face2 {

namespace {

// The engine's table takes 64-bit sizes and a 32-bit extra-model word.
int32_t TableCreate(int64_t config, const char* data, int64_t size, void** handle) {
    if (size < 0 || size > 0x7fffffff) return VORPA_ERR_INVALID_ARG;
    return FS_CreateHandlerFromBuf(static_cast<uint64_t>(config), data, static_cast<int>(size), handle);
}
int32_t TableExtra(void* handle, int32_t config, const char* data, int64_t size) {
    if (size < 0 || size > 0x7fffffff) return VORPA_ERR_INVALID_ARG;
    return FS_AddExtraModelFromBuf(handle, static_cast<uint32_t>(config), data, static_cast<int>(size));
}
int32_t TableExtraFast(void* handle, const char* data, int64_t size) {
    if (size < 0 || size > 0x7fffffff) return VORPA_ERR_INVALID_ARG;
    return FS_AddExtraFastModelFromBuf(handle, data, static_cast<int>(size));
}
int32_t TableSetParam(void* handle, int32_t id, float value) { return FS_SetParam(handle, id, value); }
int32_t TablePredict(void* handle, const void* pixels, int32_t format, int32_t width, int32_t height, int32_t stride,
                     int32_t rotation, uint64_t config, AIFaceInfo* result) {
    return FS_DoPredict(handle, static_cast<const uint8_t*>(pixels), format, width, height, stride, rotation, config,
                        result);
}
int32_t TableOcclusion(void* handle, vision::AIFaceOcclusionInfo* result) {
    return FS_GetFaceOcclusionInfo(handle, result);
}
int32_t TableMouth(void* handle, uint64_t config, vision::AIFaceMaskInfo* result) {
    return FS_GetMouthMaskResult(handle, static_cast<uint32_t>(config), result);
}
int32_t TableTeeth(void* handle, uint64_t config, vision::AIFaceMaskInfo* result) {
    return FS_GetTeenMaskResult(handle, static_cast<uint32_t>(config), result);
}
int32_t TableFace(void* handle, uint64_t config, vision::AIFaceMaskInfo* result) {
    return FS_GetFaceMaskResult(handle, static_cast<uint32_t>(config), result);
}
int32_t TableRelease(void* handle) { return FS_ReleaseHandle(handle); }

const vision::FaceApi kTable = {&TableCreate,  &TableExtra, &TableExtraFast, &TableSetParam, &TablePredict,
                                &TableOcclusion, &TableMouth, &TableTeeth,    &TableFace,     &TableRelease,
                                &FS_CreateHandler, &FS_AddExtraModel};

}  // namespace

void RegisterFaceModule() { vision::ModuleRegistry<vision::FaceApi>::set(&kTable); }

Face2* FaceOfHandle(void* handle) { return handle == nullptr ? nullptr : &H(handle)->face; }

}  // namespace face2
}  // namespace vorpa
