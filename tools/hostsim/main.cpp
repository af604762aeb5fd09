// hostsim: plays the video host.  The host adapter is not there yet, so for
// now it renders the built-in test pattern through a real EGL context and
// writes it where the processed frames will go.

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <stb_image_write.h>

#include "foundation/log/VQELog.h"
#include "platform/gl/GLContext.h"
#include "tools/hostsim/TestPattern.h"

namespace {

void usage() {
    std::fprintf(stderr,
                 "usage: hostsim [--out DIR] [--size WxH]\n"
                 "  renders the built-in test pattern through EGL/GLES and writes DIR/pattern.png\n");
}

}  // namespace

int main(int argc, char** argv) {
    std::string outDir = "out/demo";
    int width = 640, height = 360;
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--out") && i + 1 < argc) {
            outDir = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            if (std::sscanf(argv[++i], "%dx%d", &width, &height) != 2 || width <= 0 || height <= 0 ||
                width > 8192 || height > 8192) {
                std::fprintf(stderr, "hostsim: bad --size %s\n", argv[i]);
                return 2;
            }
        } else {
            usage();
            return 2;
        }
    }

    auto context = platform::GLContext::create(platform::GLApi::ES3);
    if (!context || !platform::GLContext::setCurrent(context.get())) {
        VQE_LOGE("hostsim: no GL context");
        return 1;
    }
    std::vector<unsigned char> rgba;
    if (!hostsim::renderTestPattern(width, height, rgba)) {
        VQE_LOGE("hostsim: rendering the test pattern failed");
        return 1;
    }
    platform::GLContext::setCurrent(nullptr);

    std::error_code ec;
    std::filesystem::create_directories(outDir, ec);
    const std::string path = outDir + "/pattern.png";
    if (!stbi_write_png(path.c_str(), width, height, 4, rgba.data(), width * 4)) {
        VQE_LOGE("hostsim: cannot write %s", path.c_str());
        return 1;
    }
    std::printf("hostsim: the host adapter is not built yet; rendered the test pattern "
                "(%dx%d) through EGL/GLES into %s\n", width, height, path.c_str());
    return 0;
}
