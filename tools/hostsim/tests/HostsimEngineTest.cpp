// End to end with the real engine: hostsim plays the host around the "Effect"
// filter bound to libcalvorine's C interface, so every frame travels host ->
// adapter -> C interface -> effect manager -> render manager -> colour filter
// -> GL -> back.  The result is checked against a CPU reference of the
// colour filter's lookup table applied on the adapter's own conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "effect/Features/GlobalFilter/tests/ColourFilterReference.h"
#include "effect/api/vqe_pixel_convert_api.h"
#include "extension/CalvorineEngine.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/PropertyScript.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;

namespace {

using hostsim_test::kFixture;
using hostsim_test::property;
using hostsim_test::readAll;

const std::string kFilters = std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources";
// The warm package's own intensity (its config.json); nothing overrides it here.
constexpr float kWarmIntensity = 0.9f;

// What the filter must hand back for one input frame: the adapter's I420 ->
// RGBA, the lookup table on the CPU, the adapter's RGBA -> I420.
std::vector<uint8_t> expectedWarm(const I420Frame& in, const calv_test::FloatImage& table) {
    const int w = in.width, h = in.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    EXPECT_EQ(cvt_yuv2rgba(in.data.data(), rgba.data(), VQE_AI_PIXEL_FORMAT_I420, w, h, w, h, 0, false), 0);
    calv_test::ColourFilterParams params;
    params.leftKind = params.rightKind = 1;
    params.leftIntensity = params.rightIntensity = kWarmIntensity;
    const auto filtered =
        calv_test::renderReference(params, calv_test::FloatImage::fromRgba8(rgba.data(), w, h), table, table);
    std::vector<uint8_t> yuv(in.data.size());
    EXPECT_EQ(cvt_rgba2yuv(filtered.data(), yuv.data(), VQE_AI_PIXEL_FORMAT_I420, w, h), 0);
    return yuv;
}

// The adapter's two conversions alone: I420 -> RGBA -> I420.
std::vector<uint8_t> roundTrip(const I420Frame& in) {
    const int w = in.width, h = in.height;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4), yuv(in.data.size());
    EXPECT_EQ(cvt_yuv2rgba(in.data.data(), rgba.data(), VQE_AI_PIXEL_FORMAT_I420, w, h, w, h, 0, false), 0);
    EXPECT_EQ(cvt_rgba2yuv(rgba.data(), yuv.data(), VQE_AI_PIXEL_FORMAT_I420, w, h), 0);
    return yuv;
}

struct Difference {
    int most = 0;
    double mean = 0;  // mean signed difference a - b over the plane
};

Difference compare(const uint8_t* a, const uint8_t* b, size_t n) {
    Difference d;
    long long sum = 0;
    for (size_t i = 0; i < n; ++i) {
        const int diff = int{a[i]} - int{b[i]};
        d.most = std::max(d.most, std::abs(diff));
        sum += diff;
    }
    d.mean = n ? static_cast<double>(sum) / static_cast<double>(n) : 0;
    return d;
}

class GlHostsimEngine : public hostsim_test::GlHostRunTest {
protected:
    void SetUp() override {
        GlHostRunTest::SetUp();
        if (IsSkipped()) return;
        tavro::rtc::extension::installEngineApi(&tavro::rtc::extension::calvorineEngine());
    }
    void TearDown() override {
        tavro::rtc::extension::installEngineApi(nullptr);
        GlHostRunTest::TearDown();
    }

    // Runs hostsim over the fixture with the given colour filter package;
    // answers the frames it wrote.
    std::vector<I420Frame> runWithFilter(const std::string& name) {
        Options o = hostsim_test::quietRun("engine_" + name);
        o.properties.push_back(property(R"(vqe_effect_ai_init={"strModelDir": ")" + o.outDir +
                                        R"(/models", "deviceName": "hostsim"})"));
        o.properties.push_back(
            property(R"(vqe_effect_ai_set_color_filter_v2={"strPath": ")" + kFilters + "/" + name + R"("})"));
        EXPECT_EQ(runHost(o), kExitOk);
        return readAll(o.outDir + "/output.y4m");
    }
};

