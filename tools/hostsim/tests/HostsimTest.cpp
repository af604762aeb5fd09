#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include <stb_image.h>
#include <stb_image_write.h>

#include "extension/tests/FakeEngine.h"
#include "platform/host_sdk/HostSdk.h"
#include "platform/host_sdk/PixelConvert.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/LogEcho.h"
#include "tools/hostsim/PropertyScript.h"
#include "tools/hostsim/tests/HostsimTestSupport.h"

using namespace hostsim;
namespace fs = std::filesystem;

namespace {

using GlHostsimCli = hostsim_test::GlHostRunTest;
using hostsim_test::kFixture;
using hostsim_test::outDir;
using hostsim_test::quietRun;
using hostsim_test::readAll;

const std::string kProps = std::string(CALV_SOURCE_DIR) + "/tools/hostsim/tests/data/effect.props";

void writeFile(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// ---- frame I/O ----------------------------------------------------------------

TEST(HostsimFrameIO, TheFixtureReadsAsThreeFramesAndSurvivesAWriteReadRoundTrip) {
    auto frames = readAll(kFixture);
    ASSERT_EQ(frames.size(), 3u);
    EXPECT_EQ(frames[0].width, 64);
    EXPECT_EQ(frames[0].height, 48);
    std::string error;
    auto source = openY4m(kFixture, error);
    EXPECT_EQ(source->frameCount(), 3);

    const std::string path = outDir("roundtrip") + "/copy.y4m";
    Y4mWriter writer;
    ASSERT_TRUE(writer.open(path, 64, 48, error)) << error;
    for (const auto& f : frames) ASSERT_TRUE(writer.write(f, error)) << error;
    I420Frame other;
    other.width = 32;
    other.height = 48;
    other.data.resize(tavro::media::i420Size(32, 48));
    EXPECT_FALSE(writer.write(other, error)) << "one size per file";
    ASSERT_TRUE(writer.close(error));
    auto back = readAll(path);
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < 3; ++i) EXPECT_EQ(back[i].data, frames[i].data);
}

TEST(HostsimFrameIO, MalformedY4mIsAnErrorNotAGuess) {
    const std::string dir = outDir("malformed");
    const std::string frame = "FRAME\n" + std::string(tavro::media::i420Size(4, 2), 'x');
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
    } cases[] = {
        {"not_y4m", "RIFF....", false},
        {"no_size", "YUV4MPEG2 F30:1\n", false},
        {"zero_width", "YUV4MPEG2 W0 H2\n", false},
        {"huge_width", "YUV4MPEG2 W99999999 H2\n", false},
        {"width_with_junk", "YUV4MPEG2 W4x H2\n", false},
        {"chroma_444", "YUV4MPEG2 W4 H2 C444\n", false},
        {"ten_bit", "YUV4MPEG2 W4 H2 C420p10\n", false},
        // A file that cannot hold even one frame is refused before anything is read.
        {"truncated_frame", "YUV4MPEG2 W4 H2\n" + frame.substr(0, frame.size() - 3), false},
        {"huge_header_tiny_file", "YUV4MPEG2 W16384 H16384\nFRAME\n" + std::string(20, 'x'), false},
        {"second_frame_truncated", "YUV4MPEG2 W4 H2\n" + frame + frame.substr(0, frame.size() - 3), true},
        {"bad_frame_marker", "YUV4MPEG2 W4 H2\nFRAMX\n" + std::string(12, 'x'), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir + "/" + c.name + ".y4m";
        writeFile(path, c.bytes);
        std::string error;
        auto source = openY4m(path, error);
        ASSERT_EQ(source != nullptr, c.opens) << error;
        if (!source) {
            EXPECT_FALSE(error.empty());
            continue;
        }
        I420Frame f;
        if (std::string(c.name) == "second_frame_truncated") EXPECT_TRUE(source->next(f));
        EXPECT_FALSE(source->next(f));
        EXPECT_FALSE(source->error().empty());
    }
}

TEST(HostsimFrameIO, APictureHeaderBeyondTheDecodeBudgetIsRefusedBeforeDecoding) {
    const std::string dir = outDir("huge_picture");
    // A PNG signature and a header announcing 16384 x 16384 RGBA, and no pixels.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                 0,    0,   0x40, 0, 0, 0, 0x40, 0, 8, 6, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 'I', 'E', 'N', 'D'};
    writeFile(dir + "/huge.png", std::string(reinterpret_cast<const char*>(png), sizeof(png)));
    int w = 0, h = 0, n = 0;
    ASSERT_TRUE(stbi_info((dir + "/huge.png").c_str(), &w, &h, &n));
    ASSERT_EQ(w, 16384);
    std::string error;
    EXPECT_FALSE(openPicture(dir + "/huge.png", error));
    EXPECT_NE(error.find("out of range"), std::string::npos) << error;
}

TEST(HostsimFrameIO, RawI420NeedsWholeFramesOfTheGivenSize) {
    const std::string dir = outDir("raw");
    const size_t bytes = tavro::media::i420Size(8, 4);
    writeFile(dir + "/two.yuv", std::string(bytes * 2, 'a'));
    writeFile(dir + "/partial.yuv", std::string(bytes * 2 - 1, 'a'));
    std::string error;
    auto source = openRawI420(dir + "/two.yuv", 8, 4, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->frameCount(), 2);
    I420Frame f;
    EXPECT_TRUE(source->next(f));
    EXPECT_TRUE(source->next(f));
    EXPECT_FALSE(source->next(f));
    EXPECT_EQ(source->error(), "");
    EXPECT_FALSE(openRawI420(dir + "/partial.yuv", 8, 4, error));
    EXPECT_FALSE(openRawI420(dir + "/two.yuv", 0, 4, error));
}

TEST(HostsimFrameIO, PicturesOfOddSizeBecomeOneFrameAndTheSheetHoldsBothSides) {
    const std::string dir = outDir("picture");
    const int w = 7, h = 5;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < rgba.size(); i += 4) {
        rgba[i] = 200;
        rgba[i + 1] = 40;
        rgba[i + 2] = 100;
        rgba[i + 3] = 255;
    }
    ASSERT_TRUE(stbi_write_png((dir + "/in.png").c_str(), w, h, 4, rgba.data(), w * 4));
    std::string error;
    auto source = openPicture(dir + "/in.png", error);
    ASSERT_TRUE(source) << error;
    I420Frame f;
    ASSERT_TRUE(source->next(f));
    EXPECT_EQ(f.width, w);
    EXPECT_EQ(f.height, h);
    EXPECT_FALSE(source->next(f)) << "one picture, one frame";
    EXPECT_FALSE(openPicture(dir + "/missing.png", error));
    auto repeated = openPicture(dir + "/in.png", error, 3);
    ASSERT_TRUE(repeated) << error;
    int count = 0;
    while (repeated->next(f)) ++count;
    EXPECT_EQ(count, 3) << "a picture repeated";

