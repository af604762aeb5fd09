#include "vision/modules/ar_scan/src/core/ARScanHandler.h"

#include <cstdio>
#include <exception>

#include <opencv2/imgproc.hpp>

#include "vision/core/VisionCommon.h"
#include "vision/modules/ar_scan/src/common/FileIO.h"

namespace vorpa {
namespace grid {

namespace {

ARScanResult emptyResult(int status) {
    ARScanResult r{};
    r.status = status;
    r.target_index = -1;
    return r;
}

}  // namespace

ARScanHandler::ARScanHandler(const char* model, unsigned int model_size, const char* voc, unsigned int voc_size) {
    TemplateMatcher matcher;
    if (!matcher.BuildModel(model, model_size, voc, voc_size, names_)) return;
    grid_ = std::make_unique<GridManagement>(matcher);
    grid_->SetMatSize();
    grid_->BuildCandidatesGrid();
    grid_->SetObjectTracker(ObjectTracker());
    grid_->InitSearchState();
    pose_ = std::make_unique<PoseEstimator>();
    images_ = std::make_unique<ImageHandler>();
}

ARScanResult ARScanHandler::Run(const unsigned char* data, int width, int height, int bytes_per_row,
                                ARScanPixelFormatType format, ARScanImageOrient orient, int roi_x, int roi_y,
                                int roi_width, int roi_height, bool draw) {
    if (!IsInitSuccess()) return emptyResult(-1);
    if (!images_->IngestImage(data, width, height, bytes_per_row, format, orient, roi_x, roi_y, roi_width,
                              roi_height)) {
        std::printf("ARScanHandler::Run input param is wrong");
        return emptyResult(-1);
    }
    const cv::Mat algorithm = images_->GetAlgorithmInputMat();
    cv::Mat origin = images_->GetOriginMat();
    const MatcherResult R = grid_->GridMatch(algorithm);
    ARScanResult result = emptyResult(0);
    if (grid_->IsTrack() && R.matched_max_idx >= 0) {
        result.status = 2;
        result.target_index = R.matched_max_idx;
        const std::vector<cv::Point2f> corners = grid_->GetObjectPosition();
        images_->TransformAndNormalizedPoints(corners, result.target_area);
        std::vector<cv::Point2f> frame_corners;
        images_->TransformPoints(corners, frame_corners);
        const cv::Size size = grid_->Matcher().GetTrainSizes(R.matched_max_idx);
        pose_->CalculatePose(size, frame_corners);
        if (draw) pose_->DrawFake3DModel(size, origin);
    } else {
        if (grid_->IsMatch()) {
            result.status = 1;
            if (R.matched_max_idx >= 0) result.target_index = R.matched_max_idx;
        }
        if (draw) {
            cv::rectangle(origin, images_->TransformRect(grid_->GetPrevRect()), cv::Scalar(0, 0, 0, 255), 5,
                          cv::LINE_8);
            cv::rectangle(origin, images_->TransformRect(R.target_rect), cv::Scalar(255, 255, 255, 255), 2,
                          cv::LINE_8);
        }
    }
    return result;
}

const char* ARScanHandler::GetName(int index) {
    if (index < 0 || size_t(index) >= names_.size()) {
        std::printf("GetName error, index index > max_num or index < 0");
        name_buffer_.clear();
        return name_buffer_.c_str();
    }
    name_buffer_ = arscan_common::FileIO::SplitString(names_[size_t(index)], '.').front();
    return name_buffer_.c_str();
}

void ARScanHandler::Reset() {
    if (!IsInitSuccess()) return;
    grid_->ClearTimeRecorder();
    grid_->InitSearchState();
    images_->ClearCrop();
}

}  // namespace grid
}  // namespace vorpa

using vorpa::grid::ARScanHandler;

void* ARS_InitARScanFromBuffer(const char* model_buffer, unsigned int model_size, const char* voc_buffer,
                               unsigned int voc_size) {
    ARScanHandler* handler = nullptr;
    try {
        handler = new ARScanHandler(model_buffer, model_size, voc_buffer, voc_size);
    } catch (const std::exception& e) {
        std::printf("%s", e.what());
    } catch (...) {
        std::printf("unexpected failure");
    }
    if (handler && handler->IsInitSuccess()) {
        if (vorpa::IsVisionVerbose()) std::printf("ARS_InitARScanFromBuffer finished");
        return handler;
    }
    std::printf("InitARScan failed");
    delete handler;
    return nullptr;
}

int ARS_ResetARScan(void* handle) {
    if (!handle) return -1;
    try {
        static_cast<ARScanHandler*>(handle)->Reset();
    } catch (const std::exception& e) {
        std::printf("Standard exception: %s", e.what());
        return -1;
    }
    if (vorpa::IsVisionVerbose()) std::printf("ARS_ResetARScan finished");
    return 0;
}

ARScanResult ARS_RunARScan(void* handle, const unsigned char* image_data, int image_width, int image_height,
                           int bytes_per_row, ARScanPixelFormatType image_format, ARScanImageOrient image_orientation,
                           int roi_x, int roi_y, int roi_width, int roi_height, bool draw) {
    ARScanResult result{};
    result.status = -1;
    result.target_index = -1;
    if (handle) {
        try {
            result = static_cast<ARScanHandler*>(handle)->Run(image_data, image_width, image_height, bytes_per_row,
                                                               image_format, image_orientation, roi_x, roi_y,
                                                               roi_width, roi_height, draw);
        } catch (const std::exception& e) {
            std::printf("ARS_RunARScan: %s\n", e.what());
            result = ARScanResult{};
            result.status = -1;
            result.target_index = -1;
        }
    }
    if (vorpa::IsVisionVerbose()) {
        std::printf("ARS_RunARScan input params: image_data %p, image_width %d, image_height %d,       bytes_per_row "
                    "%d, image_format %d, image_orientation %d; ouput params: status %d,       target_index %d\n",
                    static_cast<const void*>(image_data), image_width, image_height, bytes_per_row,
                    int(image_format), int(image_orientation), result.status, result.target_index);
    }
    return result;
}

int ARS_DestroyARScan(void* handle) {
    if (!handle) return 0;
    delete static_cast<ARScanHandler*>(handle);
    if (vorpa::IsVisionVerbose()) std::printf("ARS_DestroyARScan finished");
    return 0;
}

const char* ARS_GetName(void* handle, int index) {
    if (!handle) return "";
    try {
        return static_cast<ARScanHandler*>(handle)->GetName(index);
    } catch (const std::exception& e) {
        std::printf("ARS_GetName: %s\n", e.what());
        return "";
    }
}
