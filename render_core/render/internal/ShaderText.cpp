#include "render_core/render/internal/ShaderText.h"

#include <regex>

#include "foundation/log/VQELog.h"

namespace VRC::shadertext {

void replaceString(std::string& text, const std::string& from, const std::string& to,
                   size_t start) {
    if (from.empty()) return;
    while (start <= text.size()) {
        const size_t at = text.find(from, start);
        if (at == std::string::npos) break;
        text.replace(at, from.size(), to);
        start = at + to.size();
    }
}

namespace {

// Escapes regular-expression syntax so the name is matched as written.
std::string escapeRegex(const std::string& s) {
    static const std::string special = R"(\^$.|?*+()[]{})";
    std::string out;
    out.reserve(s.size() * 2);
    for (char c : s) {
        if (special.find(c) != std::string::npos) out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

}  // namespace

void regexReplace(std::string& text, const std::string& extension) {
    if (text.empty()) return;
    static const std::string kHashExtension = "#( )*extension( )*";
    static const std::string kColon = "( )*:( )*";
    static const std::string kRequire = "require";
    static const std::string kEnable = "enable";
    const std::string name = escapeRegex(extension);
    try {
        const std::regex pattern(kHashExtension + name + kColon + kRequire + "|" + kHashExtension +
                                 name + kColon + kEnable);
        text = std::regex_replace(text, pattern, "");
    } catch (const std::regex_error& e) {
        VQE_LOGE("regexReplace: cannot match extension %s: %s", extension.c_str(), e.what());
    }
}

void convertCommon(std::string& source) {
    static const char* const kRenames[][2] = {
        {"\r\n", "\n"},
        {"texture2DLodEXT", "texture2DLod"},
        {"texture2DProjLodEXT", "texture2DProjLod"},
        {"texture2DGradEXT", "texture2DGradARB"},
        {"textureCubeGradEXT", "textureCubeGradARB"},
        {"gl_FragDepthEXT", "gl_FragDepth"},
        {"GL_EXT_shader_texture_lod", "GL_ARB_shader_texture_lod"},
        {"GL_EXT_draw_instanced", "GL_ARB_draw_instanced"},
        {"gl_InstanceIDEXT", "gl_InstanceIDARB"},
    };
    for (const auto& r : kRenames) replaceString(source, r[0], r[1], 0);
    static const char* const kExtensions[] = {
        "GL_OES_standard_derivatives", "GL_EXT_shadow_samplers", "GL_EXT_frag_depth",
        "GL_EXT_draw_buffers", "GL_EXT_shader_framebuffer_fetch",
    };
    for (const char* e : kExtensions) regexReplace(source, e);
}

void convertGles2(std::string& source) {
    static const std::regex kPrecision("precision.*;|lowp|mediump|highp|invariant");
    source = std::regex_replace(source, kPrecision, "");
    convertCommon(source);
}

void convertGles3(std::string& source) {
    static const std::regex kVersion300("version.*300.*");
    const bool es300 = std::regex_search(source, kVersion300);
    convertCommon(source);
    source.insert(0, es300 ? "#version 330\n" : "#version 100\n");
}

}  // namespace VRC::shadertext
