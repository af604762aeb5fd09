// Programs of the GLES2 device: shader compilation, linking (with y-flip
// patching of the sources when the device patches), the reflection a pass
// needs, and deletion.

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "graphics_device/RenderLib/GLES2/ContextGLES2.h"
#include "graphics_device/RenderLib/GLES2/EntityGLES.h"
#include "graphics_device/RenderLib/GLES2/RendererGLES2.h"
#include "graphics_device/RenderLib/GLES2/ShaderPatcher.h"
#include "graphics_device/RenderLib/GLES2/SymbolTypes.h"
#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

// Long sources are logged in pieces: a log line has a bounded length.
void logInPieces(const char* text, size_t piece) {
    if (!text) return;
    const std::string source(text);
    for (size_t at = 0; at < source.size(); at += piece) LGFX_LOGE("%s", source.substr(at, piece).c_str());
}

std::string infoLog(GLuint object, bool program) {
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 0) return std::string();
    std::vector<char> text(static_cast<size_t>(length) + 1, '\0');
    if (program)
        glGetProgramInfoLog(object, length, nullptr, text.data());
    else
        glGetShaderInfoLog(object, length, nullptr, text.data());
    return std::string(text.data());
}

// Name of a uniform up to any "[": arrays are entered under their base name.
std::string baseName(const char* name) {
    const char* bracket = std::strchr(name, '[');
    return bracket ? std::string(name, bracket) : std::string(name);
}

}  // namespace

GLuint RendererGLES2::createShader(const ShaderDesc& desc) {
    const GLenum stage = ShaderTypeMap(desc.stage);
    if (!stage || !desc.data) {
        LGFX_LOGE("Compile Shader failed:\n");
        LGFX_LOGE("shader stage %d without a GLES2 stage or without source", static_cast<int>(desc.stage));
        return 0;
    }
    const GLuint shader = glCreateShader(stage);
    if (!shader) return 0;
    const char* sources[1] = {desc.data};
    glShaderSource(shader, 1, sources, nullptr);
    glCompileShader(shader);
    GLint compiled = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
    if (compiled) return shader;
    LGFX_LOGE("Compile Shader failed:\n");
    logInPieces(desc.data, 200);
    const std::string log = infoLog(shader, false);
    if (!log.empty()) LGFX_LOGE("Compile Error:\n%s\n", log.c_str());
    glDeleteShader(shader);
    return 0;
}

void RendererGLES2::destroyShader(GLuint shader) {
    if (shader) glDeleteShader(shader);
}

handle_RenderPipeline_t* RendererGLES2::createPipeline(const std::vector<ShaderDesc>& shaders,
                                                       const VertexAttribMapWrap& attribs) {
    const GLuint program = glCreateProgram();
    if (!program) {
        LGFX_LOGE("RendererDevice: glCreateProgram failed");
        return nullptr;
    }
    SamplerFlipMap flips;
    std::vector<GLuint> compiled;
    // Every failure path deletes what was made: the shaders compiled so far and the program.
    auto discard = [&]() {
        for (GLuint shader : compiled) destroyShader(shader);
        glDeleteProgram(program);
    };
    const bool patching = (getFlags() & kGLFlagYFlipPatch) != 0;
    if (patching) {
        GLint maxVectors = 0;
        glGetIntegerv(GL_MAX_VERTEX_UNIFORM_VECTORS, &maxVectors);
        for (const ShaderDesc& desc : shaders) {
            const std::string patched =
                ShaderPatcher::patch(desc.stage, desc.data ? std::string(desc.data) : std::string(), flips, maxVectors);
            ShaderDesc copy = desc;
            copy.data = desc.data ? patched.c_str() : nullptr;
            copy.size = static_cast<int>(patched.size());
            const GLuint shader = createShader(copy);
            if (!shader) {
                LGFX_LOGE("original Shader:\n");
                logInPieces(desc.data, 1000);
                discard();
                return nullptr;
            }
            compiled.push_back(shader);
            glAttachShader(program, shader);
        }
    } else {
        for (const ShaderDesc& desc : shaders) {
            const GLuint shader = createShader(desc);
            if (!shader) {
                // Linking could only fail now; the failure is already logged.
                discard();
                return nullptr;
            }
            compiled.push_back(shader);
            glAttachShader(program, shader);
        }
    }
    glLinkProgram(program);
    GLint linked = 0;
    glGetProgramiv(program, GL_LINK_STATUS, &linked);
    if (!linked) {
        const std::string log = infoLog(program, true);
        if (!log.empty()) LGFX_LOGE("Link Error:\n%s\n", log.c_str());
        discard();
        if (patching) {
            LGFX_LOGE("original Shaders:\n");
            for (const ShaderDesc& desc : shaders) {
                LGFX_LOGE("----------");
                logInPieces(desc.data, 1000);
            }
        }
        return nullptr;
    }
    for (GLuint shader : compiled) destroyShader(shader);
    SymbolGLES2* symbol = createPipelineInternal(program, attribs, flips);
    m_pipelines.insert(symbol);
    return reinterpret_cast<handle_RenderPipeline_t*>(symbol);
}

SymbolGLES2* RendererGLES2::createPipelineInternal(GLuint program, const VertexAttribMapWrap& attribs,
                                                   const SamplerFlipMap& flips) {
    auto* symbol = new SymbolGLES2();
    initPipeline(symbol, program, attribs, flips);
    return symbol;
}

