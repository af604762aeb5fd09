#include "tools/hostsim/MvRun.h"

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>

#include "platform/gl/GLContext.h"
#include "tools/hostsim/EngineLibrary.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/TestPattern.h"

namespace hostsim {

namespace {

// How long one seek may wait for the template's resources.
constexpr int kLoadTimeoutUs = 5000000;

struct AppTexture {
    GLuint texture = 0;
    GLuint framebuffer = 0;
    int width = 0;
    int height = 0;
};

AppTexture makeTexture(int width, int height, const unsigned char* rgba) {
    AppTexture t;
    t.width = width;
    t.height = height;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

void destroyTexture(AppTexture& t) {
    if (t.framebuffer) glDeleteFramebuffers(1, &t.framebuffer);
    if (t.texture) glDeleteTextures(1, &t.texture);
    t = AppTexture();
}

// The texture's pixels in the order they were uploaded (row 0 first): the
// engine keeps the app's row order, so a picture uploaded top row first
// comes back upright.
bool readTexture(AppTexture& t, std::vector<unsigned char>& rgba) {
    if (!t.framebuffer) glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    rgba.assign(static_cast<size_t>(t.width) * t.height * 4, 0);
    if (complete) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, t.width, t.height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    return complete && glGetError() == GL_NO_ERROR;
}

}  // namespace

bool parseMvFlag(const std::string& text, MvOptions& out, std::string& error) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) parts.push_back(part);
    if (parts.empty() || parts[0].empty()) {
        error = "--mv needs a template folder";
        return false;
    }
    out.folder = parts[0];
    out.pictures.assign(parts.begin() + 1, parts.end());
    for (const std::string& p : out.pictures) {
        if (p.empty()) {
            error = "--mv has an empty picture name";
            return false;
        }
    }
    return true;
}

int runMusicVideo(const MvOptions& o, const MvFunctions& engine) {
    std::FILE* out = o.out ? o.out : stdout;
    // The app's context: the engine renders on the thread where it is current.
    std::unique_ptr<platform::GLContext> context = platform::GLContext::create(platform::GLApi::ES3);
    if (!context || !platform::GLContext::setCurrent(context.get())) {
        std::fprintf(stderr, "hostsim: no GL context for --mv\n");
        return kExitIo;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);

    // The material: the pictures as files and as textures.
    std::vector<std::vector<unsigned char>> pixels(o.pictures.size());
    std::vector<AppTexture> pictures;
    std::vector<vqe_mv_resource_base_info_st> material;
    for (size_t i = 0; i < o.pictures.size(); ++i) {
        int w = 0, h = 0;
        std::string error;
        if (!loadPicture(o.pictures[i], pixels[i], w, h, error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            for (AppTexture& t : pictures) destroyTexture(t);
            return kExitIo;
        }
        pictures.push_back(makeTexture(w, h, pixels[i].data()));
        material.push_back({const_cast<char*>(o.pictures[i].c_str()), const_cast<char*>("img"), 0});
    }

    int status = kExitOk;
    vqe_effect_handle_t handle = nullptr;
    vqe_mv_info_st info{};
    AppTexture output;
    std::vector<AppTexture> patterns;
    const auto fail = [&](const char* what, int code) {
        std::fprintf(stderr, "hostsim: %s answered %d\n", what, code);
        status = kExitCallFailed;
    };
    do {
        int code = engine.create(&handle);
        if (code != 0) {
            fail("vqe_effect_create", code);
            break;
        }
        code = engine.init(handle, 16, 16, o.folder.c_str(), "hostsim");
        if (code != 0) {
            fail("vqe_effect_init", code);
            break;
        }
        engine.setLoadTimeout(handle, kLoadTimeoutUs);
        code = engine.setTemplate(handle, o.folder.c_str(), material.data(), static_cast<int>(material.size()));
        if (code != 0) {
            fail("vqe_effect_mv_set_template", code);
            break;
        }
        code = engine.generateInfo(handle, &info);
        if (code != 0) {
            fail("vqe_effect_mv_generate_info", code);
            break;
        }
        // Each user resource of the template gets its picture's texture; a
        // resource without a picture gets the test pattern.
        std::vector<vqe_mv_input_resource_st> inputs;
        double duration = 0;
        size_t nextPicture = 0;
        for (int i = 0; i < info.entryCount; ++i) {
            const vqe_mv_info_entry_st& e = info.entries[i];
            duration = std::max(duration, e.timelineEnd);
            if (e.rid < 0 || e.isModel) continue;
            if (nextPicture < pictures.size()) {
                const AppTexture& t = pictures[nextPicture++];
                inputs.push_back({e.rid, t.texture, t.width, t.height});
                continue;
            }
            std::vector<unsigned char> pattern;
            if (!renderTestPattern(info.width, info.height, pattern)) continue;
            patterns.push_back(makeTexture(info.width, info.height, pattern.data()));
            inputs.push_back({e.rid, patterns.back().texture, info.width, info.height});
        }
        output = makeTexture(info.width, info.height, nullptr);
        std::fprintf(out, "hostsim: music video %s: %dx%d, %.3f long, %zu inputs\n", o.folder.c_str(), info.width,
                     info.height, duration, inputs.size());
        const int frames = std::max(o.frames, 1);
        for (int i = 0; i < frames; ++i) {
            const double t = frames == 1 ? 0.0 : duration * i / (frames - 1);
            code = engine.seek(handle, t, inputs.data(), static_cast<int>(inputs.size()), output.texture);
            if (code != 0) {
                std::fprintf(stderr, "hostsim: vqe_effect_mv_seek at %.3f answered %d\n", t, code);
                status = kExitCallFailed;
                continue;
            }
            std::vector<unsigned char> rgba;
            char name[64];
            std::snprintf(name, sizeof name, "mv_%03d.png", i);
            const std::string path = (std::filesystem::path(o.outDir) / name).string();
            if (!readTexture(output, rgba) ||
                !stbi_write_png(path.c_str(), output.width, output.height, 4, rgba.data(), output.width * 4)) {
                std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
                status = kExitIo;
                break;
            }
            std::fprintf(out, "hostsim: %s (t=%.3f)\n", path.c_str(), t);
        }
    } while (false);

    if (info.entries || info.audioPath) engine.releaseInfo(&info);
    if (handle) engine.destroy(handle);
    destroyTexture(output);
    for (AppTexture& t : patterns) destroyTexture(t);
    for (AppTexture& t : pictures) destroyTexture(t);
    platform::GLContext::setCurrent(nullptr);
    return status;
}

}  // namespace hostsim
