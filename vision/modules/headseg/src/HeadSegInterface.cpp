#include "vision/modules/headseg/src/HeadSegInterface.h"

#include <cstring>
#include <new>
#include <vector>

#include "vision/api/HeadSegApi.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/headseg/src/HeadSegHandler.h"

using vorpa::beautyengine3::HeadSegHandler;

namespace {

HeadSegHandler* Handler(void* handle) { return static_cast<HeadSegHandler*>(handle); }

int32_t TableCreate(void** handle) { return HSeg_CreateHandler(handle); }
int32_t TableConfig(void* handle, int32_t width, int32_t height) {
    const HeadSegConfig config{width, height};
    return HSeg_SetConfig(handle, &config);
}
int32_t TableParam(void* handle, int32_t id, float value) { return HSeg_SetParam(handle, id, value); }
int32_t TableModel(void* handle, const char* data, int64_t size) {
    if (size < 0 || size > INT32_MAX) return vorpa::VORPA_ERR_INVALID_ARG;
    return HSeg_SetModelFromBuff(handle, data, static_cast<int>(size));
}
int32_t TableDo(void* handle, const vision::HeadSegInput* in, vision::HeadSegOutput* out) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (!in || !out || in->face_count < 0 || (in->face_count > 0 && !in->faces)) return vorpa::VORPA_ERR_INVALID_ARG;
    std::vector<HeadSegFace> faces(size_t(in->face_count));
    for (int i = 0; i < in->face_count; ++i) {
        faces[i].face_id = in->faces[i].face_id;
        for (int k = 0; k < 106 && k < vision::AI_FACE_POINT_NUM; ++k) {
            faces[i].points[k].x = in->faces[i].points[k].x;
            faces[i].points[k].y = in->faces[i].points[k].y;
        }
    }
    const HeadSegInput input{in->image, in->width, in->height, in->bytes_per_row,
                             static_cast<PixelFormatType>(in->pixel_format), in->rotation, faces.data(),
                             in->face_count};
    HeadSegOutput output{};
    const int rc = HSeg_DoHeadSeg(handle, &input, &output);
    if (rc != 0) return rc;
    // The graph's records live in the handle beside its own.
    std::vector<char>& scratch = Handler(handle)->tableScratch();
    scratch.assign(sizeof(vision::HeadSegResult) * size_t(output.count), 0);
    auto* results = reinterpret_cast<vision::HeadSegResult*>(scratch.data());
    for (int i = 0; i < output.count; ++i) {
        const HeadSegItem& item = output.heads[i];
        vision::HeadSegResult& r = results[i];
        r.face_id = item.face_id;
        r.mask = item.alpha;
        r.width = item.width;
        r.height = item.height;
        r.channel = item.channels;
        std::memcpy(r.matrix, item.matrix, sizeof(r.matrix));
    }
    out->results = output.count > 0 ? results : nullptr;
    out->count = output.count;
    return rc;
}
int32_t TableRelease(void* handle) { return HSeg_ReleaseHandle(handle); }

const vision::HeadSegApi kTable = {TableCreate, TableConfig, TableParam, TableModel, TableDo, TableRelease};

}  // namespace

VORPA_EXPORT int HSeg_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) HeadSegHandler();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int HSeg_SetConfig(void* handle, const HeadSegConfig* config) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!config) return vorpa::VORPA_ERR_INVALID_ARG;
        return Handler(handle)->SetConfig(config->width, config->height);
    });
}

VORPA_EXPORT int HSeg_SetParam(void* handle, HeadSegParamType kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        Handler(handle)->SetParam(kind, value);
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int HSeg_InitModel(void* handle, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->InitModel(path);
    });
}

VORPA_EXPORT int HSeg_SetModelFromBuff(void* handle, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return Handler(handle)->InitModelFromBuff(buffer, length);
    });
}

VORPA_EXPORT int HSeg_DoHeadSeg(void* handle, const HeadSegInput* input, HeadSegOutput* output) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        HeadSegHandler* handler = Handler(handle);
        if (!handler->inited()) {
            vorpa::VorpaLog("handel has not been init success yet!\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        if (!input || !output || input->face_count < 0 || (input->face_count > 0 && !input->faces)) {
            vorpa::VorpaLog("HSeg_DoHeadSeg: invalid arguments\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        if (input->pixel_format != kPixelFormat_RGBA8888 && input->pixel_format != kPixelFormat_BGRA8888) {
            vorpa::VorpaLog("HSeg_DoHeadSeg: pixel format %d not supported\n", int(input->pixel_format));
            return vorpa::VORPA_ERR_PIXEL_FORMAT;
        }
        if (!vorpa::checkModuleBaseArgsValid(input->image, input->pixel_format, input->width, input->height,
                                             input->stride, kClockwiseRotate_0)) {
            vorpa::VorpaLog("HSeg_DoHeadSeg: invalid frame\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        return handler->GetOutPut(*input, output);
    });
}

VORPA_EXPORT int HSeg_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        delete Handler(handle);
        return vorpa::VORPA_OK;
    });
}

namespace vorpa {
namespace beautyengine3 {
void RegisterHeadSegModule() { vision::ModuleRegistry<vision::HeadSegApi>::set(&kTable); }
}  // namespace beautyengine3
}  // namespace vorpa
