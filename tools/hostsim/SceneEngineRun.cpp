#include "tools/hostsim/SceneEngineRun.h"

#include <GLES3/gl3.h>
#include <stb/stb_image_write.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "platform/gl/GLContext.h"
#include "tools/hostsim/EngineLibrary.h"
#include "tools/hostsim/FrameIO.h"
#include "tools/hostsim/HostRun.h"
#include "tools/hostsim/TestPattern.h"

namespace hostsim {

namespace {

GLuint makeTexture(int w, int h, const unsigned char* rgba) {
    GLuint t = 0;
    glGenTextures(1, &t);
    glBindTexture(GL_TEXTURE_2D, t);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glBindTexture(GL_TEXTURE_2D, 0);
    return t;
}

bool readTexture(GLuint texture, int w, int h, std::vector<unsigned char>& rgba) {
    GLuint fb = 0;
    glGenFramebuffers(1, &fb);
    glBindFramebuffer(GL_FRAMEBUFFER, fb);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    const bool complete = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    rgba.assign(static_cast<size_t>(w) * h * 4, 0);
    if (complete) {
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &fb);
    return complete && glGetError() == GL_NO_ERROR;
}

}  // namespace

bool parseSceneEngineFlag(const std::string& text, SceneEngineOptions& out, std::string& error) {
    if (text == "direct" || text == "message") {
        out.messageMode = text == "message";
        return true;
    }
    error = "--scene-engine takes direct or message, not '" + text + "'";
    return false;
}

int runSceneEngine(const SceneEngineOptions& o, const SceneEngineFunctions& engine) {
    std::FILE* out = o.out ? o.out : stdout;
    std::unique_ptr<platform::GLContext> context = platform::GLContext::create(platform::GLApi::ES3);
    if (!context || !platform::GLContext::setCurrent(context.get())) {
        std::fprintf(stderr, "hostsim: no GL context for --scene-engine\n");
        return kExitIo;
    }
    std::vector<unsigned char> rgba;
    int w = o.width, h = o.height;
    if (!o.picture.empty()) {
        std::string error;
        if (!loadPicture(o.picture, rgba, w, h, error)) {
            std::fprintf(stderr, "hostsim: %s\n", error.c_str());
            return kExitIo;
        }
    } else if (!renderTestPattern(w, h, rgba)) {
        std::fprintf(stderr, "hostsim: cannot draw the test pattern\n");
        return kExitIo;
    }
    std::error_code ec;
    std::filesystem::create_directories(o.outDir, ec);

    // The mode is chosen once per process, before the first instance.
    engine.setApiMessageEnabled(o.messageMode);
    char version[16] = {0};
    engine.getSdkVersion(version, sizeof version);
    std::fprintf(out, "scene engine %s, %s mode\n", version, engine.getApiMessageEnabled() ? "message" : "direct");

    int status = kExitOk;
    void* handle = nullptr;
    void* algorithm = nullptr;
    void* photoAlgorithm = nullptr;
    GLuint input = makeTexture(w, h, rgba.data());
    GLuint output = makeTexture(w, h, nullptr);
    const auto check = [&](const char* what, int code) {
        std::fprintf(out, "%s: %d\n", what, code);
        if (code != 0 && status == kExitOk) status = kExitCallFailed;
        return code == 0;
    };
    if (check("lustrinef_effect_create", engine.create(&handle, nullptr, nullptr, unsigned(w), unsigned(h), false,
                                                       nullptr))) {
        check("lustrinef_algorithm_create", engine.algorithmCreate(&algorithm));
        check("lustrinef_algorithm_create (photo)", engine.algorithmCreate(&photoAlgorithm));
        check("lustrinef_effect_attach_algorithm", engine.attachAlgorithm(handle, algorithm));
        check("lustrinef_effect_attach_photo_algorithm", engine.attachPhotoAlgorithm(handle, photoAlgorithm));
        // Bits 1 and 3, as the effect framework passes them.
        check("lustrinef_effect_init", engine.init(handle, 0, 0, "", "", 10));
        check("lustrinef_algorithm_init", engine.algorithmInit(algorithm, "", 0));
        check("lustrinef_algorithm_init (photo)", engine.algorithmInit(photoAlgorithm, "", 1));
        engine.onLoad(handle);
        const float rotation[4] = {0.0f, 0.0f, 0.0f, 1.0f};
        engine.setDeviceRotation(handle, rotation);
        engine.setDeviceOrientation(handle, 0);
        check("lustrinef_effect_set_width_height", engine.setWidthHeight(handle, w, h));
        for (int i = 0; i < o.frames; ++i) {
            if (i == o.frames / 2) {
                engine.onPause(handle, -1);
                engine.onResume(handle, -1);
                std::fprintf(out, "paused and resumed before frame %d\n", i);
            }
            const int code = engine.processTexture(handle, &input, &output, i / 30.0);
            std::fprintf(out, "frame %d: lustrinef_effect_process_texture %d\n", i, code);
            std::vector<unsigned char> pixels;
            if (!readTexture(output, w, h, pixels)) {
                std::fprintf(stderr, "hostsim: cannot read the output texture\n");
                status = kExitIo;
                break;
            }
            char name[64];
            std::snprintf(name, sizeof name, "scene_%03d.png", i);
            const std::string path = (std::filesystem::path(o.outDir) / name).string();
            if (!stbi_write_png(path.c_str(), w, h, 4, pixels.data(), w * 4)) {
                std::fprintf(stderr, "hostsim: cannot write %s\n", path.c_str());
                status = kExitIo;
                break;
            }
        }
        engine.onUnload(handle);
        engine.algorithmDestroy(algorithm);
        engine.algorithmDestroy(photoAlgorithm);
        engine.destroy(handle);
        // A destroyed handle is refused, not used.
        std::fprintf(out, "after destroy: lustrinef_effect_set_width_height %d\n", engine.setWidthHeight(handle, w, h));
    }
    glDeleteTextures(1, &input);
    glDeleteTextures(1, &output);
    platform::GLContext::setCurrent(nullptr);
    return status;
}

}  // namespace hostsim
