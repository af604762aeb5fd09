// The AR scan's bag-of-words hot paths: the Hamming kernel (vector form
// against the portable one), a database query against OpenCV's brute-force
// Hamming matcher over the same templates, and the block codec of the
// compressed chunk container against zlib at level 1; and its frame steps: a
// searching step of a 720 by 1280 frame against ORB on the same window, and
// a tracking step against OpenCV's forward-backward flow of the same 100
// points.  The ratio counters are ours / theirs.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <opencv2/features2d.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/video/tracking.hpp>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "bench/BenchTiming.h"
#include "inference/core/CpuFeatures.h"
#include "platform/quicklz/QuickLz.h"
#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"
#include "vision/modules/ar_scan/src/core/ARScanTypes.h"
#include "vision/modules/ar_scan/src/core/ImageHandler.h"
#include "vision/modules/ar_scan/src/core/ObjectTracker.h"
#include "vision/modules/ar_scan/testing/ArScanScenes.h"

namespace {

cv::Mat RandomDescriptors(int rows, uint64_t seed) {
    cv::Mat m(rows, 32, CV_8U);
    cv::RNG rng(seed);
    rng.fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

void BM_HammingKernel(benchmark::State& state) {
    if (!brevalto::CpuHasAvx2Fma()) {
        state.SkipWithError("no AVX2 on this processor");
        return;
    }
    const cv::Mat a = RandomDescriptors(10000, 1), b = RandomDescriptors(10000, 2);
    uint64_t sinkA = 0, sinkB = 0;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            for (int r = 0; r < a.rows; ++r) sinkA += vorpa::DBoW3::kernels::HammingWordsAvx2(a.ptr(r), b.ptr(r), 4);
        },
        [&] {
            for (int r = 0; r < a.rows; ++r)
                sinkB += vorpa::DBoW3::kernels::HammingWordsPortable(a.ptr(r), b.ptr(r), 4);
        });
    benchmark::DoNotOptimize(sinkA);
    benchmark::DoNotOptimize(sinkB);
    state.counters["ratio"] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations() * a.rows);
}
BENCHMARK(BM_HammingKernel)->UseManualTime();

// Four templates of 400 ORB-sized descriptors, a query frame of 400.
void BM_QueryMatch(benchmark::State& state) {
    std::vector<cv::Mat> templates;
    for (int i = 0; i < 4; ++i) templates.push_back(RandomDescriptors(400, 10 + uint64_t(i)));
    std::srand(1);
    vorpa::DBoW3::Vocabulary voc(10, 4, 0, 0);
    voc.create(templates);
    vorpa::DBoW3::Database db(voc, false, 0);
    for (const cv::Mat& t : templates) db.add(t);
    cv::Mat query = templates[1].clone();
    cv::RNG rng(5);
    for (int r = 0; r < query.rows; ++r) query.at<uint8_t>(r, rng.uniform(0, 32)) ^= 0x11;
    cv::Mat all;
    cv::vconcat(templates, all);
    cv::BFMatcher matcher(cv::NORM_HAMMING);
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            std::vector<std::vector<vorpa::DBoW3::query_result_instance>> results;
            db.query_match(query, results);
            benchmark::DoNotOptimize(results.data());
        },
        [&] {
            std::vector<cv::DMatch> matches;
            matcher.match(query, all, matches);
            benchmark::DoNotOptimize(matches.data());
        });
    state.counters["ratio"] = t.ours / t.theirs;
    state.SetItemsProcessed(state.iterations() * query.rows);
}
BENCHMARK(BM_QueryMatch)->UseManualTime();

// A vocabulary stream's payload, compressed and decompressed chunk by chunk.
void BM_BlockCodec(benchmark::State& state) {
    std::srand(2);
    vorpa::DBoW3::Vocabulary voc(10, 3, 0, 0);
    voc.create(std::vector<cv::Mat>{RandomDescriptors(2000, 3)});
    std::ostringstream out;
    voc.toStream(out, false);
    const std::string payload = out.str().substr(13, 10000);
    std::vector<uint8_t> block(10400), back(10000);
    std::vector<Bytef> zblock(compressBound(uLong(payload.size())));
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            const size_t n = platform::quicklz::compress(payload.data(), payload.size(), block.data(), block.size());
            benchmark::DoNotOptimize(
                platform::quicklz::decompress(block.data(), n, back.data(), back.size(), nullptr));
        },
        [&] {
            uLongf n = uLongf(zblock.size());
            compress2(zblock.data(), &n, reinterpret_cast<const Bytef*>(payload.data()), uLong(payload.size()), 1);
            uLongf m = uLongf(back.size());
            benchmark::DoNotOptimize(uncompress(back.data(), &m, zblock.data(), n));
        });
    state.counters["ratio"] = t.ours / t.theirs;
    state.SetBytesProcessed(state.iterations() * int64_t(payload.size()));
}
BENCHMARK(BM_BlockCodec)->UseManualTime();

