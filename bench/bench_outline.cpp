// The band round the person for the moving-dash outline, on a 720 × 1280
// person mask, against the OpenCV steps it is built on run alone (resize,
// threshold, findContours, fitEllipse on the holes, drawContours): the ratio
// shows what the resampling, offset and pairing add.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "effect/Features/Matting/MattingUtil.h"

namespace {

constexpr int kW = 720;
constexpr int kH = 1280;

// A head over shoulders running off the bottom, with a gap between arm and body.
const std::vector<unsigned char>& personMask() {
    static const std::vector<unsigned char> mask = [] {
        cv::Mat m = cv::Mat::zeros(kH, kW, CV_8UC1);
        cv::ellipse(m, cv::Point(360, 380), cv::Size(150, 190), 0, 0, 360, cv::Scalar(255), -1);
        cv::rectangle(m, cv::Point(140, 600), cv::Point(580, kH - 1), cv::Scalar(255), -1);
        cv::ellipse(m, cv::Point(230, 900), cv::Size(30, 120), 0, 0, 360, cv::Scalar(0), -1);
        cv::GaussianBlur(m, m, cv::Size(9, 9), 0);
        return std::vector<unsigned char>(m.data, m.data + kW * kH);
    }();
    return mask;
}

void BM_GetEdgeWords(benchmark::State& state) {
    const std::vector<unsigned char>& mask = personMask();
    std::vector<std::vector<cv::Point>> strips;
    for (auto _ : state) {
        VQE::MattingUtil::getEdgeWords(mask.data(), kW, kH, kW, kH, strips, 20, 20);
        benchmark::DoNotOptimize(strips.data());
    }
}
BENCHMARK(BM_GetEdgeWords)->Unit(benchmark::kMicrosecond);

void BM_OpenCvStepsAlone(benchmark::State& state) {
    const std::vector<unsigned char>& bytes = personMask();
    const cv::Mat source(kH, kW, CV_8UC1, const_cast<unsigned char*>(bytes.data()));
    for (auto _ : state) {
        cv::Mat resized, binary;
        cv::resize(source, resized, cv::Size(kW, kH), 0, 0, cv::INTER_LINEAR);
        cv::threshold(resized, binary, 204, 255, cv::THRESH_BINARY);
        std::vector<std::vector<cv::Point>> contours;
        std::vector<cv::Vec4i> hierarchy;
        cv::findContours(binary, contours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_SIMPLE);
        cv::Mat fill = cv::Mat::zeros(kH, kW, CV_8UC1);
        for (size_t i = 0; i < contours.size(); ++i) {
            if (hierarchy[i][3] != -1 && contours[i].size() >= 5)
                benchmark::DoNotOptimize(cv::fitEllipse(contours[i]));
            cv::drawContours(fill, contours, static_cast<int>(i), cv::Scalar(255), -1, cv::LINE_8);
        }
        benchmark::DoNotOptimize(fill.data);
    }
}
BENCHMARK(BM_OpenCvStepsAlone)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
