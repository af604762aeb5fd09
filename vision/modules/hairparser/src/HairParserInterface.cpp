#include "vision/modules/hairparser/src/HairParserInterface.h"

#include <new>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/MattingApi.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/hairparser/src/HairParser.h"

using vorpa::hair::HairParser;
using vorpa::hair::HP_ParamType;

namespace {

HairParser* Parser(void* handle) { return static_cast<HairParser*>(handle); }

// The smallest short side the network size rule can work with: below it the
// long side may round down to nothing.
constexpr int kMinNetSide = 8;

int SetParamChecked(HairParser* parser, int kind, float value) {
    if (kind == vorpa::hair::HP_MinSide && value < float(kMinNetSide)) {
        vorpa::VorpaLog("HP_SetParam: minimum side %g below %d\n", value, kMinNetSide);
        return vorpa::VORPA_ERR_INVALID_ARG;
    }
    return parser->SetParam(static_cast<HP_ParamType>(kind), value);
}

int32_t TableCreate(void** handle) { return HP_CreateHandler(handle); }
int32_t TableInit(void* handle, const char* data, int64_t size) {
    if (size < 0 || size > INT32_MAX) return vorpa::VORPA_ERR_INVALID_ARG;
    return HP_InitModelFromBuf(handle, data, static_cast<int>(size));
}
int32_t TableSetNew(void* handle, int32_t id, int32_t value) { return HP_SetParamNew(handle, id, value); }
int32_t TableSetRefine(void* handle, int32_t id, float value) { return HP_SetRefineParam(handle, id, value); }
int32_t TableParse(void* handle, const void* image, int32_t format, int32_t width, int32_t height, int32_t stride,
                   int32_t rotation, uint8_t* mask, bool invert) {
    return HP_DoHairParseing(handle, static_cast<const unsigned char*>(image), format, width, height, stride, rotation,
                             mask, invert);
}
int32_t TableShape(void* handle, int32_t* w, int32_t* h, int32_t* c) { return HP_GetOutputShape(handle, w, h, c); }
int32_t TableBox(void* handle, float* a, float* b, float* c, float* d) { return HP_GetHairBbox(handle, a, b, c, d); }
float TableParam(void* handle) { return HP_GetHairParam(handle); }
int32_t TableRelease(void* handle) { return HP_ReleaseHandle(handle); }

const vision::HairParseApi kTable = {TableCreate, TableInit, TableSetNew, TableSetRefine, TableParse,
                                     TableShape,  TableBox,  TableParam,  TableRelease};

}  // namespace

VORPA_EXPORT int HP_CreateHandler(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) HairParser();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

VORPA_EXPORT int HP_InitModel(void* handle, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!path) return vorpa::VORPA_ERR_MODEL_MISSING;
        return Parser(handle)->InitModel(path);
    });
}

VORPA_EXPORT int HP_InitModelFromBuf(void* handle, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!buffer) return vorpa::VORPA_ERR_MODEL_MISSING;
        return Parser(handle)->InitModelFromBuff(buffer, length);
    });
}

VORPA_EXPORT int HP_SetParam(void* handle, int width, int height) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (width < 1 || height < 1) {
            vorpa::VorpaLog("HP_SetParam: size %d x %d not usable\n", width, height);
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        return Parser(handle)->InitParam(width, height);
    });
}

VORPA_EXPORT int HP_SetParamNew(void* handle, int kind, int value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return SetParamChecked(Parser(handle), kind, float(value));
    });
}

VORPA_EXPORT int HP_SetRefineParam(void* handle, int kind, float value) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        return SetParamChecked(Parser(handle), kind, value);
    });
}

