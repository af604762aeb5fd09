// The AR scan's bag-of-words hot paths: the Hamming kernel (vector form
// against the portable one), a database query against OpenCV's brute-force
// Hamming matcher over the same templates, and the block codec of the
// compressed chunk container against zlib at level 1.  The ratio counters are
// ours / theirs.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <opencv2/features2d.hpp>

#include <cstdlib>
#include <sstream>
#include <vector>

#include "bench/BenchTiming.h"
#include "inference/core/CpuFeatures.h"
#include "platform/quicklz/QuickLz.h"
#include "vision/modules/ar_scan/src/DBoW3/Database.h"
#include "vision/modules/ar_scan/src/DBoW3/HammingKernel.h"
#include "vision/modules/ar_scan/src/DBoW3/Vocabulary.h"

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

}  // namespace
