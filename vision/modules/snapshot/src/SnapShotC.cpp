#include "vision/modules/snapshot/src/SnapShotC.h"

#include <new>

#include <opencv2/imgproc.hpp>

#include "vision/core/ImageConvert.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/snapshot/src/SnapShotHandler.h"

using vorpa::matting::snapshot::ModuleHandler;

int SnapShot_CreateHandle(void** handle) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_INVALID_ARG;
        *handle = new (std::nothrow) ModuleHandler();
        return *handle ? vorpa::VORPA_OK : vorpa::VORPA_ERR_ALLOC;
    });
}

int SnapShot_SetParamF(void* handle, int frame_interval, int frame_delay, int long_time_scale) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    auto* h = static_cast<ModuleHandler*>(handle);
    h->parameter.frame_interval = frame_interval;
    h->parameter.frame_delay = frame_delay;
    h->parameter.long_time_scale = long_time_scale;
    return vorpa::VORPA_OK;
}

int SnapShot_DO(void* handle, const SnapShotArgs* args, SnapShotRet* ret) {
    return vorpa::guardedCall(__func__, [&]() -> int32_t {
        if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
        if (!args || !ret ||
            !vorpa::checkModuleBaseArgsValid(args->base.image, args->base.pixel_fmt, args->base.image_width,
                                             args->base.image_height, args->base.image_stride, args->base.orient))
            return vorpa::VORPA_ERR_INVALID_ARG;
        // Without a matte, or with a size below 1, there is nothing to judge
        // (and the resize would fail).
        if (!args->alpha || args->alpha_height < 1 || args->alpha_width < 1 || args->work_height < 1 ||
            args->work_width < 1)
            return vorpa::VORPA_ERR_INVALID_ARG;
        cv::Mat frame;
        const int rc = vorpa::CvtAndResize(args->base.image, args->base.pixel_fmt, args->base.image_width,
                                           args->base.image_height, args->base.image_stride, frame,
                                           kPixelFormat_BGR888, args->work_width, args->work_height,
                                           cv::INTER_NEAREST);
        if (rc != 0) return rc;
        cv::Mat alpha(args->alpha_height, args->alpha_width, CV_8U, const_cast<unsigned char*>(args->alpha));
        cv::Mat matte;
        cv::resize(alpha, matte, cv::Size(args->work_width, args->work_height), 0, 0, cv::INTER_LINEAR);
        ret->take_this = static_cast<ModuleHandler*>(handle)->JudgeTake_(frame, matte);
        return vorpa::VORPA_OK;
    });
}

int SnapShot_DbgPretty(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    vorpa::VorpaLog("%s", static_cast<ModuleHandler*>(handle)->parameter.ToString().c_str());
    return vorpa::VORPA_OK;
}

int SnapShot_ReleaseHandle(void* handle) {
    if (!handle) return vorpa::VORPA_ERR_NULL_HANDLE;
    delete static_cast<ModuleHandler*>(handle);
    return vorpa::VORPA_OK;
}
