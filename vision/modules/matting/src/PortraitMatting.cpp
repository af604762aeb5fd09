#include "vision/modules/matting/src/PortraitMatting.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <new>

#include <opencv2/imgproc.hpp>

#include "nn_interface/NNInterfaceImpl/src/VexoNNEngine.h"
#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/VisionCommon.h"

namespace vorpa {

cv::Rect enlarge_rect(const cv::Rect& rect, const cv::Mat& image, float ratio) {
    const float f = 1.0f + 2.0f * ratio;
    int h = std::min(static_cast<int>(f * rect.height), image.rows);
    int w = std::min(static_cast<int>(f * rect.width), image.cols);
    if (w > 0 && h > 0 && static_cast<float>(h) / w >= static_cast<float>(image.rows) / image.cols)
        w = h * image.cols / image.rows;
    else
        h = w * image.rows / image.cols;
    const int x = std::max(0, std::min(image.cols - w, static_cast<int>(rect.x - rect.width * ratio)));
    const int y = std::max(0, std::min(image.rows - h, static_cast<int>(rect.y - rect.height * ratio)));
    return cv::Rect(x, y, w, h);
}

PortraitMatting::PortraitMatting() : m_engine(VEXONN::EngineFactory::Create()) {}

PortraitMatting::~PortraitMatting() {
    FreeSizeBuffers();
    FreeBaseBuffers();
    if (m_engine) m_engine->Release();
    m_engine.reset();
}

void PortraitMatting::FreeSizeBuffers() {
    std::vector<float>().swap(m_mask);
    std::vector<float>().swap(m_transformBuffer);
}

int PortraitMatting::InitModelFromBuf(const char* buffer, int length, int kind) {
    VEXONN::Config config;
    config.forwardType = VEXONN::FORWARD_METAL;
    config.modelBuffer = reinterpret_cast<const uint8_t*>(buffer);
    config.modelSize = length;
    config.numThreads = 1;
    config.oclPath = m_oclKernelBinPath;
    config.inputNames = {"data"};
    config.outputNames = {"nn_3"};
    full_resolution_flow_ = false;

    switch (kind) {
        case 2:
            realtime_model_ = false;
            video_mode_ = 0;
            output_gain_ = 1.0f;
            output_mode_ = 2;
            half_size_tracking_ = false;
            break;
        case 3:
            flow_mode_ = false;
            realtime_model_ = true;
            output_gain_ = 1.0f;
            output_mode_ = 1;
            half_size_tracking_ = false;
            config.reservedMode = 2;
            break;
        case 4:
            realtime_model_ = false;
            video_mode_ = 0;
            threshold_ = 0.05f;
            output_gain_ = 1.05f;
            output_mode_ = 1;
            half_size_tracking_ = true;
            break;
        default:  // 0, 1 and unknown kinds
            realtime_model_ = true;
            threshold_ = 0.7f;
            output_gain_ = 1.0f;
            output_mode_ = 2;
            half_size_tracking_ = false;
            break;
    }

    // The package's weight entry must outlive the engine's initialisation.
    std::map<std::string, std::string> entry;
    if (kind == 3 || kind == 4) {
        package::ModelPackage package(package::packageKey("matting"));
        if (package.InitFromBuf(buffer, length) != 0) {
            VorpaLog("InitModel fails\n");
            return VORPA_ERR_MODEL_MISSING;
        }
        if (package.Extract(kind == 3 ? "subject_v1" : "video_v1", entry) != 0 || !entry.count("config") ||
            !entry.count("weight")) {
            VorpaLog("Model your provide not contain config or weight");
            return VORPA_ERR_MODEL_MISSING;
        }
        model_version_.clear();
        package.GetVersion(model_version_);
        if (model_version_.find("gpu") == std::string::npos) config.forwardType = VEXONN::FORWARD_CPU;
        const std::string& weight = entry["weight"];
        config.modelBuffer = reinterpret_cast<const uint8_t*>(weight.data());
        config.modelSize = static_cast<int32_t>(weight.size());
    } else {
        config.forwardType = VEXONN::FORWARD_CPU;
        if (output_mode_ == 2) config.outputNames.push_back("prob_cls");
    }

    if (forward_type_ >= 0) config.forwardType = static_cast<VEXONN::ForwardType>(forward_type_);
    VorpaLog("LOAD VEXONN MODEL BUFF LEN: %d\n", config.modelSize);
    model_loaded_ = false;
    if (!m_engine || m_engine->Init(config) != 0) return VORPA_ERR_FAILED;
    forward_type_ = m_engine->GetForwardType();
    std::vector<VEXONN::Tensor> inputs;
    if (m_engine->GetInputConfig(inputs) != 0 || inputs.empty()) return VORPA_ERR_FAILED;

    const int ih = inputs[0].h, iw = inputs[0].w;
    net_size_ = std::min(ih, iw);
    if (kind == 0 || kind == 1) {
        if (ih == 96 && iw == 96) {
            net_size_ = 112;
            output_mode_ = 1;
            flow_mode_ = false;
        } else if (ih == 224 && iw == 128) {
            full_resolution_flow_ = true;
        } else if (ih == 208 && iw == 112) {
            full_resolution_flow_ = false;
        } else {
            VorpaLog("Wrong input shape of model\n");
            return VORPA_ERR_MODEL_MISSING;
        }
    }
    // A new model sizes its network at the next frame.
    current_width_ = current_height_ = -1;
    model_loaded_ = true;
    return VORPA_OK;
}

int PortraitMatting::InitParam(int width, int height) {
    if (width == current_width_ && height == current_height_) return VORPA_OK;
    const int rc = PortraitMattingIF::InitParam(width, height);
    if (rc != VORPA_OK) {
        VorpaLog("PortraitMattingIF::InitParam fail...\n");
        return rc;
    }
    const size_t n = static_cast<size_t>(width) * height;
    try {
        m_transformBuffer.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        VorpaLog("m_transformBuffer malloc fail...\n");
        current_width_ = current_height_ = -1;
        return VORPA_ERR_ALLOC;
    }
    try {
        m_mask.assign(n, 0.0f);
    } catch (const std::bad_alloc&) {
        VorpaLog("m_mask malloc fail...\n");
        current_width_ = current_height_ = -1;
        return VORPA_ERR_ALLOC;
    }
    current_width_ = width;
    current_height_ = height;
    m_engine->ReInferShape(alpha_height_, alpha_width_);
    return VORPA_OK;
}

int PortraitMatting::Inference(const cv::Mat& image, ScreenOrient orient, float& score) {
    if (image.empty()) return VORPA_ERR_INVALID_ARG;
    cv::Mat turned;
    switch (orient) {
        case kClockwiseRotate_90:
            cv::transpose(image, turned);
            cv::flip(turned, turned, 1);
            break;
        case kClockwiseRotate_180:
            cv::flip(image, turned, -1);
            break;
        case kClockwiseRotate_270:
            cv::transpose(image, turned);
            cv::flip(turned, turned, -1);
            break;
        default:
            turned = image.isContinuous() ? image : image.clone();
            break;
    }
    std::vector<VEXONN::Tensor> inputs;
    if (m_engine->GetInputConfig(inputs) != 0 || inputs.empty()) return VORPA_ERR_FAILED;
    VEXONN::Tensor& in = inputs[0];
    const int64_t count = static_cast<int64_t>(in.h) * in.w * in.c;
    // The network must take exactly the turned frame; anything else would
    // read past the image or leave the input half written.
    if (in.h != turned.rows || in.w != turned.cols || in.c != turned.channels() || !in.data) {
        VorpaLog("network input %dx%dx%d does not match the frame %dx%dx%d\n", in.w, in.h, in.c, turned.cols,
                 turned.rows, turned.channels());
        return VORPA_ERR_FAILED;
    }
    const unsigned char* bytes = turned.ptr<unsigned char>();
    switch (in.dataType) {
        case VEXONN::DATA_FIX8:
            SubtractMean(bytes, static_cast<signed char*>(in.data), static_cast<int>(count), 128);
            break;
        case VEXONN::DATA_FIX16:
            SubtractMean16(bytes, static_cast<short*>(in.data), static_cast<int>(count), 128);
            break;
        case VEXONN::DATA_FLOAT:
            CvtInputAsFloat(bytes, static_cast<float*>(in.data), static_cast<int>(count), 128.0f);
            break;
        default:
            break;
    }
    std::vector<VEXONN::Tensor> outputs;
    if (m_engine->SetInput(inputs) != 0 || m_engine->Inference() != 0 || m_engine->GetOutput(&outputs) != 0 ||
        outputs.empty())
        return VORPA_ERR_FAILED;
    ++inference_count_;

    const VEXONN::Tensor& out = outputs[0];
    const int64_t pixels = static_cast<int64_t>(in.h) * in.w;
    if (out.dataType != VEXONN::DATA_FLOAT || !out.data || out.GetDataCount() < 2 * pixels ||
        static_cast<int64_t>(m_mask.size()) < pixels) {
        VorpaLog("network output does not hold two float channels per pixel\n");
        return VORPA_ERR_FAILED;
    }
    score = 1.0f;
    if (output_mode_ == 2) {
        if (outputs.size() < 2 || outputs[1].dataType != VEXONN::DATA_FLOAT || outputs[1].GetDataCount() < 2 ||
            !outputs[1].data) {
            VorpaLog("network output prob_cls missing\n");
            return VORPA_ERR_FAILED;
        }
        score = static_cast<const float*>(outputs[1].data)[1];
    }
    const float aspect = in.w * 1.75f / in.h;
    if (aspect < 0.91f || aspect > 1.1f) score = 1.0f;

    const int64_t c = out.GetDataCount() / pixels;
    const float* o = static_cast<const float*>(out.data);
    for (int64_t j = 0; j < pixels; ++j) m_mask[j] = std::min(output_gain_ * o[j * c + 1], 1.0f);
    return VORPA_OK;
}

const cv::Mat& PortraitMatting::currentGrey() {
    // The grey frame at tracking size, made once per frame and kept as the
    // next frame's previous one.
    if (current_grey_.empty()) {
        if (alpha_width_ == tracking_width_ && alpha_height_ == tracking_height_) {
            cv::cvtColor(current_frame_, current_grey_, cv::COLOR_BGR2GRAY);
        } else {
            cv::Mat small;
            cv::resize(current_frame_, small, cv::Size(tracking_width_, tracking_height_), 0, 0, cv::INTER_LINEAR);
            cv::cvtColor(small, current_grey_, cv::COLOR_BGR2GRAY);
        }
    }
    return current_grey_;
}

int PortraitMatting::Process(cv::Mat image, ScreenOrient orient, unsigned char* alpha) {
    bool changed = false;
    UpdateOrient(orientation_, orient, changed);
    if (changed && orientation_ >= 0 && orientation_ <= 3) {
        if (orientation_ == kClockwiseRotate_90 || orientation_ == kClockwiseRotate_270)
            m_engine->ReInferShape(alpha_width_, alpha_height_);
        else
            m_engine->ReInferShape(alpha_height_, alpha_width_);
    }
    // The frame is this call's own image and is never written: shared, not copied.
    current_frame_ = image;
    current_grey_ = cv::Mat();
    network_ran_ = false;
    float score = 0.0f;
    bool crop = false;
    cv::Rect box;
    int rc = VORPA_OK;

    if (run_network_next_) {
        rc = Inference(image, orientation_, score);
        network_ran_ = true;
    } else {
        tracker_->Tracking(previous_grey_, currentGrey());
        if (tracker_->GetDiffSum() >= motion_threshold_ || invoke_counter_ + 1 == refresh_period_) {
            if (region_.width >= 1) {
                box = enlarge_rect(region_, image, 0.1f);
                // Only a box clearly smaller than the frame is worth a crop.
                if (alpha_width_ * alpha_height_ * 0.75f > static_cast<float>(box.area()) && box.area() > 0) {
                    cv::Mat part;
                    cv::resize(image(box), part, image.size(), 0, 0, cv::INTER_LINEAR);
                    image = part;
                    crop = true;
                }
            }
            rc = Inference(image, orientation_, score);
            network_ran_ = true;
        }
    }
    if (rc != VORPA_OK) {
        // The next frame tries the network again.
        network_ran_ = false;
        run_network_next_ = true;
        return rc;
    }
    invoke_counter_ = invoke_counter_ + 1 < refresh_period_ ? invoke_counter_ + 1 : 1;
    run_network_next_ = video_mode_ != 0 ? !flow_mode_ : true;
    previous_frame_ = current_frame_;
    previous_grey_ = currentGrey();
    current_grey_ = cv::Mat();

    const int W = alpha_width_, H = alpha_height_;
    if (network_ran_) {
        const float floor_score = person_present_ ? 0.8f : 0.95f;
        if (score < floor_score) {
            std::fill(m_mask.begin(), m_mask.end(), 0.0f);
            person_present_ = false;
        } else {
            person_present_ = video_mode_ != 0;
        }
        cv::Mat mask(H, W, CV_32F, m_mask.data());
        if (orientation_ == kClockwiseRotate_90 || orientation_ == kClockwiseRotate_270) {
            std::copy(m_mask.begin(), m_mask.end(), m_transformBuffer.begin());
            cv::Mat turned(W, H, CV_32F, m_transformBuffer.data());
            cv::transpose(turned, mask);
            cv::flip(mask, mask, orientation_ == kClockwiseRotate_90 ? 0 : -1);
        } else if (orientation_ == kClockwiseRotate_180) {
            cv::flip(mask, mask, -1);
        }
        if (crop) {
            cv::Mat part;
            cv::resize(mask, part, box.size(), 0, 0, cv::INTER_LINEAR);
            mask.setTo(0.0f);
            part.copyTo(mask(box));
        }
    }

    // The smoother reads the network matte only on frames where the network
    // ran, so only those frames bring it to tracking size.
    cv::Mat mask(H, W, CV_32F, m_mask.data());
    if (network_ran_ && tracking_width_ == W && tracking_height_ == H) {
        std::copy(m_mask.begin(), m_mask.end(), m_mask_opt_.begin());
    } else if (network_ran_) {
        cv::Mat opt(tracking_height_, tracking_width_, CV_32F, m_mask_opt_.data());
        cv::resize(mask, opt, opt.size(), 0, 0, cv::INTER_LINEAR);
    }
    region_ = SmoothMatting(m_mask_opt_.data(), alpha);
    return VORPA_OK;
}

void PortraitMatting::GetRectFloat(int a, float& left, float& right, float& top, float& bottom) const {
    const int W = alpha_width_, H = alpha_height_;
    const int x0 = std::max(region_.x - a, 0);
    const int y0 = std::max(region_.y - a, 0);
    const int x1 = std::min(region_.x + region_.width + a + 1, W);
    const int y1 = std::min(region_.y + region_.height + a + 1, H);
    if (!(x1 > x0 && y1 > y0) || W <= 0 || H <= 0) {
        left = right = top = bottom = 0.0f;
        return;
    }
    left = static_cast<float>(x0) / W;
    right = static_cast<float>(x1) / W;
    top = static_cast<float>(y0) / H;
    bottom = static_cast<float>(y1) / H;
}

int PortraitMatting::ProcessBorder(const unsigned char* matte, int width, int height, int out_w, int out_h,
                                   unsigned char* out) {
    // Works on a copy: the caller's matte is input only.
    cv::Mat m = cv::Mat(height, width, CV_8U, const_cast<unsigned char*>(matte)).clone();
    cv::GaussianBlur(m, m, cv::Size(5, 5), 0);
    cv::GaussianBlur(m, m, cv::Size(3, 3), 0);
    cv::morphologyEx(m, m, cv::MORPH_OPEN, cv::getStructuringElement(cv::MORPH_CROSS, cv::Size(3, 3)),
                     cv::Point(-1, -1), 1, cv::BORDER_CONSTANT, cv::morphologyDefaultBorderValue());
    cv::Mat r;
    cv::resize(m, r, cv::Size(out_w, out_h), 0, 0, cv::INTER_LINEAR);
    for (int i = 0; i < out_h; ++i) {
        const unsigned char* src = r.ptr<unsigned char>(i);
        unsigned char* dst = out + static_cast<size_t>(i) * out_w;
        for (int j = 0; j < out_w; ++j) {
            const float a = static_cast<float>(src[j] * (1.0 / 255.0));
            float b;
            if (a < 0.45365044f)
                b = 0.0f;
            else if (a > 0.8463495f)
                b = 1.0f;
            else
                b = 0.5f + 0.5f * std::sin(8.0f * a - 5.2f);
            dst[j] = static_cast<unsigned char>(static_cast<int>(b * 255.0f));
        }
    }
    return VORPA_OK;
}

}  // namespace vorpa
