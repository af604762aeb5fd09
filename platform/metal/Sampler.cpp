#include "platform/metal/Sampler.h"

#include <GLES3/gl32.h>
#include <GLES2/gl2ext.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/metal/Device.h"

namespace platform::mtl {

namespace {

bool hasExtension(const char* name) {
    const char* all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    if (!all) return false;
    const size_t n = std::strlen(name);
    for (const char* p = std::strstr(all, name); p; p = std::strstr(p + 1, name))
        if ((p == all || p[-1] == ' ') && (p[n] == ' ' || p[n] == '\0')) return true;
    return false;
}

GLenum addressMode(SamplerAddressMode mode) {
    switch (mode) {
    case SamplerAddressMode::ClampToEdge: return GL_CLAMP_TO_EDGE;
    case SamplerAddressMode::MirrorClampToEdge:
        return hasExtension("GL_EXT_texture_mirror_clamp_to_edge") ? 0x8743 /* MIRROR_CLAMP_TO_EDGE_EXT */
                                                                    : GL_MIRRORED_REPEAT;
    case SamplerAddressMode::Repeat: return GL_REPEAT;
    case SamplerAddressMode::MirrorRepeat: return GL_MIRRORED_REPEAT;
    case SamplerAddressMode::ClampToZero: return GL_CLAMP_TO_BORDER;
    }
    return GL_CLAMP_TO_EDGE;
}

GLenum minFilter(SamplerMinMagFilter filter, SamplerMipFilter mip) {
    const bool linear = filter == SamplerMinMagFilter::Linear;
    switch (mip) {
    case SamplerMipFilter::NotMipmapped: return linear ? GL_LINEAR : GL_NEAREST;
    case SamplerMipFilter::Nearest: return linear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
    case SamplerMipFilter::Linear: return linear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
    }
    return GL_NEAREST;
}

}  // namespace

SamplerState* SamplerState::create(Device* device, const SamplerDescriptor& d) {
    if (!device) return nullptr;
    auto* state = new SamplerState(device, d);
    device->retain();
    device->run([state, d] {
        GLuint name = 0;
        glGenSamplers(1, &name);
        if (!name) return;
        glSamplerParameteri(name, GL_TEXTURE_MAG_FILTER, d.magFilter == SamplerMinMagFilter::Linear ? GL_LINEAR : GL_NEAREST);
        glSamplerParameteri(name, GL_TEXTURE_MIN_FILTER, static_cast<GLint>(minFilter(d.minFilter, d.mipFilter)));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_S, static_cast<GLint>(addressMode(d.sAddressMode)));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_T, static_cast<GLint>(addressMode(d.tAddressMode)));
        glSamplerParameteri(name, GL_TEXTURE_WRAP_R, static_cast<GLint>(addressMode(d.rAddressMode)));
        const GLfloat border[4] = {0, 0, 0, 0};
        glSamplerParameterfv(name, GL_TEXTURE_BORDER_COLOR, border);
        glSamplerParameterf(name, GL_TEXTURE_MIN_LOD, d.lodMinClamp);
        glSamplerParameterf(name, GL_TEXTURE_MAX_LOD, d.lodMaxClamp);
        if (d.maxAnisotropy > 1 && hasExtension("GL_EXT_texture_filter_anisotropic"))
            glSamplerParameterf(name, GL_TEXTURE_MAX_ANISOTROPY_EXT, static_cast<GLfloat>(d.maxAnisotropy));
        if (d.compareEnabled) {
            glSamplerParameteri(name, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
            glSamplerParameteri(name, GL_TEXTURE_COMPARE_FUNC,
                                GL_NEVER + static_cast<GLint>(std::min(7u, static_cast<unsigned>(d.compareFunction))));
        }
        if (glGetError() != GL_NO_ERROR) {
            glDeleteSamplers(1, &name);
            name = 0;
        }
        state->m_glName = name;
    });
    if (!state->m_glName) {
        std::fprintf(stderr, "[mtl] sampler state could not be made\n");
        state->release();
        return nullptr;
    }
    return state;
}

SamplerState::~SamplerState() {
    const GLuint name = m_glName;
    Device* device = m_device;
    if (name) {
        if (device->onWorker())
            glDeleteSamplers(1, &name);
        else
            device->post([name] { glDeleteSamplers(1, &name); });
    }
    device->release();
}

}  // namespace platform::mtl
