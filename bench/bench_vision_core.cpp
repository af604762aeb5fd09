// The vision core's hot loops, each timed against a library doing the same
// work on the same data in the same iteration (bench/BenchTiming.h):
//
// BM_Values/<routine>: the network value conversions over a 224 x 224 x 3
//   input against cv::Mat::convertTo with the same scale and offset.
//   Counter ours_per_opencv: our time over OpenCV's (at most 1: we are at
//   least as fast).
// BM_Nv12ToBgra: a 1280 x 720 NV12 frame to BGRA against libyuv's
//   NV12ToARGB (the same byte order).  Counter ours_per_libyuv.
// BM_WarpAffine/<channels>: a 256 x 256 crop out of a 720p frame, turned and
//   scaled, against cv::warpAffine with nearest sampling.  Counter
//   ours_per_opencv.
//
// The yardsticks are only used here; the engine never calls them.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#ifdef CALV_HAVE_LIBYUV
#include <libyuv/convert_argb.h>
#endif

#include "bench/BenchTiming.h"
#include "vision/core/ValueConversions.h"
#include "vision/imgproc/Nv12Convert.h"
#include "vision/imgproc/ZvWarpAffine.h"

namespace {

constexpr int kSide = 224, kChannels = 3, kCount = kSide * kSide * kChannels;

cv::Mat Random(int rows, int cols, int type) {
    cv::Mat m(rows, cols, type);
    cv::theRNG().state = 2024;
    cv::randu(m, -1, 256);
    return m;
}

void Report(benchmark::State& state, const bench::SideBySide& t, const char* name) {
    state.counters[name] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(state.range(0) ? state.range(0) : 1));
}

enum Routine { kSubtract, kSubtractImage, kSubtract16, kSubtract16Image, kInputFloat, kOutputByte, kInt16, kInt8 };

void BM_Values(benchmark::State& state) {
    const Routine r = static_cast<Routine>(state.range(1));
    const cv::Mat bytes = Random(kSide, kSide, CV_8UC3);
    cv::Mat floats(kSide, kSide, CV_32FC3), shorts(kSide, kSide, CV_16SC3), chars(kSide, kSide, CV_8SC3);
    cv::randu(floats, -1.0f, 1.0f);
    cv::randu(shorts, -128, 128);
    cv::randu(chars, -128, 128);
    // Outputs as aligned as OpenCV's own (and as the engine's blobs).
    cv::Mat s8m(kSide, kSide, CV_8SC3), s16m(kSide, kSide, CV_16SC3), f32m(kSide, kSide, CV_32FC3),
        u8m(kSide, kSide, CV_8UC3);
    signed char* const s8 = s8m.ptr<signed char>();
    short* const s16 = s16m.ptr<short>();
    float* const f32 = f32m.ptr<float>();
    unsigned char* const u8 = u8m.ptr<unsigned char>();
    cv::Mat theirs;
    bench::SideBySide t;
    switch (r) {
        case kSubtract:
            t = bench::timeSideBySide(
                state, [&] { vorpa::SubtractMean(bytes.data, s8, kCount, 128); },
                [&] { bytes.convertTo(theirs, CV_8S, 1.0, -128.0); });
            break;
        case kSubtractImage:
            t = bench::timeSideBySide(
                state, [&] { vorpa::SubtractMean(bytes, s8, 128); },
                [&] { bytes.convertTo(theirs, CV_8S, 1.0, -128.0); });
            break;
        case kSubtract16:
            t = bench::timeSideBySide(
                state, [&] { vorpa::SubtractMean16(bytes.data, s16, kCount, 128); },
                [&] { bytes.convertTo(theirs, CV_16S, 1.0, -128.0); });
            break;
        case kSubtract16Image:
            t = bench::timeSideBySide(
                state, [&] { vorpa::SubtractMean16(bytes, s16, 128); },
                [&] { bytes.convertTo(theirs, CV_16S, 1.0, -128.0); });
            break;
        case kInputFloat:
            t = bench::timeSideBySide(
                state, [&] { vorpa::CvtInputAsFloat(bytes.data, f32, kCount, 127.5f); },
                [&] { bytes.convertTo(theirs, CV_32F, 1.0 / 127.5, -1.0); });
            break;
        case kOutputByte:
            t = bench::timeSideBySide(
                state, [&] { vorpa::CvtOutputAsUint8(floats.ptr<float>(), u8, kCount, 127.5f); },
                [&] { floats.convertTo(theirs, CV_8U, 127.5, 127.5); });
            break;
        case kInt16:
            t = bench::timeSideBySide(
                state, [&] { vorpa::ConvertInt16ToUint8(shorts.ptr<short>(), u8, kCount, 7); },
                [&] { shorts.convertTo(theirs, CV_8U, 1.0, 128.0); });
            break;
        case kInt8:
            t = bench::timeSideBySide(
                state, [&] { vorpa::ConvertInt8ToUint8(chars.ptr<signed char>(), u8, kCount, 7); },
                [&] { chars.convertTo(theirs, CV_8U, 1.0, 128.0); });
            break;
    }
    benchmark::DoNotOptimize(s8);
    benchmark::DoNotOptimize(s16);
    benchmark::DoNotOptimize(f32);
    benchmark::DoNotOptimize(u8);
    Report(state, t, "ours_per_opencv");
}
BENCHMARK(BM_Values)
    ->ArgNames({"elements", "routine"})
    ->ArgsProduct({{kCount}, {kSubtract, kSubtractImage, kSubtract16, kSubtract16Image, kInputFloat, kOutputByte,
                              kInt16, kInt8}})
    ->UseManualTime();

#ifdef CALV_HAVE_LIBYUV
void BM_Nv12ToBgra(benchmark::State& state) {
    const int w = 1280, h = 720;
    const cv::Mat nv12 = Random(h * 3 / 2, w, CV_8UC1);
    std::vector<unsigned char> ours(static_cast<size_t>(w) * h * 4), theirs(ours.size());
    const auto t = bench::timeSideBySide(
        state, [&] { cv::nv12_to_bgra(nv12.data, ours.data(), w, h); },
        [&] { libyuv::NV12ToARGB(nv12.data, w, nv12.data + w * h, w, theirs.data(), 4 * w, w, h); });
    benchmark::DoNotOptimize(ours.data());
    state.counters["ours_per_libyuv"] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations() * w * h);
}
BENCHMARK(BM_Nv12ToBgra)->UseManualTime();
#endif

void BM_WarpAffine(benchmark::State& state) {
    const int cn = static_cast<int>(state.range(0));
    const cv::Mat frame = Random(720, 1280, CV_8UC(cn));
    // A face-sized square at (500, 200), turned by 12 degrees, into 256 x 256.
    const float a = 0.8f * std::cos(0.21f), b = 0.8f * std::sin(0.21f);
    const cv::Mat M = (cv::Mat_<float>(2, 3) << a, -b, -a * 500 + b * 200, b, a, -b * 500 - a * 200);
    cv::Mat ours, theirs;
    const auto t = bench::timeSideBySide(
        state, [&] { cv::zv_warpAffine(frame, ours, M, cv::Size(256, 256)); },
        [&] { cv::warpAffine(frame, theirs, M, cv::Size(256, 256), cv::INTER_NEAREST); });
    state.counters["ours_per_opencv"] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations() * 256 * 256);
}
BENCHMARK(BM_WarpAffine)->ArgName("channels")->Arg(3)->Arg(4)->UseManualTime();

}  // namespace