namespace scenes = vorpa::arscan_testing;

// A 720 by 1280 grey frame of the synthetic target (the 480 by 640 scene
// scaled up), shifted by dx.
cv::Mat ScanFrame(int frame) {
    static const cv::Mat picture = scenes::TargetPicture(7);
    static const cv::Mat background = scenes::Background(11, 480, 640);
    cv::Mat small = scenes::RenderFrame(picture, background, scenes::PanPose(frame)), big;
    cv::resize(small, big, cv::Size(720, 1280), 0, 0, cv::INTER_LINEAR);
    return big;
}

// One searching step (reset first, so the whole image is the window) against
// ORB detect and compute of that window.
void BM_SearchingStep(benchmark::State& state) {
    const cv::Mat picture = scenes::TargetPicture(7);
    const std::string model = scenes::ModelBufferOf({picture}, {"poster"});
    const std::string voc = scenes::VocabularyOf({picture});
    void* h = ARS_InitARScanFromBuffer(model.data(), unsigned(model.size()), voc.data(), unsigned(voc.size()));
    if (!h) {
        state.SkipWithError("no scanner");
        return;
    }
    const cv::Mat frame = ScanFrame(0);
    vorpa::grid::ImageHandler images;
    images.IngestImage(frame.data, frame.cols, frame.rows, int(frame.step), ARSCAN_PIX_FMT_GRAY8, ARSCAN_ORIENT_0, 0,
                       0, frame.cols, frame.rows);
    const cv::Mat window = images.GetAlgorithmInputMat();
    cv::Ptr<cv::ORB> orb = cv::ORB::create(400, 1.5f, 3, 31, 0, 2, cv::ORB::HARRIS_SCORE, 31, 20);
    int status = 0;
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            ARS_ResetARScan(h);
            status += ARS_RunARScan(h, frame.data, frame.cols, frame.rows, int(frame.step), ARSCAN_PIX_FMT_GRAY8,
                                    ARSCAN_ORIENT_0, 0, 0, frame.cols, frame.rows, false)
                          .status;
        },
        [&] {
            std::vector<cv::KeyPoint> keypoints;
            cv::Mat descriptors;
            orb->detect(window, keypoints);
            orb->compute(window, keypoints, descriptors);
            benchmark::DoNotOptimize(descriptors.data);
        });
    benchmark::DoNotOptimize(status);
    state.counters["ratio"] = t.ours / t.theirs;
    ARS_DestroyARScan(h);
}
BENCHMARK(BM_SearchingStep)->UseManualTime();

// One tracking step between two algorithm images against forward and
// backward pyramidal flow of the tracker's 100 points.
void BM_TrackingStep(benchmark::State& state) {
    vorpa::grid::ImageHandler images;
    cv::Mat a, b;
    for (int k = 0; k < 2; ++k) {
        const cv::Mat frame = ScanFrame(k * 3);
        images.IngestImage(frame.data, frame.cols, frame.rows, int(frame.step), ARSCAN_PIX_FMT_GRAY8,
                           ARSCAN_ORIENT_0, 0, 0, frame.cols, frame.rows);
        (k == 0 ? a : b) = images.GetAlgorithmInputMat();
    }
    vorpa::grid::ObjectTracker tracker;
    tracker.StartTracking(a, {{50, 50}, {50, 400}, {300, 400}, {300, 50}});
    const std::vector<cv::Point2f> points = tracker.TrackedPoints();
    bool flip = false;
    int followed = 0;
    const cv::TermCriteria criteria(cv::TermCriteria::COUNT | cv::TermCriteria::EPS, 30, 0.01);
    const bench::SideBySide t = bench::timeSideBySide(
        state,
        [&] {
            followed += tracker.OnTracking(flip ? a : b) ? 1 : 0;
            flip = !flip;
        },
        [&] {
            std::vector<cv::Point2f> next, back;
            std::vector<uchar> s1, s2;
            std::vector<float> err;
            cv::calcOpticalFlowPyrLK(a, b, points, next, s1, err, cv::Size(21, 21), 3, criteria,
                                     cv::OPTFLOW_LK_GET_MIN_EIGENVALS, 0.001);
            cv::calcOpticalFlowPyrLK(b, a, next, back, s2, err, cv::Size(21, 21), 3, criteria,
                                     cv::OPTFLOW_LK_GET_MIN_EIGENVALS, 0.001);
            benchmark::DoNotOptimize(back.data());
        });
    benchmark::DoNotOptimize(followed);
    state.counters["points"] = double(points.size());
    state.counters["ratio"] = t.ours / t.theirs;
}
BENCHMARK(BM_TrackingStep)->UseManualTime();

}  // namespace