    ASSERT_TRUE(writeBeforeAfterSheet(dir + "/sheet.png", f, f, error)) << error;
    int sw = 0, sh = 0, n = 0;
    unsigned char* sheet = stbi_load((dir + "/sheet.png").c_str(), &sw, &sh, &n, 4);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sw, w * 2 + 8);
    EXPECT_EQ(sh, h);
    // The right-hand copy carries the picture's colour back (within conversion error).
    const unsigned char* p = sheet + (static_cast<size_t>(2) * sw + w + 8 + 3) * 4;
    EXPECT_NEAR(p[0], 200, 4);
    EXPECT_NEAR(p[1], 40, 4);
    EXPECT_NEAR(p[2], 100, 4);
    stbi_image_free(sheet);
}

TEST(HostsimFrameIO, MotionFlagFormsAndLimits) {
    struct Case {
        const char* text;
        bool ok;
        float dx, dy, from, to;
    } const cases[] = {{"2,0", true, 2, 0, 1, 1},          {"-1.5,4,0.8,1.25", true, -1.5f, 4, 0.8f, 1.25f},
                       {"1", false, 0, 0, 0, 0},           {"1,2,3", false, 0, 0, 0, 0},
                       {"a,b", false, 0, 0, 0, 0},         {"1,2,0,1", false, 0, 0, 0, 0},
                       {"1,2,1,20", false, 0, 0, 0, 0},    {"nan,0", false, 0, 0, 0, 0},
                       {"1,2,1,1x", false, 0, 0, 0, 0},    {"99999,0", false, 0, 0, 0, 0}};
    for (const Case& c : cases) {
        PictureMotion m;
        m.dx = 7;
        EXPECT_EQ(parsePictureMotion(c.text, m), c.ok) << c.text;
        if (!c.ok) {
            EXPECT_EQ(m.dx, 7) << c.text << ": left untouched";
            continue;
        }
        EXPECT_FLOAT_EQ(m.dx, c.dx);
        EXPECT_FLOAT_EQ(m.dy, c.dy);
        EXPECT_FLOAT_EQ(m.zoomFrom, c.from);
        EXPECT_FLOAT_EQ(m.zoomTo, c.to);
    }
}

