#include "tools/hostsim/HostRun.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

#include "extension/EngineApi.h"
#include "extension/GHExtensionProvider.h"
#include "platform/gl/GLContext.h"
#include "platform/host_sdk/HostSdk.h"
#include "platform/host_sdk/TestHost.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/TestPattern.h"

namespace hostsim {
namespace {

using namespace tavro;
using namespace tavro::rtc;

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::unique_ptr<FrameSource> openInput(const Options& o, std::string& error) {
    if (o.input.empty()) {
        auto context = platform::GLContext::create(platform::GLApi::ES3);
        if (!context || !platform::GLContext::setCurrent(context.get())) {
            error = "no GL context for the built-in pattern";
            return nullptr;
        }
        std::vector<unsigned char> rgba;
        const bool ok = renderTestPattern(o.width, o.height, rgba);
        platform::GLContext::setCurrent(nullptr);
        I420Frame frame;
        if (!ok || !rgbaImageToI420(rgba.data(), o.width, o.height, frame)) {
            error = "rendering the built-in pattern failed";
            return nullptr;
        }
        return repeatFrame(std::move(frame), o.frames);
    }
    const std::string ext = lower(std::filesystem::path(o.input).extension().string());
    if (ext == ".y4m") return openY4m(o.input, error);
    if (ext == ".yuv" || ext == ".i420") return openRawI420(o.input, o.width, o.height, error);
    if (o.moving) return openMovingPicture(o.input, o.frames, o.width, o.height, o.motion, error);
    return openPicture(o.input, error, o.framesGiven ? o.frames : 1);
}

class Progress {
public:
    Progress(bool enabled, int total) : m_total(total), m_tty(isatty(STDERR_FILENO)) {
        m_enabled = enabled && (total < 0 || total >= 30);
    }
    void frame(int done) {
        if (!m_enabled) return;
        if (m_tty) {
            if (m_total > 0) {
                std::fprintf(stderr, "\rhostsim: frame %d/%d (%d%%)", done, m_total, done * 100 / m_total);
            } else {
                std::fprintf(stderr, "\rhostsim: frame %d", done);
            }
            return;
        }
        // Not a terminal: one line at every tenth.
        const int step = m_total > 0 ? std::max(1, m_total / 10) : 100;
        if (done % step == 0) std::fprintf(stderr, "hostsim: frame %d/%d\n", done, m_total);
    }
    void end() {
        if (m_enabled && m_tty) std::fprintf(stderr, "\n");
    }

private:
    int m_total;
    bool m_tty;
    bool m_enabled = false;
};

// Shows the adapter's lines to the host that the level lets through, each
// once, on standard error.
class HostLogEcho {
public:
    HostLogEcho(const testhost::TestHost& host, const Options& o)
        : m_host(host), m_on(o.echoHostLog), m_level(o.logLevel) {}
    void flush() {
        if (!m_on) return;
        const std::vector<testhost::LogLine> lines = m_host.logLines();
        for (; m_shown < lines.size(); ++m_shown) {
            const testhost::LogLine& line = lines[m_shown];
            if (hostLineShown(line.level, m_level))
                std::fprintf(stderr, "host log [%d] %s\n", line.level, line.text.c_str());
        }
    }

private:
    const testhost::TestHost& m_host;
    bool m_on;
    int m_level;
    size_t m_shown = 0;
};

}  // namespace

int runHost(const Options& o) {
    std::FILE* const report = o.out ? o.out : stdout;
    std::string error;
    auto source = openInput(o, error);
    if (!source) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return kExitIo;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);
    if (ec) {
        std::fprintf(stderr, "hostsim: cannot create %s: %s\n", o.outDir.c_str(), ec.message().c_str());
        return kExitIo;
    }

    int failures = 0;
    auto fail = [&](const std::string& what) {
        ++failures;
        std::fprintf(stderr, "hostsim: FAILED %s\n", what.c_str());
    };

    // Load the adapter the way the host does: its entry is announced, the host
    // runs the registration function, then enumerates and creates the filter.
    testhost::TestHost host(true);
    HostLogEcho echo(host, o);
    extension::announceVexolarinProvider();
    host.loadProviders();
    ProviderVersion version;
    auto provider = host.provider(extension::kVexolarinProviderName);
    if (!provider || !host.declaredVersion(extension::kVexolarinProviderName, version)) {
        std::fprintf(stderr, "hostsim: FAILED the provider \"Vexolarin\" did not register\n");
        return kExitCallFailed;
    }
    IExtensionProvider::ExtensionMetaInfo list[IExtensionProvider::kMaxExtensions];
    int count = 0;
    provider->enumerateExtensions(list, count);
    bool listed = false;
    for (int i = 0; i < count && i < IExtensionProvider::kMaxExtensions; ++i) {
        listed = listed || (list[i].extension_name && std::string(list[i].extension_name) == "Effect");
    }
    if (!listed) fail("enumeration does not list \"Effect\"");
    auto filter = provider->createVideoFilter(extension::kEffectFilterName);
    if (!filter) {
        echo.flush();
        fail("createVideoFilter(\"Effect\")");
        return kExitCallFailed;
    }
    std::fprintf(report, "hostsim: provider Vexolarin %d.%d.%d, filter \"Effect\" created\n", version.major,
                 version.minor, version.micro);

