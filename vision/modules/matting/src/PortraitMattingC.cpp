#include "vision/modules/matting/src/PortraitMattingC.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include <opencv2/imgproc.hpp>

#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "vision/core/ImageConvert.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/matting/src/PortraitMatting.h"

using vorpa::PortraitMatting;
using vorpa::VorpaLog;

namespace {

PortraitMatting* asModule(MattingHandle handle) { return static_cast<PortraitMatting*>(handle); }

bool argsValid(const MP_Args* args) {
    return args && vorpa::checkModuleBaseArgsValid(args->base.image, args->base.pixel_fmt, args->base.image_width,
                                                   args->base.image_height, args->base.image_stride,
                                                   args->base.orient);
}

}  // namespace

int MP_CreateHandler(MattingHandle* out) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!out) return vorpa::VORPA_ERR_INVALID_ARG;
        *out = nullptr;
        PortraitMatting* module = new (std::nothrow) PortraitMatting();
        // A handle without its engine is no handle.
        if (!module || !module->engineReady()) {
            delete module;
            VorpaLog("MP_CreateHandler: allocation failed\n");
            return vorpa::VORPA_ERR_ALLOC;
        }
        *out = module;
        return vorpa::VORPA_OK;
    });
}

int MP_InitModel(MattingHandle handle, int kind, const char* model_path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        unsigned char* bytes = nullptr;
        int length = 0;
        if (!model_path || vorpa::ReadFileToBuf(model_path, &bytes, length) != 0) {
            VorpaLog("Fails read model_path: %s\n", model_path ? model_path : "(null)");
            return vorpa::VORPA_ERR_MODEL_MISSING;
        }
        const int rc = MP_InitModelFromBuf(handle, kind, reinterpret_cast<const char*>(bytes), length);
        std::free(bytes);
        return rc;
    });
}

int MP_InitModelFromBuf(MattingHandle handle, int kind, const char* buffer, int length) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!buffer || length < 1) {
            VorpaLog("MP_InitModelFromBuf: no model bytes\n");
            return vorpa::VORPA_ERR_MODEL_MISSING;
        }
        return asModule(handle)->InitModelFromBuf(buffer, length, kind);
    });
}

int MP_SetParam(MattingHandle handle, MP_ParamType kind, int value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    PortraitMatting* m = asModule(handle);
    switch (kind) {
        case MP_EdgeMode:
            m->edge_mode_ = value;
            break;
        case MP_RefreshPeriod:
            m->refresh_period_ = value;
            break;
        case MP_VideoMode:
            if (value == 1 && !m->realtime_model_) {
                VorpaLog("video_mode for unrealtime model is not supported...");
                return vorpa::VORPA_ERR_INVALID_ARG;
            }
            m->video_mode_ = value;
            break;
        case MP_ForwardType:
            if (value < -1 || value > 10) {
                VorpaLog("invalid forward type, will use the default value...\n");
                return vorpa::VORPA_ERR_INVALID_ARG;
            }
            m->forward_type_ = value;
            break;
        default:
            break;
    }
    return vorpa::VORPA_OK;
}

int MP_GetParam(MattingHandle handle, MP_ParamType kind, int* value) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    if (!value) return vorpa::VORPA_ERR_INVALID_ARG;
    const PortraitMatting* m = asModule(handle);
    switch (kind) {
        case MP_EdgeMode: *value = m->edge_mode_; break;
        case MP_RefreshPeriod: *value = m->refresh_period_; break;
        case MP_NetSize: *value = m->net_size_; break;
        case MP_AlphaWidth: *value = m->alpha_width_; break;
        case MP_AlphaHeight: *value = m->alpha_height_; break;
        case MP_VideoMode: *value = m->video_mode_; break;
        case MP_ForwardType: *value = m->forward_type_; break;
        default: break;
    }
    return vorpa::VORPA_OK;
}