VORPA_EXPORT int HP_GetOutputShape(void* handle, int* width, int* height, int* channels) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!Parser(handle)->loaded()) {
            vorpa::VorpaLog("handle has not been init successed\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        Parser(handle)->GetOutputShape(width, height);
        if (channels) *channels = 1;
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int HP_GetOutputShapeWithInputShape(void* handle, int width, int height, int* out_width,
                                                 int* out_height) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!Parser(handle)->loaded()) {
            vorpa::VorpaLog("handle has not been init successed\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        int w = 0, h = 0;
        if (!out_width || !out_height ||
            !vorpa::hair::NetSizeFor(width, height, Parser(handle)->GetMinNetSize(), &w, &h)) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        *out_width = w;
        *out_height = h;
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int HP_DoHairParseing(void* handle, const unsigned char* pixels, int format, int width, int height,
                                   int stride, int orientation, unsigned char* alpha, bool invert) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!pixels || !alpha || width < 1 || height < 1 || stride < 1) return vorpa::VORPA_ERR_INVALID_ARG;
        if (format < 0 || format > 3) return vorpa::VORPA_ERR_PIXEL_FORMAT;
        const auto pf = static_cast<PixelFormatType>(format);
        // A stride shorter than one row would read past the caller's rows.
        if (stride < vorpa::minRowBytes(pf, width)) {
            vorpa::VorpaLog("HP_DoHairParseing: stride %d below one row\n", stride);
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        HairParser* parser = Parser(handle);
        if (!parser->loaded()) {
            vorpa::VorpaLog("handle has not been init successed\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        int w = 0, h = 0;
        if (!vorpa::hair::NetSizeFor(width, height, parser->GetMinNetSize(), &w, &h)) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        const int rc = parser->InitParam(w, h);
        if (rc != 0) return rc;
        cv::Mat bgr;
        if (vorpa::CvtAndResize(pixels, pf, width, height, stride, bgr, kPixelFormat_BGR888, w, h,
                                cv::INTER_NEAREST) != 0) {
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        return parser->Process(bgr, static_cast<ScreenOrient>(orientation), alpha, invert);
    });
}

VORPA_EXPORT int HP_DoHairParseingWithSize(void* handle, const unsigned char* pixels, int format, int width,
                                           int height, int stride, int orientation, unsigned char* alpha,
                                           int alpha_size, bool invert) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        int w = 0, h = 0;
        if (!vorpa::hair::NetSizeFor(width, height, Parser(handle)->GetMinNetSize(), &w, &h) ||
            int64_t(w) * h != alpha_size) {
            vorpa::VorpaLog("dst_alpha_size is not correct\n");
            return vorpa::VORPA_ERR_FAILED;
        }
        return HP_DoHairParseing(handle, pixels, format, width, height, stride, orientation, alpha, invert);
    });
}

VORPA_EXPORT float HP_GetHairParam(void* handle) {
    if (!handle) return -108.0f;
    try {
        return Parser(handle)->GetHairParam();
    } catch (...) {
        vorpa::VorpaLog("HP_GetHairParam: failed\n");
        return -1.0f;
    }
}

VORPA_EXPORT int HP_GetHairBbox(void* handle, float* left, float* right, float* top, float* bottom) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!left || !right || !top || !bottom) return vorpa::VORPA_ERR_INVALID_ARG;
        HairParser* parser = Parser(handle);
        const cv::Rect box = parser->GetHairBbox();
        int Wo = 0, Ho = 0;
        parser->GetOutputShape(&Wo, &Ho);
        const float fw = float(Wo) + 0.00000001f, fh = float(Ho) + 0.00000001f;
        const float l = (box.x - 0.25f * box.width) / fw, r = (box.x + 1.25f * box.width) / fw;
        const float t = (box.y - 0.25f * box.height) / fh, b = (box.y + 1.25f * box.height) / fh;
        *left = l > 0.0f ? l : 0.0f;
        *right = r >= 1.0f ? 1.0f : r;
        *top = t > 0.0f ? t : 0.0f;
        *bottom = b >= 1.0f ? 1.0f : b;
        return vorpa::VORPA_OK;
    });
}

VORPA_EXPORT int HP_ReleaseHandle(void* handle) {
    return vorpa::guardedCall(__func__, [&]() -> int {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        delete Parser(handle);
        return vorpa::VORPA_OK;
    });
}

namespace vorpa {
namespace hair {
void RegisterHairParserModule() { vision::ModuleRegistry<vision::HairParseApi>::set(&kTable); }
}  // namespace hair
}  // namespace vorpa
