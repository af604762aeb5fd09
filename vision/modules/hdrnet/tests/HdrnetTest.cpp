#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include "vision/api/HdrNetApi.h"
#include "vision/api/ModuleRegistry.h"
#include "vision/core/testing/TestNets.h"
#include "vision/modules/hdrnet/src/Hdrnet.h"
#include "vision/modules/hdrnet/src/HdrnetInterface.h"

namespace vorpa {
namespace hdrnet {
namespace {

constexpr int kNetH = 48, kNetW = 64;

// A grid in the module's order (output, cell, bin, coefficient).
using Grid = std::vector<float>;
float& At(Grid& g, int o, int cell, int bin, int coef) { return g[size_t(((o * 256 + cell) * 8 + bin) * 4 + coef)]; }

Grid Scaling(float s) {
    Grid g(kGridSize, 0.0f);
    for (int o = 0; o < 3; ++o)
        for (int cell = 0; cell < 256; ++cell)
            for (int bin = 0; bin < 8; ++bin) At(g, o, cell, bin, o) = s;
    return g;
}

Grid RandomGrid(uint64_t seed) {
    Grid g(kGridSize);
    cv::RNG rng(seed);
    for (float& v : g) v = rng.uniform(-0.3f, 0.3f);
    for (int o = 0; o < 3; ++o)
        for (int cell = 0; cell < 256; ++cell)
            for (int bin = 0; bin < 8; ++bin) At(g, o, cell, bin, o) += 1.0f;
    return g;
}

// The network: the red maximum m of the input (a global max pool) and
// fusion_conv1 = base + m x slope, written in the network's own order
// (cell, coefficient, output, bin).
testing::TestNet GridNet(const Grid& base, const Grid& slope) {
    testing::TestNet net;
    net.config = "1 2\nDataV2 data 1 " + std::to_string(kNetH) + " " + std::to_string(kNetW) +
                 " 3 4 0 0\n"
                 "Pooling pool 4096 4096 4096 4096 0 0 4 0 MAX data pool\n"
                 "InnerProduct fusion_conv1 24576 1 0 4 0 4 0 4 0 pool fusion_conv1\n";
    std::vector<float> w(size_t(kGridSize) * 3, 0.0f), b(kGridSize);
    for (int o = 0; o < 3; ++o)
        for (int cell = 0; cell < 256; ++cell)
            for (int bin = 0; bin < 8; ++bin)
                for (int coef = 0; coef < 4; ++coef) {
                    const size_t from = size_t(((o * 256 + cell) * 8 + bin) * 4 + coef);
                    const size_t n = size_t(((cell * 4 + coef) * 3 + o) * 8 + bin);
                    w[n * 3] = slope[from];
                    b[n] = base[from];
                }
    net.weight.assign(reinterpret_cast<const char*>(w.data()), w.size() * sizeof(float));
    net.weight.append(reinterpret_cast<const char*>(b.data()), b.size() * sizeof(float));
    net.inputs = {"data"};
    net.outputs = {"fusion_conv1"};
    return net;
}

HdrnetModelParam GuideIsRed() {
    HdrnetModelParam p{};
    p.ccm[0] = p.ccm[4] = p.ccm[8] = 1.0f;
    p.slopes[0] = p.slopes[1] = p.slopes[2] = 1.0f;
    p.channel_mix_weight[0] = 1.0f;
    return p;
}

std::string ParamBytes(const HdrnetModelParam& p, size_t bytes = sizeof(HdrnetModelParam)) {
    std::string s(reinterpret_cast<const char*>(&p), sizeof p);
    s.resize(bytes, '\0');
    return s;
}

std::string Package(const testing::TestNet& net, const std::string& param, const std::string& entry = "effect_back_fast",
                    bool withNet = true) {
    std::vector<vpack::ModelSpec> models;
    if (withNet) models.push_back(testing::ModelOf(entry, net));
    vpack::ModelSpec p;
    p.name = entry + "_param";
    p.config = "guide";
    p.weight = param;
    p.keyBytes = 32;
    models.push_back(p);
    return testing::PackNets(models, "hdrnet");
}

cv::Mat Uniform(int h, int w, int type, const cv::Scalar& v) { return cv::Mat(h, w, type, v); }

cv::Mat RandomImage(int h, int w, int type, uint64_t seed) {
    cv::Mat m(h, w, type);
    cv::RNG(seed).fill(m, cv::RNG::UNIFORM, 0, 256);
    return m;
}

struct HdrnetFixture : ::testing::Test {
    void* h = nullptr;
    void SetUp() override { ASSERT_EQ(Hdrnet_CreateHandler(&h), 0); }
    void TearDown() override { EXPECT_EQ(Hdrnet_ReleaseHandle(h), 0); }
    Hdrnet& net() { return *static_cast<Hdrnet*>(h); }
    void Load(const Grid& base, const Grid& slope, const HdrnetModelParam& p = GuideIsRed()) {
        const std::string bytes = Package(GridNet(base, slope), ParamBytes(p));
        ASSERT_FALSE(bytes.empty());
        ASSERT_EQ(Hdrnet_InitModelFromBuf(h, 2, bytes.data(), long(bytes.size())), 0);
    }
    int Run(const cv::Mat& rgba, const float** grid) {
        return Hdrnet_RunGridNet(h, rgba.data, rgba.rows, rgba.cols, int(rgba.step), 1, grid);
    }
};

double MaxDiff(const float* a, const Grid& b) {
    double worst = 0;
    for (int i = 0; i < kGridSize; ++i) worst = std::max(worst, std::fabs(double(a[i]) - b[size_t(i)]));
    return worst;
}

TEST_F(HdrnetFixture, LoadingRefusesBadKindsPackagesAndShortGuideWeights) {
    const testing::TestNet good = GridNet(Scaling(1), Grid(kGridSize, 0.0f));
    const HdrnetModelParam p = GuideIsRed();
    const vision::HdrnetModelParam* param = nullptr;
    EXPECT_EQ(Hdrnet_GetModelParam(h, &param), -10);
    struct Row {
        const char* what;
        int kind;
        std::string bytes;
        int expected;
    } rows[] = {
        {"kind 5", 5, Package(good, ParamBytes(p)), -5},
        {"kind -1", -1, Package(good, ParamBytes(p)), -5},
        {"not a package", 2, std::string(4000, 'x'), -5},
        {"other kind's entries", 3, Package(good, ParamBytes(p)), -5},
        {"444-byte guide weight", 2, Package(good, ParamBytes(p, 444)), -5},
        {"no network entry", 2, Package(good, ParamBytes(p), "effect_back_fast", false), -5},
        {"network that does not build", 2, Package(testing::TestNet{"1 1\nNoSuchLayer x\n", "w", {}, {}, 32}, ParamBytes(p)), -1},
    };
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    for (const Row& r : rows) {
        ASSERT_FALSE(r.bytes.empty()) << r.what;
        EXPECT_EQ(Hdrnet_InitModelFromBuf(h, r.kind, r.bytes.data(), long(r.bytes.size())), r.expected) << r.what;
    }
    ::testing::internal::GetCapturedStdout();
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("VORPA_E_LOG InitModel fails"), std::string::npos);
    EXPECT_NE(err.find("VORPA_E_LOG Model your provide not contain render data"), std::string::npos);
    EXPECT_NE(err.find("VORPA_E_LOG Model your provide not contain config or weight"), std::string::npos);
    EXPECT_NE(err.find("VORPA_E_LOG CreateNet failed in HDRNET module."), std::string::npos);
    const float* grid = nullptr;
    const cv::Mat frame = Uniform(64, 64, CV_8UC4, cv::Scalar::all(9));
    EXPECT_EQ(Run(frame, &grid), -1);  // no network built
    EXPECT_EQ(Hdrnet_InitModelFromBuf(h, 2, nullptr, 10), -17);
    EXPECT_EQ(Hdrnet_InitModelFromBuf(h, 2, "x", 0), -17);
    EXPECT_EQ(Hdrnet_InitModel(h, 2, nullptr), -17);
    EXPECT_EQ(net().InitModelFromBuf(2, nullptr, 5), -3);
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(Hdrnet_InitModel(h, 2, "/no/such/hdrnet.model"), -3);
    ::testing::internal::GetCapturedStderr();
}

TEST_F(HdrnetFixture, ALongerGuideWeightGivesItsFirst112Floats) {
    HdrnetModelParam p = GuideIsRed();
    p.channel_mix_bias = 0.25f;
    std::string bytes = ParamBytes(p, 460);
    const float junk = 99.0f;
    std::memcpy(&bytes[448], &junk, sizeof junk);
    const std::string pkg = Package(GridNet(Scaling(1), Grid(kGridSize, 0.0f)), bytes);
    ASSERT_EQ(Hdrnet_InitModelFromBuf(h, 2, pkg.data(), long(pkg.size())), 0);
    const vision::HdrnetModelParam* got = nullptr;
    ASSERT_EQ(Hdrnet_GetModelParam(h, &got), 0);
    ASSERT_NE(got, nullptr);
    EXPECT_EQ(std::memcmp(got, &p, sizeof p), 0);
    EXPECT_EQ(net().netHeight(), kNetH);
    EXPECT_EQ(net().netWidth(), kNetW);
}

TEST_F(HdrnetFixture, NullHandleAndBadFrames) {
    const float* grid = nullptr;
    const vision::HdrnetModelParam* param = nullptr;
    unsigned char px[4] = {};
    EXPECT_EQ(Hdrnet_SetParam(nullptr, 0, 2.0f), -16);
    EXPECT_EQ(Hdrnet_InitModel(nullptr, 2, "x"), -16);
    EXPECT_EQ(Hdrnet_InitModelFromBuf(nullptr, 2, "x", 1), -16);
    EXPECT_EQ(Hdrnet_GetModelParam(nullptr, &param), -16);
    EXPECT_EQ(Hdrnet_RunGridNet(nullptr, px, 64, 64, 256, 1, &grid), -16);
    EXPECT_EQ(Hdrnet_PredictDiff(nullptr, &grid), -16);
    EXPECT_EQ(Hdrnet_ProcessAllInCPU(nullptr, px, 64, 64, 256, 1), -16);
    EXPECT_EQ(Hdrnet_ReleaseHandle(nullptr), -16);

    Load(Scaling(1), Grid(kGridSize, 0.0f));
    std::vector<unsigned char> big(size_t(10001) * 64 * 4, 0);
    struct Row {
        int height, width, stride, format;
        int expected;
    } rows[] = {
        {39, 64, 256, 1, -111}, {64, 39, 256, 1, -111}, {10001, 64, 256, 1, -111}, {64, 64, 255, 1, -111},
        {64, 64, 191, 0, -111}, {64, 64, 192, 0, 0},    {40, 40, 160, 3, 0},       {64, 64, 256, 9, 0},
    };
    ::testing::internal::CaptureStderr();
    for (const Row& r : rows) {
        EXPECT_EQ(Hdrnet_RunGridNet(h, big.data(), r.height, r.width, r.stride, r.format, &grid), r.expected)
            << r.height << "x" << r.width << " stride " << r.stride;
        EXPECT_EQ(Hdrnet_ProcessAllInCPU(h, big.data(), r.height, r.width, r.stride, r.format), r.expected)
            << r.height << "x" << r.width << " stride " << r.stride;
    }
    ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(Hdrnet_RunGridNet(h, nullptr, 64, 64, 256, 1, &grid), -15);
    EXPECT_EQ(Hdrnet_ProcessAllInCPU(h, nullptr, 64, 64, 256, 1), -15);
}

TEST_F(HdrnetFixture, SetParamRoundsTheInterval) {
    struct Row {
        float value;
        int rc, interval;
    } rows[] = {{0.4f, -1, 1}, {2.6f, 0, 3}, {1.0f, 0, 1}, {-3.0f, -1, 1}, {NAN, -1, 1}, {1e20f, -1, 1}};
    for (const Row& r : rows) {
        EXPECT_EQ(Hdrnet_SetParam(h, 0, r.value), r.rc) << r.value;
        EXPECT_EQ(net().getInterval(), r.rc == 0 ? r.interval : net().getInterval()) << r.value;
    }
    EXPECT_EQ(Hdrnet_SetParam(h, 7, 2.6f), 0);
    EXPECT_EQ(net().getInterval(), 3);
}

TEST_F(HdrnetFixture, IntervalThreeInterpolatesBetweenNetworkGrids) {
    const Grid base = RandomGrid(11), slope = RandomGrid(12);
    Load(base, slope);
    ASSERT_EQ(Hdrnet_SetParam(h, 0, 3.0f), 0);
    auto gridFor = [&](int red) {
        Grid g(kGridSize);
        const float m = float(red) * 0.00392156862745098f;
        for (int i = 0; i < kGridSize; ++i) g[size_t(i)] = base[size_t(i)] + m * slope[size_t(i)];
        return g;
    };
    auto mix = [](const Grid& a, const Grid& b, float t) {
        Grid g(a.size());
        for (size_t i = 0; i < a.size(); ++i) g[i] = a[i] + t * (b[i] - a[i]);
        return g;
    };
    const int reds[] = {40, 0, 0, 120, 0, 0, 250};  // only network frames are seen
    const Grid g0 = gridFor(40), g1 = gridFor(120), g2 = gridFor(250);
    const Grid expected[] = {g0, g0, g0, mix(g0, g1, 1 / 3.0f), mix(g0, g1, 2 / 3.0f), g1, mix(g1, g2, 1 / 3.0f)};
    for (int call = 0; call < 7; ++call) {
        const float* grid = nullptr;
        const cv::Mat frame = Uniform(kNetH * 2, kNetW * 2, CV_8UC4, cv::Scalar(reds[call], 7, 7, 255));
        ASSERT_EQ(Run(frame, &grid), 0) << call;
        EXPECT_EQ(grid != nullptr, call % 3 == 0) << call;
        EXPECT_LT(MaxDiff(net().currentGrid(), expected[call]), 1e-5) << call;
    }
}

TEST_F(HdrnetFixture, AnImageOfTheNetSizeIsNotResized) {
    Load(Grid(kGridSize, 0.0f), Scaling(1));
    // One bright red pixel: the network's red maximum keeps it in full only
    // when the image reaches the network as it is.
    for (int scale : {1, 2}) {
        cv::Mat frame = Uniform(kNetH * scale, kNetW * scale, CV_8UC4, cv::Scalar(0, 0, 0, 255));
        frame.at<cv::Vec4b>(5 * scale + 1, 7 * scale + 1) = cv::Vec4b(255, 0, 0, 255);
        const float* grid = nullptr;
        ASSERT_EQ(Run(frame, &grid), 0);
        ASSERT_NE(grid, nullptr);
        if (scale == 1)
            EXPECT_FLOAT_EQ(grid[0], 1.0f);
        else
            EXPECT_LT(grid[0], 0.5f);
    }
}

// Literal trilinear slicing: eight corners, weights as products.
cv::Mat ReferenceSlice(const cv::Mat& rgbf, const Grid& g, const cv::Mat& guide) {
    const int H = rgbf.rows, W = rgbf.cols;
    cv::Mat out(H, W, CV_8UC3);
    for (int i = 0; i < H; ++i)
        for (int j = 0; j < W; ++j) {
            const double gy = (16.0 * i + 8) / H - 0.5, gx = (16.0 * j + 8) / W - 0.5;
            const double gz = 8.0 * guide.at<float>(i, j) - 0.5;
            double A[3][4] = {};
            for (int y = int(std::floor(gy)); y <= int(std::floor(gy)) + 1; ++y)
                for (int x = int(std::floor(gx)); x <= int(std::floor(gx)) + 1; ++x)
                    for (int z = int(std::floor(gz)); z <= int(std::floor(gz)) + 1; ++z) {
                        const double w = std::max(1 - std::fabs(gy - y), 0.0) * std::max(1 - std::fabs(gx - x), 0.0) *
                                         std::max(1 - std::fabs(gz - z), 0.0);
                        const int cy = std::min(15, std::max(0, y)), cx = std::min(15, std::max(0, x));
                        const int cz = std::min(7, std::max(0, z));
                        for (int o = 0; o < 3; ++o)
                            for (int c = 0; c < 4; ++c)
                                A[o][c] += w * g[size_t(((o * 256 + cy * 16 + cx) * 8 + cz) * 4 + c)];
                    }
            const cv::Vec3f p = rgbf.at<cv::Vec3f>(i, j);
            for (int o = 0; o < 3; ++o) {
                const double v = (A[o][0] * p[0] + A[o][1] * p[1] + A[o][2] * p[2] + A[o][3]) * 255;
                out.at<cv::Vec3b>(i, j)[o] = cv::saturate_cast<uint8_t>(v);
            }
        }
    return out;
}

TEST_F(HdrnetFixture, SlicingMatchesTheTrilinearReference) {
    const Grid g = RandomGrid(21);
    for (const cv::Size size : {cv::Size(37, 23), cv::Size(160, 90), cv::Size(16, 16)}) {
        cv::Mat rgbf;
        RandomImage(size.height, size.width, CV_8UC3, 3).convertTo(rgbf, CV_32FC3, 1 / 255.0);
        cv::Mat guide(size, CV_32FC1);
        cv::RNG(5).fill(guide, cv::RNG::UNIFORM, -0.5, 1.5);  // past both ends: bins clamp
        cv::Mat out;
        net().Silcing(rgbf, g.data(), guide, out);
        const cv::Mat ref = ReferenceSlice(rgbf, g, guide);
        EXPECT_LE(cv::norm(out, ref, cv::NORM_INF), 1.0) << size;
    }
}

TEST_F(HdrnetFixture, CpuPathWithTheIdentityGridReturnsTheFrameInEveryFormat) {
    Load(Scaling(1), Grid(kGridSize, 0.0f));
    for (int format = 0; format <= 3; ++format) {
        const int channels = format == 1 || format == 3 ? 4 : 3;
        cv::Mat frame = RandomImage(90, 120, CV_8UC(channels), 30 + format);
        if (channels == 4) {
            std::vector<cv::Mat> planes;
            cv::split(frame, planes);
            planes[3].setTo(255);
            cv::merge(planes, frame);
        }
        // A padded stride: rows are found by the caller's stride.
        cv::Mat padded(90, 130, CV_8UC(channels), cv::Scalar::all(77));
        cv::Mat view = padded.colRange(0, 120);
        frame.copyTo(view);
        ASSERT_EQ(Hdrnet_ProcessAllInCPU(h, padded.data, 90, 120, int(padded.step), format), 0) << format;
        EXPECT_LE(cv::norm(view, frame, cv::NORM_INF), 1.0) << format;
        EXPECT_EQ(cv::countNonZero(padded.colRange(120, 130).reshape(1) != 77), 0) << format;
    }
}

TEST_F(HdrnetFixture, CpuPathScalesLikeItsGrid) {
    Load(Scaling(0.5f), Grid(kGridSize, 0.0f));
    cv::Mat frame = RandomImage(60, 80, CV_8UC4, 8);
    const cv::Mat before = frame.clone();
    ASSERT_EQ(Hdrnet_ProcessAllInCPU(h, frame.data, 60, 80, int(frame.step), 1), 0);
    for (int i = 0; i < 60 * 80; ++i) {
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(frame.data[4 * i + c], std::nearbyint(before.data[4 * i + c] * 0.5), 1) << i;
        ASSERT_EQ(frame.data[4 * i + 3], 255);  // opaque alpha
    }
}

TEST_F(HdrnetFixture, PredictDiffUsesBinSevenForAGuideOfOneOrMore) {
    const float* diff = nullptr;
    EXPECT_EQ(Hdrnet_PredictDiff(h, &diff), -1);
    HdrnetModelParam p{};
    p.channel_mix_bias = 1.5f;  // every guide value is 1.5
    Grid g = Scaling(1.0f);
    for (int o = 0; o < 3; ++o)
        for (int cell = 0; cell < 256; ++cell) At(g, o, cell, 7, o) = 0.5f;
    Load(g, Grid(kGridSize, 0.0f), p);
    EXPECT_EQ(Hdrnet_PredictDiff(h, &diff), -1);  // the network has not run
    const cv::Mat frame = RandomImage(kNetH, kNetW, CV_8UC4, 9);
    const float* grid = nullptr;
    ASSERT_EQ(Run(frame, &grid), 0);
    ASSERT_EQ(Hdrnet_PredictDiff(h, &diff), 0);
    ASSERT_NE(diff, nullptr);
    cv::Mat rgb, rgbf, small, half, labIn, labOut;
    cv::cvtColor(frame, rgb, cv::COLOR_RGBA2RGB);
    rgb.convertTo(rgbf, CV_32FC3, 0.00392156862745098);
    cv::resize(rgbf, small, cv::Size(16, 16), 0, 0, cv::INTER_LINEAR);
    half = small * 0.5;
    cv::cvtColor(small, labIn, cv::COLOR_RGB2Lab);
    cv::cvtColor(half, labOut, cv::COLOR_RGB2Lab);
    const cv::Scalar m = cv::mean(labOut - labIn);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(diff[k], m[k], 1e-3) << k;
    EXPECT_LT(diff[0], -1.0f);  // darker
}

TEST_F(HdrnetFixture, PredictDiffAveragesSinceTheLastInterval) {
    const Grid base = Scaling(1.0f);
    Grid slope(kGridSize, 0.0f);
    for (int o = 0; o < 3; ++o)
        for (int cell = 0; cell < 256; ++cell)
            for (int bin = 0; bin < 8; ++bin) At(slope, o, cell, bin, 3) = 0.2f;  // brighter with more red
    Load(base, slope);
    ASSERT_EQ(Hdrnet_SetParam(h, 0, 2.0f), 0);
    std::vector<cv::Vec3f> means;
    const float* diff = nullptr;
    for (int red : {50, 50, 200, 200}) {
        const cv::Mat frame = Uniform(kNetH, kNetW, CV_8UC4, cv::Scalar(red, 90, 60, 255));
        const float* grid = nullptr;
        ASSERT_EQ(Run(frame, &grid), 0);
        cv::Vec3f mean;
        ASSERT_EQ(net().PredictDiffImpl([&] {
            cv::Mat f;
            cv::Mat rgb;
            cv::cvtColor(frame, rgb, cv::COLOR_RGBA2RGB);
            rgb.convertTo(f, CV_32FC3, 0.00392156862745098);
            return f;
        }(), mean), 0);
        means.push_back(mean);
        ASSERT_EQ(Hdrnet_PredictDiff(h, &diff), 0);
    }
    for (int k = 0; k < 3; ++k) {
        const float average = (means[0][k] + means[1][k] + means[2][k] + means[3][k]) / 4;
        EXPECT_NEAR(diff[k], average, 1e-3) << k;
    }
    EXPECT_NE(means[0][0], means[3][0]);
}

template <class F>
std::string AssertionText(F&& f) {
    try {
        f();
    } catch (const cv::Exception& e) {
        return e.err;
    }
    return "";
}

TEST_F(HdrnetFixture, WrongImageTypesRaiseTheirAssertion) {
    Load(Scaling(1), Grid(kGridSize, 0.0f));
    const cv::Mat grey(kNetH, kNetW, CV_8UC1, cv::Scalar(3));
    const cv::Mat f3(kNetH, kNetW, CV_32FC3, cv::Scalar::all(0.5));
    const cv::Mat f1(kNetH, kNetW, CV_32FC1, cv::Scalar(0.5));
    const cv::Mat wide(kNetH, kNetW * 2, CV_32FC3, cv::Scalar::all(0.5));
    const cv::Mat strided = wide.colRange(0, kNetW);
    const Grid g = Scaling(1);
    cv::Mat out;
    const float* grid = nullptr;
    EXPECT_EQ(AssertionText([&] { convertImageToRGB(grey, 0, out); }), "src.type() == CV_8UC3 || src.type() == CV_8UC4");
    EXPECT_EQ(AssertionText([&] { net().RunGridNet(grey, 0, &grid); }),
              "image.type() == CV_8UC3 || image.type() == CV_8UC4");
    EXPECT_EQ(AssertionText([&] { net().ProcessAllInCPU(grey, 0, out); }),
              "image.type() == CV_8UC3 || image.type() == CV_8UC4");
    EXPECT_EQ(AssertionText([&] { net().RunGridNetFloat(wide); }),
              "!rgb.empty() && rgb.type() == CV_32FC3 && rgb.rows == _H && rgb.cols == _W");
    EXPECT_EQ(AssertionText([&] { net().GuideMap(strided, out); }), "rgb_float.isContinuous()");
    EXPECT_EQ(AssertionText([&] { net().Silcing(strided, g.data(), f1, out); }),
              "rgb_float.isContinuous() && guide.isContinuous()");
    cv::Vec3f mean;
    EXPECT_EQ(AssertionText([&] { net().PredictDiffImpl(f1, mean); }), "rgb_float.type() == CV_32FC3");
    EXPECT_EQ(AssertionText([&] { net().Silcing(f3, g.data(), f1, out); }), "");
}

TEST(HdrnetTableTest, TheModuleTableReachesTheHandle) {
    RegisterHdrnetModule();
    void* handle = nullptr;
    ASSERT_EQ(vision::callModule(&vision::HdrNetApi::Hdrnet_CreateHandler, vision::kVisionNoModule, &handle), 0);
    const vision::HdrnetModelParam* p = nullptr;
    EXPECT_EQ(vision::callModule(&vision::HdrNetApi::Hdrnet_GetModelParam, vision::kVisionNoModule, handle, &p), -10);
    EXPECT_EQ(vision::callModule(&vision::HdrNetApi::Hdrnet_SetParam, vision::kVisionNoModule, handle, 0, 2.6f), 0);
    EXPECT_EQ(static_cast<Hdrnet*>(handle)->getInterval(), 3);
    EXPECT_EQ(vision::callModule(&vision::HdrNetApi::Hdrnet_ReleaseHandle, vision::kVisionNoModule, handle), 0);
    vision::ModuleRegistry<vision::HdrNetApi>::set(nullptr);
}

}  // namespace
}  // namespace hdrnet
}  // namespace vorpa