int MP_SetOclKernelBinPath(MattingHandle handle, const char* path) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!path) {
            VorpaLog("m_oclKernelBinPath cannot be nullptr, will use ./ by default\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        std::string p(path);
        if (p.empty()) {
            VorpaLog("m_oclKernelBinPath cannot be empty, will use ./ by default\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        if (p.back() != '/') p += '/';
        asModule(handle)->m_oclKernelBinPath = p;
        return vorpa::VORPA_OK;
    });
}

int MP_GetAlphaSize(MattingHandle handle, int image_width, int image_height, int* alpha_width, int* alpha_height) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    const PortraitMatting* m = asModule(handle);
    if (!m->model_loaded_) {
        VorpaLog("handle have not be inited success\n");
        return vorpa::VORPA_ERR_NOT_INITED;
    }
    // A size below 1 would divide by zero.
    if (!alpha_width || !alpha_height || image_width < 1 || image_height < 1) return vorpa::VORPA_ERR_INVALID_ARG;
    vorpa::PortraitMattingIF::CalNetInputSize(m->net_size_, m->size_multiple_, image_width, image_height,
                                              *alpha_width, *alpha_height);
    return vorpa::VORPA_OK;
}

int MP_DoPortraitMattingRect(MattingHandle handle, const MP_Args* args, MP_Ret* ret, float* left, float* right,
                             float* top, float* bottom) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!argsValid(args) || !ret || !ret->alpha || !left || !right || !top || !bottom)
            return vorpa::VORPA_ERR_INVALID_ARG;
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        PortraitMatting* m = asModule(handle);
        if (!m->model_loaded_) {
            VorpaLog("handle have not be inited success\n");
            return vorpa::VORPA_ERR_NOT_INITED;
        }
        int aw = 0, ah = 0;
        vorpa::PortraitMattingIF::CalNetInputSize(m->net_size_, m->size_multiple_, args->base.image_width,
                                                  args->base.image_height, aw, ah);
        cv::Mat bgr;
        int rc = vorpa::CvtAndResize(args->base.image, args->base.pixel_fmt, args->base.image_width,
                                     args->base.image_height, args->base.image_stride, bgr, kPixelFormat_BGR888, aw,
                                     ah, cv::INTER_LINEAR);
        if (rc != 0) {
            VorpaLog("CvtAndResize fail...\n");
            return rc;
        }
        rc = m->InitParam(aw, ah);
        if (rc != 0) {
            VorpaLog("InitParam fail...\n");
            return rc;
        }
        rc = m->Process(bgr, args->base.orient, ret->alpha);
        if (rc != 0) return rc;
        m->GetRectFloat(1, *left, *right, *top, *bottom);
        if (args->invert_alpha) {
            const size_t n = static_cast<size_t>(aw) * ah;
            for (size_t i = 0; i < n; ++i) ret->alpha[i] = static_cast<unsigned char>(~ret->alpha[i]);
        }
        ret->width = aw;
        ret->height = ah;
        return vorpa::VORPA_OK;
    });
}

int MP_DoPortraitMatting(MattingHandle handle, const MP_Args* args, MP_Ret* ret) {
    float l, r, t, b;
    return MP_DoPortraitMattingRect(handle, args, ret, &l, &r, &t, &b);
}

int MP_ProcessBorder(MattingHandle handle, const MP_Args* args, int out_width, int out_height, MP_Ret* ret) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!argsValid(args) || !ret || !ret->alpha || out_width < 1 || out_height < 1)
            return vorpa::VORPA_ERR_INVALID_ARG;
        if (args->base.pixel_fmt != kPixelFormat_GRAY) {
            VorpaLog("Input Format invalid ...\n");
            return vorpa::VORPA_ERR_INVALID_ARG;
        }
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        PortraitMatting* m = asModule(handle);
        if (!m->model_loaded_) {
            VorpaLog("handle have not be inited success\n");
            return vorpa::VORPA_ERR_NOT_INITED;
        }
        const int rc = m->ProcessBorder(args->base.image, args->base.image_width, args->base.image_height, out_width,
                                        out_height, ret->alpha);
        if (rc != 0) return rc;
        ret->width = out_width;
        ret->height = out_height;
        return vorpa::VORPA_OK;
    });
}

int MP_ReleaseHandle(MattingHandle handle) {
    delete asModule(handle);
    return vorpa::VORPA_OK;
}