// Frame i of a moving picture is the picture centred and moved by i times
// the step; a contact sheet holds its frames at half size.
TEST(HostsimFrameIO, AMovingPictureMovesByItsStepEachFrame) {
    const std::string dir = outDir("moving");
    const int w = 16, h = 16;
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4, 255);
    for (int y = 4; y < 8; ++y)
        for (int x = 4; x < 8; ++x) {
            uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
            p[0] = 20, p[1] = 20, p[2] = 20;
        }
    ASSERT_TRUE(stbi_write_png((dir + "/in.png").c_str(), w, h, 4, rgba.data(), w * 4));
    std::string error;
    PictureMotion motion;
    motion.dx = 2;
    motion.dy = 4;
    EXPECT_FALSE(openMovingPicture(dir + "/in.png", 3, 31, 32, motion, error)) << "odd sizes have no I420 form";
    EXPECT_FALSE(openMovingPicture(dir + "/missing.png", 3, 32, 32, motion, error));
    auto source = openMovingPicture(dir + "/in.png", 3, 32, 32, motion, error);
    ASSERT_TRUE(source) << error;
    EXPECT_EQ(source->frameCount(), 3);
    std::vector<I420Frame> frames(3);
    for (I420Frame& f : frames) ASSERT_TRUE(source->next(f));
    EXPECT_FALSE(source->next(frames[0]));
    // The dark square's top-left: picture (4, 4) at frame (12, 12) + i * (2, 4).
    for (int i = 0; i < 3; ++i) {
        const I420Frame& f = frames[static_cast<size_t>(i)];
        ASSERT_EQ(f.width, 32);
        auto luma = [&](int x, int y) { return static_cast<int>(f.data[static_cast<size_t>(y) * 32 + x]); };
        EXPECT_LT(luma(12 + 2 * i + 1, 12 + 4 * i + 1), 60) << "frame " << i;
        EXPECT_GT(luma(12 + 2 * i - 2, 12 + 4 * i + 1), 200) << "frame " << i;
        EXPECT_LT(luma(1, 1), 20) << "outside the picture is black";
    }
    ASSERT_TRUE(writeContactSheet(dir + "/contact.png", frames, 2, error)) << error;
    int sw = 0, sh = 0, n = 0;
    unsigned char* sheet = stbi_load((dir + "/contact.png").c_str(), &sw, &sh, &n, 4);
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sw, 2 * 16 + 4);
    EXPECT_EQ(sh, 2 * 16 + 4);
    stbi_image_free(sheet);
    EXPECT_FALSE(writeContactSheet(dir + "/none.png", {}, 2, error));
}

// ---- property scripts -----------------------------------------------------------