void RendererGLES2::initPipeline(SymbolGLES2* symbol, GLuint program, const VertexAttribMapWrap& attribs,
                                 const SamplerFlipMap& flips) {
    symbol->program = program;
    glUseProgram(program);
    if (ContextGLES2* stub = getStubContext()) stub->setProgram(program);

    // Names are read whole: the buffers take the longest name the program has.
    GLint count = 0;
    GLint maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTES, &count);
    glGetProgramiv(program, GL_ACTIVE_ATTRIBUTE_MAX_LENGTH, &maxLength);
    std::vector<char> name(static_cast<size_t>(std::max(maxLength, 1)) + 1, '\0');
    for (GLint i = 0; i < count; ++i) {
        GLint size = 0;
        GLenum type = 0;
        std::fill(name.begin(), name.end(), '\0');
        glGetActiveAttrib(program, static_cast<GLuint>(i), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                          name.data());
        SymbolGLES2::Attribute attribute;
        attribute.name = name.data();
        attribute.arraySize = size;
        attribute.glType = type;
        attribute.location = glGetAttribLocation(program, name.data());
        if (attribute.location != -1) {
            attribute.semantic = attribs.getVertexAttribType(name.data());
            if (attribute.location < 32) symbol->attribMask |= 1u << attribute.location;
        }
        symbol->attributes.push_back(attribute);
    }

    count = 0;
    maxLength = 0;
    glGetProgramiv(program, GL_ACTIVE_UNIFORMS, &count);
    glGetProgramiv(program, GL_ACTIVE_UNIFORM_MAX_LENGTH, &maxLength);
    name.assign(static_cast<size_t>(std::max(maxLength, 1)) + 1, '\0');
    int unit = 0;
    symbol->uniforms.resize(static_cast<size_t>(std::max(count, 0)));
    for (GLint j = 0; j < count; ++j) {
        GLint size = 0;
        GLenum type = 0;
        std::fill(name.begin(), name.end(), '\0');
        glGetActiveUniform(program, static_cast<GLuint>(j), static_cast<GLsizei>(name.size()), nullptr, &size, &type,
                           name.data());
        uniform_info& info = symbol->uniforms[j];
        const SymbolTypeInfo kind = SymbolTypeMap(type);
        info.type = kind.type;
        info.elementSize = kind.size;
        info.count = std::max(1, static_cast<int>(size));
        info.location = glGetUniformLocation(program, name.data());
        info.blockIndex = -1;
        symbol->uniformIndex[baseName(name.data())] = j;
        if (isSamplerSymbol(info.type)) {
            info.units.resize(static_cast<size_t>(info.count));
            for (int e = 0; e < info.count; ++e) info.units[e] = unit + e;
            glUniform1iv(info.location, info.count, info.units.data());
            unit += info.count;
        }
    }

    if (getFlags() & kGLFlagYFlipPatch) {
        for (const auto& [sampler, index] : flips) {
            const ShaderPatcher::TexFlipUniformInfo flip = ShaderPatcher::getFlipTexUniformInfo(index);
            const auto samplerIt = symbol->uniformIndex.find(sampler);
            const auto flipIt = symbol->uniformIndex.find(flip.name);
            if (samplerIt == symbol->uniformIndex.end() || flipIt == symbol->uniformIndex.end()) continue;
            uniform_info& info = symbol->uniforms[samplerIt->second];
            info.flipUniform = flipIt->second;
            info.flipComponent = flip.component;
            info.hasFlip = true;
        }
    }

    const std::vector<std::string>& names = getEnumNameList();
    symbol->propertyUniforms.assign(names.size(), -1);
    for (size_t i = 0; i < names.size(); ++i) {
        const auto it = symbol->uniformIndex.find(names[i]);
        if (it != symbol->uniformIndex.end()) symbol->propertyUniforms[i] = it->second;
    }
}

std::unordered_map<std::string, SymbolType> RendererGLES2::getUniformNames(handle_RenderPipeline_t* pipeline) {
    SymbolGLES2* symbol = symbolOf(pipeline);
    if (!symbol || !m_pipelines.count(symbol)) return {};
    if (symbol->uniformKinds.empty())
        for (const auto& [name, index] : symbol->uniformIndex) symbol->uniformKinds[name] = symbol->uniforms[index].type;
    return symbol->uniformKinds;
}

void RendererGLES2::destroyPipeline(handle_RenderPipeline_t* pipeline) {
    SymbolGLES2* symbol = symbolOf(pipeline);
    if (!symbol || !m_pipelines.erase(symbol)) return;
    // Entities still on the pipeline let go of it (their uniform records and
    // commands were laid out for it); their draws are refused from now on.
    for (EntityGLES* entity : m_entities) {
        if (entity->pass->symbol != symbol) continue;
        deinitPassSymbol(entity->pass);
        entity->pass->symbol = nullptr;
    }
    deletePipeline(symbol);
}

void RendererGLES2::deletePipeline(SymbolGLES2* symbol) {
    if (symbol->program) {
        // A program still in use is only flagged by glDeleteProgram; leave it
        // so that it (and its shaders) go at once.
        GLint current = 0;
        glGetIntegerv(GL_CURRENT_PROGRAM, &current);
        if (static_cast<GLuint>(current) == symbol->program) {
            if (ContextGLES2* stub = getStubContext())
                stub->setProgram(0);
            else
                glUseProgram(0);
        }
        glDeleteProgram(symbol->program);
    }
    delete symbol;
}

}  // namespace LustrinEngine
