#include "vision/modules/catface/src/Detection.h"

#include <algorithm>
#include <new>

#include <opencv2/imgproc.hpp>

#include "inference/core/Thrustor.h"
#include "vision/modules/internal/AnimalFaceUtils.h"

namespace vorpa {
namespace catface {

namespace {

int Area(const Box& b) { return static_cast<int>((b.x2 + 1 - b.x1) * (b.y2 + 1 - b.y1)); }

}  // namespace


const std::vector<std::string> Detection::layer_out_names_v0 = {"b4c1-conv2", "b5c1-conv2", "b6c1-conv2",
                                                                 "b7c1-conv2", "b8c1-conv2", "b9c1-conv2",
                                                                 "b5c2-conv2", "b7c2-conv2", "b9c2-conv2"};

bool cmp(const std::pair<int, Box>& a, const std::pair<int, Box>& b) { return Area(a.second) > Area(b.second); }

Detection::Detection() = default;

Detection::~Detection() { release(); }

bool Detection::init(const std::string& config, const char* weights, int64_t weight_len) {
    if (!m_net) {
        m_net.reset(new (std::nothrow) brevalto::Thrustor());
        if (!m_net) return false;
    }
    m_names = layer_out_names_v0;
    m_shape = cv::Size();
    return weights && m_net->CreateNet(config.c_str(), reinterpret_cast<const signed char*>(weights), weight_len,
                                       m_names) == 0;
}

cv::Size Detection::InputSize(int width, int height, int short_side) {
    const int s = std::min(width, height), l = std::max(width, height);
    if (s <= 0) return cv::Size();
    int long_side = static_cast<int>(int64_t{short_side} * l / s);
    long_side = (long_side + 31) / 32 * 32;
    return width <= height ? cv::Size(short_side, long_side) : cv::Size(long_side, short_side);
}

void Detection::ToImageBoxes(std::vector<std::pair<int, Box>>& decoded, int Wn, int Hn, int W, int H,
                             std::vector<cv::Rect_<float>>& boxes, std::vector<float>& confidences) {
    std::stable_sort(decoded.begin(), decoded.end(), cmp);
    const float fw = static_cast<float>(Wn), fh = static_cast<float>(Hn);
    const float iw = static_cast<float>(W), ih = static_cast<float>(H);
    for (const auto& d : decoded) {
        const Box& b = d.second;
        boxes.emplace_back(b.x1 / fw * iw, b.y1 / fh * ih, (b.x2 - b.x1 + 1) / fw * iw, (b.y2 - b.y1 + 1) / fh * ih);
        confidences.push_back(1.0f);
    }
}

int Detection::detect(const cv::Mat& image, std::vector<cv::Rect_<float>>& boxes, std::vector<float>& confidences,
                      int short_side) {
    if (image.empty() || !m_net || short_side <= 0) return -1;
    const cv::Size size = InputSize(image.cols, image.rows, short_side);
    if (size.area() <= 0) return -1;
    cv::resize(image, m_scaled, size, 0, 0, cv::INTER_NEAREST);
    if (m_scaled.channels() == 1) cv::cvtColor(m_scaled, m_scaled, cv::COLOR_GRAY2BGR);
    if (m_scaled.channels() != 3) return -1;
    if (size != m_shape) {
        if (m_net->ReInferShape(size.width, size.height) != 0) return -1;
        m_shape = size;
    }
    const brevalto::LayerOutput data = m_net->Extract("data");
    if (!animalface::WriteInput(data, m_scaled, 8)) return -1;
    if (m_net->Inference() != 0) return -1;
    const size_t first = m_names.size() * 2 / 3;
    std::vector<brevalto::LayerOutput> firsts, seconds;
    for (size_t i = 0; i < m_names.size(); ++i)
        (i < first ? firsts : seconds).push_back(m_net->Extract(m_names[i]));
    std::vector<std::pair<int, Box>> decoded;
    m_decoder.detect(m_net->Extract("data"), firsts, seconds, decoded);
    ToImageBoxes(decoded, size.width, size.height, image.cols, image.rows, boxes, confidences);
    return 0;
}

void Detection::release() { m_net.reset(); }

}  // namespace catface
}  // namespace vorpa