TEST(HostsimPropertyScript, ReadsKeysValuesAndExpectedAnswers) {
    std::vector<PropertyCommand> commands;
    std::string error;
    ASSERT_TRUE(loadPropertyScript(kProps, commands, error)) << error;
    ASSERT_EQ(commands.size(), 4u);
    EXPECT_EQ(commands[0].key, "vqe_effect_ai_init");
    EXPECT_EQ(commands[0].value, R"({"strModelDir":"/models","deviceName":"hostsim"})");
    EXPECT_EQ(commands[3].value, R"({"fIntensity":1})");
    EXPECT_EQ(commands[3].expect, -2);
    EXPECT_NE(commands[3].origin.find("effect.props:5"), std::string::npos);

    const std::string dir = outDir("props");
    for (const char* bad : {"{\"value\": {}}", "[1]", "{\"key\": \"k\"}", "{\"key\": \"k\", \"value\": 1, \"expect\": \"x\"}"}) {
        SCOPED_TRACE(bad);
        writeFile(dir + "/bad.props", std::string("# comment\n\n") + bad + "\n");
        commands.clear();
        EXPECT_FALSE(loadPropertyScript(dir + "/bad.props", commands, error));
        EXPECT_NE(error.find("bad.props:3"), std::string::npos) << error;
    }
    PropertyCommand flag;
    ASSERT_TRUE(parsePropertyFlag(R"(vqe_effect_ai_set_effect={"strPath":"/p"})", flag, error));
    EXPECT_EQ(flag.key, "vqe_effect_ai_set_effect");
    EXPECT_EQ(flag.value, R"({"strPath":"/p"})");
    EXPECT_FALSE(parsePropertyFlag("=x", flag, error));
}

TEST(HostsimPropertyScript, DeeplyNestedLinesAreRefusedWithoutParsing) {
    const std::string dir = outDir("props_nested");
    std::string deep = "{\"key\": \"k\", \"value\": " + std::string(100000, '[') + "}";
    std::string fine = "{\"key\": \"k\", \"value\": " + std::string(20, '[') + std::string(20, ']') + "}";
    std::vector<PropertyCommand> commands;
    std::string error;
    writeFile(dir + "/deep.props", fine + "\n" + deep + "\n");
    EXPECT_FALSE(loadPropertyScript(dir + "/deep.props", commands, error));
    EXPECT_NE(error.find("deep.props:2: nested deeper"), std::string::npos) << error;
    commands.clear();
    writeFile(dir + "/fine.props", fine + "\n");
    ASSERT_TRUE(loadPropertyScript(dir + "/fine.props", commands, error)) << error;
    EXPECT_EQ(commands.at(0).value, std::string(20, '[') + std::string(20, ']'));
}

// ---- whole runs -----------------------------------------------------------------

TEST(HostsimRun, WithoutAnEngineFramesComeBackUntouchedAndTheRunSucceeds) {
    Options o = quietRun("no_engine");
    std::string error;
    ASSERT_TRUE(loadPropertyScript(kProps, o.properties, error)) << error;
    ASSERT_EQ(runHost(o), kExitOk);
    auto in = readAll(kFixture);
    auto out = readAll(o.outDir + "/output.y4m");
    ASSERT_EQ(out.size(), in.size());
    for (size_t i = 0; i < in.size(); ++i) EXPECT_EQ(out[i].data, in[i].data);
    EXPECT_TRUE(fs::exists(o.outDir + "/output.png"));
    EXPECT_TRUE(fs::exists(o.outDir + "/before_after.png"));
}

TEST(HostsimRun, MissingInputIsAnIoError) {
    Options o;
    o.input = "/nonexistent/input.y4m";
    o.outDir = outDir("missing");
    EXPECT_EQ(runHost(o), kExitIo);
}

class GlHostsimRun : public hostsim_test::GlHostRunTest {
protected:
    extension_test::ScopedFakeEngine fake;
};

