#include "vision/modules/nail/src/NailHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {
namespace module {
namespace nail {

namespace {
const std::vector<std::string> kSegOutputs = {"nail_seg_BCE_s", "nail_edge_BCE_s", "nail_seg_CE", "hand_seg_BCE_s",
                                              "hand_cls_BCE"};
const std::vector<std::string> kKptOutputs = {"final_conv2", "3034", "3101"};

// The network input's long side stays within what the 448 x 448 output
// mask (twice the input) can hold, and never reaches 0.
int clampLength(int length) { return std::min(std::max(length, 16), 224); }
}  // namespace

AIRect ConvertRect2AIRect(const cv::Rect& r) { return AIRect{r.x, r.y, r.x + r.width - 1, r.y + r.height - 1}; }

bbox_info_ ConvertRect2BoxInfo(const cv::Rect& r) {
    return bbox_info_{std::max(r.x + r.width / 2.0f, 0.0f), std::max(r.y + r.height / 2.0f, 0.0f),
                      static_cast<float>(r.width), static_cast<float>(r.height)};
}

cv::Rect ConvertBoxInfo2Rect(const bbox_info_& b) {
    return cv::Rect(static_cast<int>(std::max(b.cx - b.width / 2, 0.0f)), static_cast<int>(std::max(b.cy - b.height / 2, 0.0f)),
                    static_cast<int>(b.width + 0.5f), static_cast<int>(b.height + 0.5f));
}

NailHandler::NailHandler() : rotator_(new utils::Rotator()) {
    const int codes[4][4] = {{-1, cv::COLOR_RGBA2BGRA, cv::COLOR_RGBA2BGR, cv::COLOR_RGBA2RGB},
                             {cv::COLOR_BGRA2RGBA, -1, cv::COLOR_BGRA2BGR, cv::COLOR_BGRA2RGB},
                             {cv::COLOR_BGR2RGBA, cv::COLOR_BGR2BGRA, -1, cv::COLOR_BGR2RGB},
                             {cv::COLOR_RGB2RGBA, cv::COLOR_RGB2BGRA, cv::COLOR_RGB2BGR, -1}};
    std::memcpy(colour_table_, codes, sizeof codes);
    Init();
}

NailHandler::~NailHandler() = default;

void NailHandler::Init() {
    ++init_count_;
    prev_orient_ = 99;
    crop_.Init();
    has_prev_frame = flow_done = has_prev_gray = has_prev_kpt_mask = false;
    flow_on_ = true;
    stride_ = 16;
    net_input_ = net_output_ = cv::Size(0, 0);
    kpt_input_ = cv::Size(64, 64);
    kpt_heatmap_ = cv::Size(32, 32);
    slot_rect.clear();
    prev_boxinfo.clear();
    prev_points.clear();
    flow_ = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    InitValue();
}

void NailHandler::InitValue() {
    nail_rects_img.clear();
    nail_rects_out.clear();
    out_boxes.clear();
    cur_cls.clear();
    cur_hold.clear();
    out_points.clear();
    cur_boxinfo.clear();
}

void NailHandler::SetMaxLength(int length) {
    max_length_ = clampLength(stride_ * static_cast<int>(static_cast<double>(length) / stride_ + 0.5));
    fixed_shape_ = false;
}

void NailHandler::SetInputShape(int width, int height) {
    if (width < 0 || height < 0) {
        fixed_shape_ = false;
        return;
    }
    fixed_width_ = clampLength(stride_ * static_cast<int>(static_cast<double>(width) / stride_ + 0.5));
    fixed_height_ = clampLength(stride_ * static_cast<int>(static_cast<double>(height) / stride_ + 0.5));
    fixed_shape_ = true;
    // The next frame sizes the network to the fixed shape.
    prev_orient_ = 99;
}

NailInfo* NailHandler::MallocResultMemory() {
    NailInfo* info = static_cast<NailInfo*>(std::calloc(1, sizeof(NailInfo)));
    unsigned char* mask = static_cast<unsigned char*>(std::malloc(NAIL_MASK_CAPACITY));
    if (!info || !mask) {
        std::free(info);
        std::free(mask);
        VorpaLog("malloc failed!");
        return nullptr;
    }
    info->mask = mask;
    return info;
}

int NailHandler::LoadModelFromBuff(NailModelType type, const unsigned char* data, int length) {
    if (!data) return VORPA_ERR_NULL_BUFFER;
    if (!seg_) seg_.reset(new (std::nothrow) private_utils::predict::Predictor());
    if (!kpts_) kpts_.reset(new (std::nothrow) private_utils::predict::Predictor());
    if (!seg_ || !kpts_) return VORPA_ERR_ALLOC;
    const char* entry;
    const std::vector<std::string>* outputs;
    std::string key;
    if (type == kNailModel_Kpts) {
        entry = "Kpts";
        outputs = &kKptOutputs;
        key = package::packageKey("nail.kpts");
        kpt_input_ = cv::Size(64, 64);
        kpt_heatmap_ = cv::Size(32, 32);
    } else if (type == kNailModel_Seg) {
        entry = "Seg";
        outputs = &kSegOutputs;
        key = package::packageKey("nail.seg");
        net_input_ = net_output_ = cv::Size(0, 0);
        // The next frame sizes the new network whatever its size.
        prev_orient_ = 99;
    } else {
        return VORPA_ERR_FAILED;
    }
    package::ModelPackage pkg(key);
    if (pkg.InitFromBuf(reinterpret_cast<const char*>(data), length) != 0) {
        VorpaLog("InitModel fails");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> parts;
    if (pkg.Extract(entry, parts) != 0) return VORPA_ERR_MODEL_LOAD;
    if (!parts.count("config") || !parts.count("weight")) {
        VorpaLog("Model your provide not contain config or weight");
        return VORPA_ERR_MODEL_LOAD;
    }
    private_utils::predict::Predictor& p = type == kNailModel_Kpts ? *kpts_ : *seg_;
    const std::string& weight = parts["weight"];
    const int rc = p.Init(parts["config"], weight.data(), static_cast<int>(weight.size()), {"data"}, *outputs, 8, 128);
    if (type == kNailModel_Kpts) return rc;
    return rc == 0 ? VORPA_OK : VORPA_ERR_FAILED;
}

int NailHandler::GetReshapeSize(int W, int H, ScreenOrient orientation) {
    cur_width_ = W;
    cur_height_ = H;
    cur_orient_ = orientation;
    if (W == prev_width_ && H == prev_height_ && static_cast<int>(orientation) == prev_orient_) return 0;
    // A fixed shape keeps the network size, but a new frame size still
    // starts the tracking over: the crops of the old size would not fit.
    cv::Size input;
    if (fixed_shape_) {
        input = cv::Size(fixed_width_, fixed_height_);
    } else {
        const int L = max_length_, s = stride_;
        if (W < H)
            input = cv::Size(s * static_cast<int>(static_cast<double>(L) * W / (static_cast<double>(s) * H) + 0.5), L);
        else
            input = cv::Size(L, s * static_cast<int>(static_cast<double>(L) * H / (static_cast<double>(s) * W) + 0.5));
    }
    // A frame so flat that a side rounds to 0 keeps one stride.
    input.width = std::max(input.width, stride_);
    input.height = std::max(input.height, stride_);
    Init();
    net_input_ = input;
    net_output_ = cv::Size(input.width / output_divisor_, input.height / output_divisor_);
    return ReshapeSegNet();
}

int NailHandler::ReshapeSegNet() {
    if (!seg_ || !seg_->ready()) return -10;
    const bool turned = cur_orient_ == kClockwiseRotate_90 || cur_orient_ == kClockwiseRotate_270;
    const cv::Size shape = turned ? cv::Size(net_input_.height, net_input_.width) : net_input_;
    const int rc = seg_->NetReshape(shape.width, shape.height);
    if (rc != 0) return rc;
    last_reshape_ = shape;
    flow_map = cv::Mat::zeros(net_input_.height, net_input_.width, CV_32FC2);
    pixel_grid.create(net_input_.height, net_input_.width, CV_32FC2);
    for (int y = 0; y < pixel_grid.rows; ++y)
        for (int x = 0; x < pixel_grid.cols; ++x) pixel_grid.at<cv::Vec2f>(y, x) = cv::Vec2f(float(x), float(y));
    return 0;
}

int NailHandler::DoPredict(const unsigned char* pixels, PixelFormatType format, int W, int H, int stride,
                           ScreenOrient orientation, NailInfo* result) {
    if (!result || !result->mask) return VORPA_ERR_ALLOC;
    if (!checkModuleBaseArgsValid(pixels, format, W, H, stride, orientation)) return VORPA_ERR_INVALID_ARG;
    if (format < kPixelFormat_RGBA8888 || format > kPixelFormat_RGB888) {
        VorpaLog("Nail_DoPredict: pixel format %d is not accepted\n", static_cast<int>(format));
        return VORPA_ERR_PIXEL_FORMAT;
    }
    if (GetReshapeSize(W, H, orientation) != 0) return VORPA_ERR_FAILED;
    const int channels = format <= kPixelFormat_BGRA8888 ? 4 : 3;
    const cv::Mat frame(H, W, CV_8UC(channels), const_cast<unsigned char*>(pixels), static_cast<size_t>(stride));
    crop_.SelectCrop(W, H);
    cv::Mat bgr;
    const int code = colour_table_[format][kPixelFormat_BGR888];
    if (code < 0)
        bgr = frame;
    else
        cv::cvtColor(frame, bgr, code);
    cv::Mat crop;
    cv::resize(bgr(crop_.crop_rect), crop, net_input_, 0, 0, cv::INTER_LINEAR);
    InitValue();
    flow_done = false;
    if (flow_on_) PredictAlphaByOptFlow(crop);
    const cv::Mat upright = rotator_->Rotate(crop, orientation);
    GetSegResult(upright);
    prev_nail_rects.assign(nail_rects_img.begin(), nail_rects_img.begin() + std::min<size_t>(5, nail_rects_img.size()));
    cv::Mat at_input;
    cv::resize(refined_mask, at_input, net_input_, 0, 0, cv::INTER_LINEAR);
    at_input.copyTo(flow_src_mask);
    refined_mask = at_input;
    // The key-point stage needs its own network; without it the frame
    // reports the mask only.
    if (kpts_on_ && kpts_ && kpts_->ready()) GetKptResult(bgr);

    out_mask = cv::Mat::zeros(2 * net_input_.height, 2 * net_input_.width, CV_8U);
    NailCropTracker::PlaceMask(refined_mask, crop_.crop_rect, W, H, out_mask);
    result->mask_width = out_mask.cols;
    result->mask_height = out_mask.rows;
    std::memcpy(result->mask, out_mask.data, out_mask.total());
    for (int k = 0; k < MAX_NUM_OF_NAILS; ++k) {
        const bool used = k < static_cast<int>(out_boxes.size());
        result->nail_rects[k] = used ? out_boxes[k] : AIRect{};
        result->nail_cls[k] = used && k < static_cast<int>(cur_cls.size()) ? cur_cls[k] : 0;
        for (int j = 0; j < MAX_NUM_OF_POINT_VERRYNAIL; ++j)
            result->nail_points[k][j] =
                used && k < static_cast<int>(out_points.size()) && j < static_cast<int>(out_points[k].size())
                    ? out_points[k][j]
                    : AIKeypoint{};
    }
    has_prev_frame = true;
    prev_width_ = W;
    prev_height_ = H;
    prev_orient_ = orientation;
    crop_.FinishFrame();
    return VORPA_OK;
}

}  // namespace nail
}  // namespace module
}  // namespace vorpa
