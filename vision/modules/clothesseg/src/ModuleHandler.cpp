#include "vision/modules/clothesseg/src/ModuleHandler.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include "vision/core/ModelPackage.h"
#include "vision/core/PackageKeys.h"
#include "vision/core/Predictor.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/internal/OutputValues.h"

namespace vorpa {
namespace module {
namespace clothes_seg {

using private_utils::predict::ModelOutput;
using private_utils::predict::Predictor;

namespace {

constexpr int kBaseSide = 224;
constexpr int kAlign = 16;
constexpr float kStillSpeed = 0.01f;
constexpr int kMaxBlendMotion = 424;


// The inclusive box of the values above 128; all zero when there are none.
AIRect GetRect(const cv::Mat& mask) {
    AIRect box{0, 0, 0, 0};
    int top = -1, bottom = -1, left = mask.cols, right = -1;
    for (int y = 0; y < mask.rows; ++y) {
        const unsigned char* row = mask.ptr<unsigned char>(y);
        for (int x = 0; x < mask.cols; ++x) {
            if (row[x] <= 128) continue;
            if (top < 0) top = y;
            bottom = y;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    if (top < 0) return box;
    box.left = left;
    box.top = top;
    box.right = right;
    box.bottom = bottom;
    return box;
}

int ScaleCoord(int v, int to, int from) {
    const int s = static_cast<int>(std::floor(double(v) * (to - 1) / double(from - 1) + 0.5));
    return std::min(std::max(s, 0), to - 1);
}

}  // namespace

cv::Size NetSizeFor(int width, int height) {
    // Never below one alignment step: a very thin frame would otherwise round
    // its short side to nothing.
    auto aligned = [](double ratio) {
        return std::max(kAlign, kAlign * static_cast<int>(kBaseSide * ratio / kAlign + 0.5));
    };
    if (width < height) return cv::Size(aligned(double(width) / height), kBaseSide);
    return cv::Size(kBaseSide, aligned(double(height) / width));
}

ModuleHandler::ModuleHandler() : m_key(package::packageKey("clothesseg")) {}

ModuleHandler::~ModuleHandler() = default;

int ModuleHandler::LoadModelFromBuff(const char* buffer, int length) {
    if (!m_predictor) {
        m_predictor.reset(new (std::nothrow) Predictor());
        if (!m_predictor) return VORPA_ERR_ALLOC;
    }
    package::ModelPackage pack(m_key);
    if (length <= 0 || pack.InitFromBuf(buffer, length) != 0) {
        VorpaLog("InitModel fails\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    std::map<std::string, std::string> model;
    if (pack.Extract("ClothesSeg", model) != 0) return VORPA_ERR_MODEL_LOAD;
    if (!model.count("config") || !model.count("weight")) {
        VorpaLog("Model your provide not contain config or weight\n");
        return VORPA_ERR_MODEL_LOAD;
    }
    const std::string& weight = model["weight"];
    const int rc = m_predictor->Init(model["config"], weight.data(), static_cast<int>(weight.size()), {"data"},
                                     {"clothes_prob", "human_prob", "clothes_exists_prob", "human_exists_prob"}, 8,
                                     128);
    m_ready = rc == 0;
    // The next frame sizes the new network.
    m_netSize = cv::Size();
    return rc;
}

int ModuleHandler::LoadModel(const char* path) {
    unsigned char* data = nullptr;
    int len = 0;
    if (ReadFileToBuf(path, &data, len) != 0) return VORPA_ERR_MODEL_LOAD;
    const int rc = LoadModelFromBuff(reinterpret_cast<const char*>(data), len);
    std::free(data);
    return rc;
}

int ModuleHandler::SetParam(int kind, float value) {
    if (kind != 0 && kind != 1) return VORPA_ERR_INVALID_ARG;
    m_params[kind] = static_cast<int>(value);
    return VORPA_OK;
}

void ModuleHandler::UpdateSizes(int width, int height, ScreenOrient orientation) {
    m_netSize = NetSizeFor(width, height);
    m_trackSize = cv::Size(m_netSize.width / 2, m_netSize.height / 2);
    const bool turned = orientation == kClockwiseRotate_90 || orientation == kClockwiseRotate_270;
    m_predictor->NetReshape(turned ? m_netSize.height : m_netSize.width,
                            turned ? m_netSize.width : m_netSize.height);
    m_lastWidth = width;
    m_lastHeight = height;
    m_lastOrientation = orientation;
    m_hasResult = m_hasPrevGray = m_flowValid = false;
    m_sumX = m_sumY = 0.0;
    m_motionX = m_motionY = 0.0f;
    m_ret = ClothesSegRet{};
    m_result.assign(size_t(m_netSize.area()), 0);
}

float ModuleHandler::TrackingSpeed(const cv::Mat& trackImage) {
    cv::cvtColor(trackImage, m_gray, trackImage.channels() == 4 ? cv::COLOR_BGRA2GRAY : cv::COLOR_BGR2GRAY);
    double speed = 0.0;
    if (m_hasPrevGray && m_hasResult) {
        cv::Mat flow;
        m_flow->calc(m_prevGray, m_gray, flow);
        m_magnitude.create(flow.size(), CV_32F);
        cv::Mat map(flow.size(), CV_32FC2);
        double sx = 0.0, sy = 0.0;
        int count = 0;
        for (int y = 0; y < flow.rows; ++y) {
            const cv::Point2f* f = flow.ptr<cv::Point2f>(y);
            const unsigned char* prev = m_prevClothes.ptr<unsigned char>(y);
            float* mag = m_magnitude.ptr<float>(y);
            cv::Point2f* m = map.ptr<cv::Point2f>(y);
            for (int x = 0; x < flow.cols; ++x) {
                mag[x] = f[x].x * f[x].x + f[x].y * f[x].y;
                speed += mag[x];
                m[x] = cv::Point2f(float(x) - f[x].x, float(y) - f[x].y);
                if (prev[x] > 128) {
                    sx += f[x].x;
                    sy += f[x].y;
                    ++count;
                }
            }
        }
        if (count > 0) {
            m_sumX += sx / count;
            m_sumY += sy / count;
        }
        m_motionX = static_cast<float>(m_sumX / m_trackSize.width);
        m_motionY = static_cast<float>(m_sumY / m_trackSize.height);
        cv::remap(m_prevClothes, m_warped, map, cv::noArray(), cv::INTER_LINEAR, cv::BORDER_REFLECT);
        m_flowValid = true;
    } else {
        m_flowValid = false;
    }
    m_gray.copyTo(m_prevGray);
    m_hasPrevGray = true;
    return static_cast<float>(speed / (double(m_trackSize.width) * m_trackSize.height));
}

int ModuleHandler::RunNetwork(const cv::Mat& netImage, ScreenOrient orientation) {
    cv::Mat image = netImage;
    cv::Mat upright = m_rotator.Rotate(image, orientation);
    if (!upright.isContinuous()) upright = upright.clone();
    if (m_predictor->Predict(upright) != 0) return VORPA_ERR_NET;
    // Foreground channel of an output, turned back to the frame, as bytes.
    auto foreground = [&](const char* name, cv::Mat& out) {
        const ModelOutput v = m_predictor->GetRawOutput(name);
        if (!v.data || v.channels != 2 || v.height < 1 || v.width < 1) return false;
        cv::Mat fg(v.height, v.width, CV_8UC1);
        for (int64_t i = 0; i < int64_t(v.height) * v.width; ++i) {
            fg.ptr<unsigned char>()[i] = cv::saturate_cast<unsigned char>(modules::OutputValueAt(v, 2 * i + 1) * 255.0f);
        }
        m_rotator.RotateBackInplace(fg, orientation);
        out = fg;
        return true;
    };
    cv::Mat clothes, human, exists;
    if (!foreground("clothes_prob", clothes) || !foreground("human_prob", human) ||
        !foreground("human_exists_prob", exists)) {
        return VORPA_ERR_NET;
    }
    // Both maps must have the tracking size they are blended at.
    if (clothes.size() != m_trackSize || human.size() != m_trackSize) return VORPA_ERR_NET;
    m_clothes = clothes;
    m_human = human;
    m_humanProb = exists.ptr<unsigned char>()[0] / 255.0f;
    return VORPA_OK;
}

void ModuleHandler::FixByTracking() {
    if (!m_flowValid) return;
    if (!m_ran) {
        m_warped.copyTo(m_clothes);
        m_prevHuman.copyTo(m_human);
        return;
    }
    const float p = m_humanProb;
    for (int y = 0; y < m_clothes.rows; ++y) {
        unsigned char* c = m_clothes.ptr<unsigned char>(y);
        const unsigned char* h = m_human.ptr<unsigned char>(y);
        const unsigned char* w = m_warped.ptr<unsigned char>(y);
        const float* mag = m_magnitude.ptr<float>(y);
        for (int x = 0; x < m_clothes.cols; ++x) {
            if (!(mag[x] < float(kMaxBlendMotion + 1))) continue;  // fast pixels keep the network's value
            const int m = static_cast<int>(mag[x]);
            const float a = 0.25f + 0.0017f * m - 0.000001f * float(m) * m;
            const float hv = h[x] / 255.0f;
            const float factor = p >= 0.5f ? hv : p * p * hv + (1.0f - p * p);
            c[x] = static_cast<unsigned char>(((1.0f - a) * w[x] + a * c[x]) * factor);
        }
    }
}

int ModuleHandler::Do(const ClothesSegArgs& args, ClothesSegRet* ret) {
    if (m_netSize.empty() || args.width != m_lastWidth || args.height != m_lastHeight ||
        args.orientation != m_lastOrientation) {
        UpdateSizes(args.width, args.height, args.orientation);
    }
    const int cn = args.pixel_format <= kPixelFormat_BGRA8888 ? 4 : 3;
    const cv::Mat frame(args.height, args.width, CV_8UC(cn), const_cast<unsigned char*>(args.image),
                        size_t(args.stride));
    cv::Mat netImage, trackImage;
    cv::resize(frame, netImage, m_netSize, 0, 0, cv::INTER_LINEAR);
    cv::resize(frame, trackImage, m_trackSize, 0, 0, cv::INTER_LINEAR);
    switch (args.pixel_format) {
        case kPixelFormat_RGBA8888: cv::cvtColor(netImage, netImage, cv::COLOR_RGBA2BGR); break;
        case kPixelFormat_BGRA8888: cv::cvtColor(netImage, netImage, cv::COLOR_BGRA2BGR); break;
        case kPixelFormat_RGB888: cv::cvtColor(netImage, netImage, cv::COLOR_RGB2BGR); break;
        default: break;
    }
    if (!m_flow) m_flow = cv::DISOpticalFlow::create(cv::DISOpticalFlow::PRESET_ULTRAFAST);
    const float speed = TrackingSpeed(trackImage);
    m_ran = !(speed < kStillSpeed && m_hasResult);
    if (m_ran) {
        const int rc = RunNetwork(netImage, args.orientation);
        if (rc != 0) {
            VorpaLog("clothes segmentation network failed: %d\n", rc);
            return rc;
        }
    }
    FixByTracking();
    m_clothes.copyTo(m_prevClothes);
    AIRect box = GetRect(m_clothes);
    cv::resize(m_clothes, m_output, m_netSize, 0, 0, cv::INTER_LINEAR);
    m_human.copyTo(m_prevHuman);
    std::memcpy(m_result.data(), m_output.data, m_result.size());
    const int W = m_netSize.width, H = m_netSize.height;
    box.left = ScaleCoord(box.left, W, m_trackSize.width);
    box.right = ScaleCoord(box.right, W, m_trackSize.width);
    box.top = ScaleCoord(box.top, H, m_trackSize.height);
    box.bottom = ScaleCoord(box.bottom, H, m_trackSize.height);
    m_hasResult = true;
    m_ret.alpha = m_result.data();
    m_ret.width = W;
    m_ret.height = H;
    m_ret.motion_x = m_motionX;
    m_ret.motion_y = m_motionY;
    m_ret.box = box;
    *ret = m_ret;
    return VORPA_OK;
}

}  // namespace clothes_seg
}  // namespace module
}  // namespace vorpa