TEST_F(GlHostsimRun, WithAnEngineEveryFrameGoesThroughItAndPropertiesAreChecked) {
    Options o = quietRun("engine");
    std::string error;
    ASSERT_TRUE(loadPropertyScript(kProps, o.properties, error)) << error;
    ASSERT_EQ(runHost(o), kExitOk);

    auto in = readAll(kFixture);
    auto out = readAll(o.outDir + "/output.y4m");
    ASSERT_EQ(out.size(), 3u);
    // The recording engine inverts colours: compare with the same path on the CPU.
    for (size_t i = 0; i < in.size(); ++i) {
        std::vector<uint8_t> rgba(tavro::media::rgbaSize(64, 48));
        tavro::media::i420ToRgba(in[i].data.data(), 64, 48, rgba.data());
        for (size_t b = 0; b < rgba.size(); b += 4) {
            for (int c = 0; c < 3; ++c) rgba[b + c] = 255 - rgba[b + c];
        }
        std::vector<uint8_t> expected(in[i].data.size());
        tavro::media::rgbaToI420(rgba.data(), 64, 48, expected.data());
        EXPECT_EQ(out[i].data, expected) << "frame " << i;
    }
    int processCalls = 0;
    for (const auto& name : fake.engine.names()) processCalls += name == "vqe_effect_ai_process_buffer";
    EXPECT_EQ(processCalls, 3);
    EXPECT_EQ(fake.engine.liveHandles(), 0) << "stopped and released";
}

TEST_F(GlHostsimRun, AnUnexpectedPropertyAnswerFailsTheRun) {
    Options o = quietRun("bad_property");
    o.properties.push_back(hostsim_test::property(R"(vqe_effect_ai_set_orientation={"orientation": 90.0})"));
    EXPECT_EQ(runHost(o), kExitCallFailed);
    EXPECT_TRUE(fs::exists(o.outDir + "/output.y4m")) << "frames still ran";
}

// ---- log echo -------------------------------------------------------------------

TEST(HostsimLogEcho, OneLevelGovernsEngineAndAdapterLines) {
    using tavro::rtc::LOG_LEVEL_ERROR;
    using tavro::rtc::LOG_LEVEL_FATAL;
    using tavro::rtc::LOG_LEVEL_INFO;
    using tavro::rtc::LOG_LEVEL_WARN;
    // Engine lines on the callback scale: 0 error, 1 warning, 2 info (and the
    // engine's always-level lines), 3 debug, 4 verbose.
    struct Case {
        int logLevel;
        int mostVerboseEngineLine;  // -1: none
        bool info, warn, error;     // adapter lines
    };
    const Case cases[] = {{3, 3, true, true, true},      {4, 2, true, true, true},  {5, 1, false, true, true},
                          {6, 0, false, false, true},    {8, 0, false, false, true}, {9, -1, false, false, false}};
    for (const Case& c : cases) {
        for (int line = 0; line <= 4; ++line)
            EXPECT_EQ(engineLineShown(line, c.logLevel), line <= c.mostVerboseEngineLine) << c.logLevel << " " << line;
        EXPECT_EQ(hostLineShown(LOG_LEVEL_INFO, c.logLevel), c.info) << c.logLevel;
        EXPECT_EQ(hostLineShown(LOG_LEVEL_WARN, c.logLevel), c.warn) << c.logLevel;
        EXPECT_EQ(hostLineShown(LOG_LEVEL_ERROR, c.logLevel), c.error) << c.logLevel;
        EXPECT_EQ(hostLineShown(LOG_LEVEL_FATAL, c.logLevel), c.error) << c.logLevel;
    }
    EXPECT_EQ(kDefaultLogLevel, 5);
}

// The program over the fixture with the warm filter: its standard output and
// standard error, one string each, and its exit code.
struct CliRun {
    int exit = -1;
    std::string out, err;
};

