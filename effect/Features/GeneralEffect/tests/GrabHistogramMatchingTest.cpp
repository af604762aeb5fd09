// Histogram matching against the plain nearest-level search: references with
// plateaus, steps and non-monotone script values, frames of any shape.

#include <gtest/gtest.h>

#include <array>
#include <random>

#include "effect/Features/GeneralEffect/GrabHistogramFilter.h"

using VQE::GrabHistogramFilter;

namespace {

std::array<float, 256> randomCdf(std::mt19937& rng, int zeros) {
    std::array<float, 256> bins{};
    std::uniform_real_distribution<float> u(0.f, 1.f);
    float total = 0.f;
    for (float& b : bins) {
        b = (static_cast<int>(rng() % 100) < zeros) ? 0.f : u(rng);
        total += b;
    }
    float sum = 0.f;
    for (float& b : bins) {
        sum += total > 0.f ? b / total : 0.f;
        b = sum;
    }
    return bins;
}

TEST(GrabHistogramMatching, FastSearchMatchesThePlainSearch) {
    std::mt19937 rng(7);
    for (int round = 0; round < 200; ++round) {
        GrabHistogramFilter filter;
        const int refZeros = round % 4 == 0 ? 0 : static_cast<int>(rng() % 95);
        const bool nonMonotone = round % 5 == 1;
        std::array<float, 256> ref = randomCdf(rng, refZeros);
        for (int i = 0; i < 256; ++i) {
            float bin = i == 0 ? ref[0] : ref[static_cast<size_t>(i)] - ref[static_cast<size_t>(i - 1)];
            if (nonMonotone && i % 17 == 3) bin = -0.01f;
            filter.setRefHistogram(bin, i);
        }
        filter.setHistogram(randomCdf(rng, static_cast<int>(rng() % 95)));
        filter.histogramMatching();
        const auto fast = filter.mapping();
        filter.histogramMatchingReference();
        ASSERT_EQ(fast, filter.mapping()) << "round " << round;
    }
}

TEST(GrabHistogramMatching, UniformReferenceOfAFlatFrame) {
    GrabHistogramFilter filter;
    std::array<float, 256> cdf{};
    for (int i = 100; i < 256; ++i) cdf[static_cast<size_t>(i)] = 1.f;
    filter.setHistogram(cdf);
    filter.histogramMatching();
    for (int i = 0; i < 256; ++i) EXPECT_EQ(filter.mapping()[static_cast<size_t>(i)], i >= 100 ? 255 : 0) << i;
}

}  // namespace