    // Without an engine the adapter can only hand frames back untouched:
    // say so plainly instead of calling what it would refuse.
    const bool engine = extension::installedEngineApi() != nullptr;
    tavro_refptr<testhost::TestFilterControl> control(new RefCountedObject<testhost::TestFilterControl>());
    if (!engine) {
        std::fprintf(report,
                     "hostsim: NOTE no effects engine is bound into this build: the filter is not started, %zu "
                     "property command(s) are skipped, and frames come back untouched\n",
                     o.properties.size());
    } else {
        const int started = filter->start(control);
        echo.flush();
        if (started != 0) fail("start answered " + std::to_string(started));
        for (const PropertyCommand& p : o.properties) {
            const int answer = filter->setProperty(p.key.c_str(), p.value.c_str(), p.value.size() + 1);
            echo.flush();
            std::fprintf(report, "hostsim: property %s -> %d\n", p.key.c_str(), answer);
            if (answer != p.expect) {
                fail(p.origin + ": " + p.key + " answered " + std::to_string(answer) + ", expected " +
                     std::to_string(p.expect));
            }
        }
    }

    Y4mWriter y4m;
    const std::string y4mPath = o.outDir + "/output.y4m";
    I420Frame firstIn, lastIn, lastOut;
    int frames = 0, processed = 0;
    const int limit = o.framesGiven ? o.frames : -1;
    int total = source->frameCount();
    if (limit >= 0 && (total < 0 || total > limit)) total = limit;
    Progress progress(o.progress, total);
    // The contact sheet's frames, spread evenly over a run of known length.
    std::vector<I420Frame> sheet;
    auto onSheet = [&](int index) {
        if (o.sheetFrames <= 0) return false;
        if (total <= 0 || o.sheetFrames == 1) return index < o.sheetFrames;
        const int n = std::min(o.sheetFrames, total);
        for (int k = 0; k < n; ++k)
            if (index == (n > 1 ? k * (total - 1) / (n - 1) : 0)) return true;
        return false;
    };
    I420Frame input;
    while ((limit < 0 || frames < limit) && source->next(input)) {
        auto in = testhost::TestFrame::makeI420(input.width, input.height, input.data);
        tavro_refptr<IVideoFrame> out;
        const int answer = filter->adaptVideoFrame(in, out);
        echo.flush();
        I420Frame result;
        if (answer == 0 && out) {
            VideoFrameData data;
            out->getVideoFrameData(data);
            result.width = data.width;
            result.height = data.height;
            result.data.assign(data.pixels.data, data.pixels.data + data.pixels.size);
            ++processed;
        } else {
            // The host keeps its own frame when the filter hands none back.
            result = input;
            if (engine) fail("adaptVideoFrame answered " + std::to_string(answer) + " on frame " +
                             std::to_string(frames));
        }
        if (frames == 0 && !y4m.open(y4mPath, result.width, result.height, error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            return kExitIo;
        }
        if (!y4m.write(result, error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            return kExitIo;
        }
        if (onSheet(frames)) sheet.push_back(result);
        lastIn = std::move(input);
        lastOut = std::move(result);
        ++frames;
        progress.frame(frames);
    }
    progress.end();
    if (!source->error().empty()) {
        std::fprintf(stderr, "hostsim: %s\n", source->error().c_str());
        return kExitIo;
    }
    if (engine) filter->stop();
    filter.reset();
    provider.reset();
    host.releaseProviders();
    echo.flush();

    if (frames == 0) {
        std::fprintf(stderr, "hostsim: the input has no frames\n");
        return kExitIo;
    }
    const std::string outPng = o.outDir + "/output.png";
    const std::string sheetPath = o.outDir + "/before_after.png";
    if (!y4m.close(error) || !writePng(outPng, lastOut, error) ||
        !writeBeforeAfterSheet(sheetPath, lastIn, lastOut, error)) {
        std::fprintf(stderr, "hostsim: %s\n", error.c_str());
        return kExitIo;
    }
    std::fprintf(report, "hostsim: %d frame(s) %dx%d, %d processed by the filter; wrote %s, %s, %s\n", frames,
                 lastOut.width, lastOut.height, processed, y4mPath.c_str(), outPng.c_str(), sheetPath.c_str());
    if (!sheet.empty()) {
        const std::string contact = o.outDir + "/contact_sheet.png";
        if (!writeContactSheet(contact, sheet, 3, error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            return kExitIo;
        }
        std::fprintf(report, "hostsim: %zu frame(s) on %s\n", sheet.size(), contact.c_str());
    }
    if (failures) {
        std::fprintf(stderr, "hostsim: %d failed call(s)\n", failures);
        return kExitCallFailed;
    }
    return kExitOk;
}

}  // namespace hostsim