CliRun runCli(const std::string& name, const std::string& filter, const std::string& extra = "") {
    const std::string dir = outDir(name);
    const std::string init =
        R"('vqe_effect_ai_init={"strModelDir": ")" + dir + R"(/models", "deviceName": "hostsim"}')";
    const std::string colour = R"('vqe_effect_ai_set_color_filter_v2={"strPath": ")" + filter + R"("}')";
    const std::string command = std::string(HOSTSIM_PATH) + " --in " + kFixture + " --out " + dir + " --prop " +
                                init + " --prop " + colour + " " + extra + " >" + dir + "/stdout 2>" + dir +
                                "/stderr";
    CliRun run;
    const int status = std::system(command.c_str());
    run.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    auto slurp = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.out = slurp(dir + "/stdout");
    run.err = slurp(dir + "/stderr");
    return run;
}

int lineCount(const std::string& text) { return static_cast<int>(std::count(text.begin(), text.end(), '\n')); }

const std::string kWarm = std::string(CALV_SOURCE_DIR) + "/effect/Features/GlobalFilter/resources/warm";

// The engine writes its start-up progress and its A/B switch listing at the
// always level; hostsim shows them only when asked for info lines.
TEST_F(GlHostsimCli, ARunPrintsHostsimsSummaryAndTheEnginesWarningsOnly) {
    const CliRun quiet = runCli("cli_quiet", kWarm);
    ASSERT_EQ(quiet.exit, kExitOk) << quiet.out << quiet.err;
    EXPECT_EQ(lineCount(quiet.out), 4) << quiet.out;  // created, two properties, frames written
    std::istringstream lines(quiet.out);
    for (std::string line; std::getline(lines, line);) EXPECT_EQ(line.rfind("hostsim: ", 0), 0u) << line;
    EXPECT_EQ(quiet.err.find("EffectABConfig"), std::string::npos) << quiet.err;
    EXPECT_LE(lineCount(quiet.err), 3) << quiet.err;

    const CliRun chatty = runCli("cli_info", kWarm, "--engine-log 4");
    ASSERT_EQ(chatty.exit, kExitOk);
    EXPECT_NE(chatty.err.find("EffectABConfig"), std::string::npos) << "info lines at --engine-log 4";
    EXPECT_EQ(lineCount(chatty.out), 4) << "the engine's lines never reach standard output";
}

TEST_F(GlHostsimCli, AFailingRunShowsTheEngineErrorThatExplainsIt) {
    const CliRun run = runCli("cli_failing", "/nonexistent/filter", "--engine-log 6");
    EXPECT_EQ(run.exit, kExitCallFailed);
    EXPECT_NE(run.err.find("/nonexistent/filter/config.json"), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("hostsim: FAILED"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("EffectABConfig"), std::string::npos) << run.err;
}

TEST(HostsimCli, ExitCodesSayWhatWentWrong) {
    const std::string bin = HOSTSIM_PATH;
    const std::string dir = outDir("cli");
    auto run = [&](const std::string& args) {
        const int status = std::system((bin + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run("--bogus"), kExitUsage);
    EXPECT_EQ(run("--size 0x5"), kExitUsage);
    EXPECT_EQ(run("--prop novalue"), kExitUsage);
    EXPECT_EQ(run("--in /nonexistent.y4m --out " + dir), kExitIo);
    EXPECT_EQ(run("--in " + kFixture + " --out " + dir), kExitOk);
    EXPECT_TRUE(fs::exists(dir + "/before_after.png"));
}

// The program carries no engine of its own: it loads the shared library, so
// without one it cannot run, and it says which library it missed.
TEST(HostsimCli, TheEngineComesFromTheSharedLibrary) {
    const std::string dir = outDir("cli-library");
    const std::string command = std::string(HOSTSIM_PATH) + " --in " + kFixture + " --out " + dir +
                                " --engine-lib " + dir + "/missing.so >" + dir + "/stdout 2>" + dir + "/stderr";
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), kExitIo);
    std::ifstream err(dir + "/stderr");
    const std::string text((std::istreambuf_iterator<char>(err)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("cannot load the engine library " + dir + "/missing.so"), std::string::npos) << text;
    EXPECT_FALSE(fs::exists(dir + "/output.png"));
}

}  // namespace