TEST_F(GlHostsimEngine, WarmFilterShiftsEveryFrameAsItsTableSays) {
    const auto in = readAll(kFixture);
    const auto out = runWithFilter("warm");
    ASSERT_EQ(in.size(), 3u);
    ASSERT_EQ(out.size(), in.size());
    const auto table = calv_test::FloatImage::load(kFilters + "/warm/warm/warm.png");
    ASSERT_EQ(table.width, 512);

    const size_t luma = 64 * 48, chroma = luma / 4;
    for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const auto expected = expectedWarm(in[i], table);
        ASSERT_EQ(out[i].data.size(), expected.size());
        // The GL lookup and the reference differ by rounding and the table's
        // interpolation; each conversion adds up to one more step.
        EXPECT_LE(compare(out[i].data.data(), expected.data(), expected.size()).most, 4);

        // And the shift is real: warmer means more red (V up) and less blue
        // (U down) than the input, by what the reference says.
        const Difference u = compare(out[i].data.data() + luma, in[i].data.data() + luma, chroma);
        const Difference v = compare(out[i].data.data() + luma + chroma, in[i].data.data() + luma + chroma, chroma);
        const Difference uRef = compare(expected.data() + luma, in[i].data.data() + luma, chroma);
        const Difference vRef = compare(expected.data() + luma + chroma, in[i].data.data() + luma + chroma, chroma);
        EXPECT_GT(vRef.mean, 2.0) << "the warm table moves colours towards red";
        EXPECT_LT(uRef.mean, -2.0) << "the warm table moves colours away from blue";
        EXPECT_NEAR(v.mean, vRef.mean, 1.0);
        EXPECT_NEAR(u.mean, uRef.mean, 1.0);
    }
}

TEST_F(GlHostsimEngine, IdentityFilterRoundTripStaysWithinThree) {
    const auto in = readAll(kFixture);
    const auto out = runWithFilter("identity");
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        const size_t n = in[i].data.size();
        ASSERT_EQ(out[i].data.size(), n);
        // The fixture holds some YUV values outside the RGB cube (Y 16 with
        // strong chroma); no RGBA path can bring those back, so the input is
        // the reference wherever the CPU conversions alone keep it (±1), and
        // the conversions' own round trip everywhere else.
        const auto cpu = roundTrip(in[i]);
        size_t inGamut = 0;
        int worstInGamut = 0;
        for (size_t b = 0; b < n; ++b) {
            if (std::abs(int{cpu[b]} - int{in[i].data[b]}) > 1) continue;
            ++inGamut;
            worstInGamut = std::max(worstInGamut, std::abs(int{out[i].data[b]} - int{in[i].data[b]}));
        }
        EXPECT_GT(inGamut, n / 2);
        EXPECT_LE(worstInGamut, 3);
        EXPECT_LE(compare(out[i].data.data(), cpu.data(), n).most, 3);
    }
}

TEST_F(GlHostsimEngine, ComposerNodeSetThroughTheAdapterRendersItsPackage) {
    // A composer node package whose one feature is the warm colour filter.
    const std::string node = hostsim_test::outDir("engine_composer_node");
    std::filesystem::copy(kFilters + "/warm", node + "/warm", std::filesystem::copy_options::recursive);
    std::ofstream(node + "/config.json") << R"({"version": "9.6.0", "name": "warm_node",
 "effect": {"Link": [{"type": "Filter", "path": "warm", "zorder": 30}]}})";

    Options o = hostsim_test::quietRun("engine_composer");
    o.properties.push_back(property(R"(vqe_effect_ai_init={"strModelDir": ")" + o.outDir +
                                    R"(/models", "deviceName": "hostsim"})"));
    o.properties.push_back(property(R"(vqe_effect_ai_composer_set_nodes=[")" + node + R"("])"));
    ASSERT_EQ(runHost(o), kExitOk);
    const auto in = readAll(kFixture);
    const auto out = readAll(o.outDir + "/output.y4m");
    ASSERT_EQ(out.size(), in.size());
    // The node loads during the first frames; the last one shows it.
    const auto table = calv_test::FloatImage::load(kFilters + "/warm/warm/warm.png");
    const auto expected = expectedWarm(in.back(), table);
    ASSERT_EQ(out.back().data.size(), expected.size());
    EXPECT_LE(compare(out.back().data.data(), expected.data(), expected.size()).most, 4);
    // The node really drew: without it the frame is only the conversions' round trip.
    EXPECT_GT(compare(out.back().data.data(), roundTrip(in.back()).data(), expected.size()).most, 8);
}

}  // namespace
