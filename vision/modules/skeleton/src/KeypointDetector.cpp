#include "vision/modules/skeleton/src/KeypointDetector.h"

#include <algorithm>
#include <cmath>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/core/ValueConversions.h"
#include "vision/core/VisionCommon.h"
#include "vision/modules/skeleton/src/KeyPointPostProc.h"
#include "vision/modules/skeleton/src/KeypointSets.h"

namespace vorpa {
namespace skeleton {

namespace {

constexpr int kNetworkTypes = 8;  // 0 .. 7; type 3 has a backbone-feature output
constexpr int kFeatureNetworkType = 3;

int alignUp(int v, int a) { return a > 0 ? (v + a - 1) / a * a : v; }

bool boxInside(const cv::Rect& b, int cols, int rows) {
    return b.x >= 0 && b.x < cols && b.y >= 0 && b.y < rows && b.x + b.width - 1 >= 0 && b.x + b.width - 1 < cols &&
           b.y + b.height - 1 >= 0 && b.y + b.height - 1 < rows;
}

}  // namespace

KeypointDetector::KeypointDetector() = default;

KeypointDetector::KeypointDetector(const std::string& kind, int networkType) { init(kind, networkType); }

KeypointDetector::KeypointDetector(const std::string& kind, int networkType, const PackageConfig& config) {
    init(kind, networkType, config);
}

KeypointDetector::~KeypointDetector() { releaseModel(); }

void KeypointDetector::configureDefaults(const std::string& kind, int networkType) {
    const bool multi = kind == "multi-person";
    input_width_ = multi ? 128 : 144;
    input_height_ = multi ? 224 : 192;
    reshape_mode_ = multi ? RESHAPE_LONG_SIDE : RESHAPE_FIXED;
    align_ = 8;
    input_name_ = "data";
    heatmap_name_ = "stage1_L2";
    paf_name_ = "stage1_L1";
    feature_name_.clear();
    heatmap_channels_ = 18;
    paf_channels_ = 38;
    feature_channels_ = 0;
    upsample_ = 4;
    scale_ = 2;
    paf_scale_ = 1;
    keypoint_num_ = 18;
    min_score_ = 0.6f;
    min_count_ = 8;
    drop_pruned_ = 0;
    network_type_ = networkType;
    model_kpts_set_ = "cpm";
    result_kpts_set_ = "cpm";
    bit_type_ = 1;
    extract_backbone_feature_ = 0;
    output_names_.clear();
    output_channels_.clear();
    post_proc_mode_ = -1;
}

int KeypointDetector::init(const std::string& kind, int networkType) {
    if (kind != "multi-person" && kind != "single-person") {
        VorpaLog("unsupported model type: %s\n", kind.c_str());
        return -1;
    }
    if (networkType < 0 || networkType >= kNetworkTypes) {
        VorpaLog("Invalid network type\n");
        return -1;
    }
    configureDefaults(kind, networkType);
    setPostProcMode(kind == "multi-person" ? 1 : 0);
    configured_ = true;
    return 0;
}

int KeypointDetector::init(const std::string& kind, int networkType, const PackageConfig& c) {
    if (kind != "multi-person" && kind != "single-person") {
        VorpaLog("unsupported model type: %s\n", kind.c_str());
        return -1;
    }
    if (networkType < 0 || networkType >= kNetworkTypes) {
        VorpaLog("Invalid network type\n");
        return -1;
    }
    const bool multi = kind == "multi-person";
    configureDefaults(kind, networkType);
    // The multi-person model is aligned to 8 in its base form (type 0), the
    // single-person one in its base form (type 1); other types need 16.
    align_ = multi ? (networkType == 0 ? 8 : 16) : (networkType == 1 ? 8 : 16);
    heatmap_name_ = c.heatmapName;
    heatmap_channels_ = c.heatmapChannels;
    paf_name_ = c.pafName;
    paf_channels_ = c.pafChannels;
    feature_name_ = c.featureName;
    feature_channels_ = c.featureChannels;
    model_kpts_set_ = c.modelKptsSet;
    result_kpts_set_ = c.resultKptsSet;
    keypoint_num_ = multi ? 18 : c.keypointNum;
    bit_type_ = c.bitType;
    input_width_ = c.inputWidth;
    input_height_ = c.inputHeight;
    setPostProcMode(multi ? 1 : 0);
    configured_ = true;
    return 0;
}

int KeypointDetector::loadModelFromBuf(const std::string& config, const std::string& weight) {
    if (net_) return -108;
    net_.reset(new (std::nothrow) brevalto::Thrustor());
    if (!net_) return -108;
    if (net_->CreateNet(config.c_str(), reinterpret_cast<const signed char*>(weight.data()), int64_t(weight.size()),
                        output_names_) != 0) {
        net_.reset();
        return -5;
    }
    return 0;
}

void KeypointDetector::releaseModel() { net_.reset(); }

int KeypointDetector::setPostProcMode(int mode) {
    if (mode == post_proc_mode_ && !output_names_.empty() && !output_channels_.empty()) return 0;
    post_proc_mode_ = mode;
    output_names_ = {heatmap_name_};
    output_channels_ = {heatmap_channels_};
    if (mode == 1) {
        output_names_.push_back(paf_name_);
        output_channels_.push_back(paf_channels_);
    }
    if (!feature_name_.empty() && feature_channels_ != 0) {
        output_names_.push_back(feature_name_);
        output_channels_.push_back(feature_channels_);
    }
    output_widths_.assign(output_names_.size(), 0);
    output_heights_.assign(output_names_.size(), 0);
    return 0;
}

int KeypointDetector::setInputSize(int w, int h) {
    input_width_ = w;
    input_height_ = h;
    return 0;
}

int KeypointDetector::setExtractBackboneFeature(int flag) {
    extract_backbone_feature_ = flag;
    return 0;
}

int KeypointDetector::reshapeImage(const cv::Mat& image, PixelFormatType format, const cv::Rect& box,
                                   const cv::Point2f& c, cv::Mat& input, cv::Rect_<float>& mapping) const {
    if (image.empty()) {
        VorpaLog("empty image in reshapeImage\n");
        return -15;
    }
    const int sx = std::max(int(2.f * (c.x - float(box.x))), int(2.f * (float(box.x + box.width) - c.x)));
    const int sy = std::max(int(2.f * (c.y - float(box.y))), int(2.f * (float(box.y + box.height) - c.y)));
    if (sx <= 0 || sy <= 0) {
        VorpaLog("invalid crop extent: sx(%d),sy(%d)\n", sx, sy);
        return -1;
    }
    const int W = input_width_, H = input_height_;
    int w = W, h = H;
    switch (reshape_mode_) {
        case RESHAPE_KEEP_HEIGHT: w = sx * H / sy; h = H; break;
        case RESHAPE_KEEP_WIDTH: w = W; h = sy * W / sx; break;
        case RESHAPE_LONG_SIDE: {
            const int m = std::max(W, H);
            if (sx >= sy) { w = m; h = sy * m / sx; } else { h = m; w = sx * m / sy; }
            break;
        }
        case RESHAPE_SHORT_SIDE: {
            const int m = std::min(W, H);
            if (sx <= sy) { w = m; h = sy * m / sx; } else { h = m; w = sx * m / sy; }
            break;
        }
        default: break;
    }
    return reshapeImageToShape(image, format, box, c, alignUp(w, align_), alignUp(h, align_), input, mapping);
}

int KeypointDetector::reshapeImageToShape(const cv::Mat& image, PixelFormatType format, const cv::Rect& box,
                                          const cv::Point2f& c, int W, int H, cv::Mat& input,
                                          cv::Rect_<float>& mapping) const {
    if (!boxInside(box, image.cols, image.rows)) {
        VorpaLog("invalid box x(%d),y(%d),w(%d),h(%d),l(%d),t(%d),r(%d),b(%d)", box.x, box.y, box.width, box.height, 0,
                 0, image.cols, image.rows);
        return -1;
    }
    if (W <= 0 || H <= 0) {
        VorpaLog("invalid image box: l(%d),t(%d),r(%d),b(%d)\n", 0, 0, W, H);
        return -15;
    }
    const float x = float(box.x), y = float(box.y), w = float(box.width), h = float(box.height);
    const float fW = float(W), fH = float(H);
    const float S = std::max({2.f * fH * (c.x - x), 2.f * fW * (c.y - y), 2.f * fH * (x + w - c.x),
                              2.f * fW * (y + h - c.y)});
    const float winW = S / fH, winH = S / fW;
    const float L = c.x - 0.5f * winW, T = c.y - 0.5f * winH;
    int l = int((x - L) * fW / winW), t = int((y - T) * fH / winH);
    int r = int((x + w - L) * fW / winW), b = int((y + h - T) * fH / winH);
    l = std::max(l, 0);
    t = std::max(t, 0);
    r = std::min(r, W);
    b = std::min(b, H);
    if (l >= r || t >= b) {
        VorpaLog("invalid image box: l(%d),t(%d),r(%d),b(%d)\n", l, t, r, b);
        return -15;
    }
    cv::Mat canvas(H, W, image.type(), cv::Scalar(128, 128, 128, 0));
    cv::Mat region = canvas(cv::Rect(l, t, r - l, b - t));
    cv::resize(image(box), region, region.size(), 0, 0, cv::INTER_LINEAR);
    mapping = cv::Rect_<float>(x - w * float(l) / float(r - l), y - h * float(t) / float(b - t),
                               w * fW / float(r - l), h * fH / float(b - t));
    switch (format) {
        case kPixelFormat_RGBA8888: cv::cvtColor(canvas, input, cv::COLOR_RGBA2BGR); break;
        case kPixelFormat_BGRA8888: cv::cvtColor(canvas, input, cv::COLOR_BGRA2BGR); break;
        case kPixelFormat_RGB888: cv::cvtColor(canvas, input, cv::COLOR_RGB2BGR); break;
        case kPixelFormat_BGR888: input = canvas; break;
        default: VorpaLog("invalid image format: %d\n", int(format)); return -1;
    }
    return 0;
}

int KeypointDetector::runNet(const cv::Mat& inputImage) {
    if (inputImage.empty()) {
        VorpaLog("empty input in runNet\n");
        return -15;
    }
    if (!net_) {
        VorpaLog("null pointer to net in runNet\n");
        return -3;
    }
    if (output_names_.size() != output_channels_.size()) {
        VorpaLog("unmatched output number: names(%zu) vs. channels(%zu)\n", output_names_.size(),
                 output_channels_.size());
        return -1;
    }
    if (bit_type_ != 1 && bit_type_ != 2) {
        VorpaLog("Invalid bit type\n");
        return -1;
    }
    cv::Mat input = inputImage;
    if (!input.isContinuous()) {
        VorpaLog("input is not continuous\n");
        input = inputImage.clone();
    }
    if (input.type() != CV_8UC3) {
        VorpaLog("invalid input type in runNet\n");
        return -1;
    }
    if (net_->ReInferShape(input.cols, input.rows) != 0) {
        VorpaLog("reshape failed\n");
        return -1;
    }
    const brevalto::LayerOutput in = net_->Extract(input_name_);
    const int64_t count = int64_t(input.cols) * input.rows * 3;
    if (!in.data || in.type != bit_type_ || int64_t(in.num) * in.width * in.height * in.channel < count) {
        VorpaLog("input blob does not fit: type(%d), elements(%lld) vs. image(%lld)\n", in.type,
                 (long long)(int64_t(in.num) * in.width * in.height * in.channel), (long long)count);
        return -1;
    }
    if (bit_type_ == 1)
        SubtractMean(input.data, static_cast<signed char*>(in.data), int(count), 128);
    else
        SubtractMean16(input.data, static_cast<short*>(in.data), int(count), 128);
    if (net_->Inference() != 0) {
        VorpaLog("inference failed\n");
        return -6;
    }
    output_map_data_buffer_.resize(output_names_.size());
    output_widths_.resize(output_names_.size());
    output_heights_.resize(output_names_.size());
    for (size_t i = 0; i < output_names_.size(); ++i) {
        const brevalto::LayerOutput o = net_->Extract(output_names_[i]);
        if (!o.data || o.type != bit_type_) {
            VorpaLog("output %s does not fit: type(%d) vs. bit type(%d)\n", output_names_[i].c_str(), o.type,
                     bit_type_);
            return -1;
        }
        const int C = o.channel;
        const int taken = output_channels_[i] == 0 ? C : output_channels_[i];
        if (taken > C) {
            VorpaLog("required channel number exceeded output channels: required(%d) vs. output(%d)\n", taken, C);
            return -1;
        }
        const size_t plane = size_t(o.width) * size_t(o.height);
        std::vector<float>& buf = output_map_data_buffer_[i];
        buf.resize(plane * size_t(taken));
        const float unit = std::ldexp(1.f, -o.fl);
        for (size_t k = 0; k < plane; ++k) {
            for (int ch = 0; ch < taken; ++ch) {
                const size_t src = k * size_t(C) + size_t(ch);
                const float v = bit_type_ == 1 ? float(static_cast<const signed char*>(o.data)[src])
                                               : float(static_cast<const short*>(o.data)[src]);
                buf[size_t(ch) * plane + k] = v * unit;
            }
        }
        output_widths_[i] = o.width;
        output_heights_[i] = o.height;
    }
    return 0;
}

int KeypointDetector::mapLocalToGlobal(const std::vector<std::vector<float>>& decoded, const cv::Rect_<float>& m,
                                       std::vector<KeypointList>& people) const {
    const float a = float(scale_ * upsample_ * output_widths_[0]);
    const float b = float(scale_ * upsample_ * output_heights_[0]);
    people.clear();
    for (const std::vector<float>& d : decoded) {
        if (d.size() != size_t(keypoint_num_) * 3) {
            VorpaLog("incorrect keypoint num: given(%zu) vs. expected(%d)\n", d.size() / 3, keypoint_num_);
            return -1;
        }
        KeypointList person(static_cast<size_t>(keypoint_num_));
        for (size_t k = 0; k < person.size(); ++k) {
            const float x = d[3 * k], y = d[3 * k + 1];
            if (x >= 0.f && y >= 0.f) person[k] = {int(m.x + m.width * x / a), int(m.y + m.height * y / b), d[3 * k + 2], 1};
        }
        people.push_back(std::move(person));
    }
    return 0;
}

void KeypointDetector::pruneFalseAlarm(std::vector<KeypointList>& people) const {
    std::vector<KeypointList> kept;
    for (KeypointList& p : people) {
        const int strong = int(std::count_if(p.begin(), p.end(), [&](const KD_Keypoint& k) {
            return k.is_detect && k.score >= min_score_;
        }));
        if (strong >= min_count_) {
            kept.push_back(std::move(p));
        } else if (!drop_pruned_) {
            for (KD_Keypoint& k : p) k = KD_Keypoint();
            kept.push_back(std::move(p));
        }
    }
    people = std::move(kept);
}

int KeypointDetector::detectKeypoint(const cv::Mat& image, PixelFormatType format, std::vector<KeypointList>& people,
                                     std::vector<cv::Rect>& outBoxes, const std::vector<cv::Rect>& boxesIn,
                                     const std::vector<cv::Point2f>& centersIn) {
    if (image.empty()) {
        VorpaLog("empty image in detectKeypoint\n");
        return -15;
    }
    if (image.depth() != CV_8U || (image.channels() != 3 && image.channels() != 4)) {
        VorpaLog("invalid image format in detectKeypoint\n");
        return -7;
    }
    if (!configured_) {
        VorpaLog("detector is not configured\n");
        return -1;
    }
    if (!centersIn.empty() && centersIn.size() != boxesIn.size()) {
        VorpaLog("unmatched number of boxes and centers, box(%zu) vs. center(%zu)\n", boxesIn.size(),
                 centersIn.size());
        return -1;
    }
    std::vector<cv::Rect> boxes = boxesIn;
    if (boxes.empty()) boxes.push_back(cv::Rect(0, 0, image.cols, image.rows));
    std::vector<cv::Point2f> centers = centersIn;
    if (centers.empty())
        for (const cv::Rect& b : boxes)
            centers.push_back({float(b.x) + 0.5f * float(b.width), float(b.y) + 0.5f * float(b.height)});
    for (size_t j = 0; j < boxes.size(); ++j) {
        const cv::Rect& b = boxes[j];
        const cv::Point2f& c = centers[j];
        if (!boxInside(b, image.cols, image.rows) || !(c.x >= 0.f && c.x < float(image.cols)) ||
            !(c.y >= 0.f && c.y < float(image.rows))) {
            VorpaLog("invalid box or center x(%d),y(%d),w(%d),h(%d),cx(%f),cy(%f),l(%d),t(%d),r(%d),b(%d)", b.x, b.y,
                     b.width, b.height, double(c.x), double(c.y), 0, 0, image.cols, image.rows);
            return -1;
        }
        // An empty box has no crop to letterbox.
        if (b.width <= 0 || b.height <= 0) {
            VorpaLog("empty box x(%d),y(%d),w(%d),h(%d)\n", b.x, b.y, b.width, b.height);
            return -1;
        }
    }
    people.clear();
    outBoxes.clear();
    const size_t minBuffers = post_proc_mode_ == 1 ? 2 : 1;
    for (size_t j = 0; j < boxes.size(); ++j) {
        cv::Mat input;
        cv::Rect_<float> mapping;
        if (reshapeImage(image, format, boxes[j], centers[j], input, mapping) != 0) return -1;
        if (runNet(input) != 0) return -1;
        if (output_map_data_buffer_.size() < minBuffers || output_widths_.size() < minBuffers ||
            output_heights_.size() < minBuffers || output_channels_.size() < minBuffers) {
            VorpaLog("incorrect param num: output_map_data_buffer_(%zu), output_widths_(%zu), output_heights_(%zu), "
                     "output_channels_(%zu)\n",
                     output_map_data_buffer_.size(), output_widths_.size(), output_heights_.size(),
                     output_channels_.size());
            return -1;
        }
        std::vector<int> channels(minBuffers);
        for (size_t i = 0; i < minBuffers; ++i) {
            const size_t plane = size_t(output_widths_[i]) * size_t(output_heights_[i]);
            channels[i] = plane ? int(output_map_data_buffer_[i].size() / plane) : 0;
            if (output_channels_[i] != 0) channels[i] = output_channels_[i];
            if (size_t(channels[i]) * plane != output_map_data_buffer_[i].size() || plane == 0) {
                VorpaLog(i == 0 ? "heatmap size and buffer size mismatched: c(%d),h(%d),w(%d),buf(%zu)\n"
                                : "heatmap2 size and buffer size mismatched: c(%d),h(%d),w(%d),buf(%zu)\n",
                         channels[i], output_heights_[i], output_widths_[i], output_map_data_buffer_[i].size());
                return -1;
            }
        }
        // The decoder reads the PAF maps with the heat-map size.
        if (post_proc_mode_ == 1 &&
            (output_widths_[1] != output_widths_[0] || output_heights_[1] != output_heights_[0])) {
            VorpaLog("heatmap and paf sizes mismatched: heatmap(%d x %d) vs. paf(%d x %d)\n", output_widths_[0],
                     output_heights_[0], output_widths_[1], output_heights_[1]);
            return -1;
        }
        if (post_proc_mode_ == 0 && extract_backbone_feature_) {
            if (network_type_ != kFeatureNetworkType) {
                VorpaLog("Invalid network type\n");
                return -1;
            }
            if (output_map_data_buffer_.size() < 2) {
                VorpaLog("incorrect param num: output_map_data_buffer_(%zu)\n", output_map_data_buffer_.size());
                return -1;
            }
            pending_heatmap_ = output_map_data_buffer_[0];
            pending_feature_ = output_map_data_buffer_[1];
            pending_ = true;
        }
        std::vector<std::vector<float>> decoded;
        const int r = KeypointPostProcessing(output_map_data_buffer_[0].data(),
                                             post_proc_mode_ == 1 ? output_map_data_buffer_[1].data() : nullptr,
                                             output_widths_[0], output_heights_[0], channels[0],
                                             post_proc_mode_ == 1 ? channels[1] : 0, decoded, upsample_, float(scale_),
                                             float(paf_scale_), post_proc_mode_ == 0);
        if (r != 1) {
            VorpaLog("post processing error\n");
            return -1;
        }
        std::vector<KeypointList> found;
        if (mapLocalToGlobal(decoded, mapping, found) != 0) return -1;
        if (!found.empty() && convertKpts(found, model_kpts_set_, result_kpts_set_) != 0) return -1;
        pruneFalseAlarm(found);
        for (KeypointList& p : found) {
            people.push_back(std::move(p));
            outBoxes.push_back(boxes[j]);
        }
    }
    return 0;
}

int KeypointDetector::getHeatmap(std::vector<float>& out) {
    if (network_type_ != kFeatureNetworkType) {
        VorpaLog("Invalid network type\n");
        return -1;
    }
    if (pending_ && !pending_heatmap_.empty()) out = std::move(pending_heatmap_);
    pending_heatmap_.clear();
    return 0;
}

int KeypointDetector::getBackboneFeat(std::vector<float>& out) {
    if (network_type_ != kFeatureNetworkType) {
        VorpaLog("Invalid network type\n");
        return -1;
    }
    if (pending_ && !pending_feature_.empty()) out = std::move(pending_feature_);
    pending_feature_.clear();
    if (pending_heatmap_.empty()) pending_ = false;
    return 0;
}

}  // namespace skeleton
}  // namespace vorpa
