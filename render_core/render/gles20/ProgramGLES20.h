#pragma once
// The OpenGL ES 2.0 program: compiles and links its two shaders on the first
// prepare() and again after a shader's text changed, binds the GL program and
// answers attribute and uniform locations from per-build caches.  A failed
// build is not retried until a shader is replaced or edited.  GL thread only;
// destruction deletes the GL program.

#include <string>

#include "render_core/core/Program.h"

namespace VRC {

class ProgramGLES20 : public Program {
public:
    explicit ProgramGLES20(const std::string& name);

    ~ProgramGLES20() override;

    int getAttributeId(const std::string& name) override;
    int getUniformId(const std::string& name) override;
    void doApply() override;
    // True when a program has been built (or a build attempted) for the
    // current shaders; false when a shader is missing.
    bool prepare() override;

    // The GL program name for the two shaders, or 0.
    unsigned int buildProgram(Shader* vertex, Shader* fragment);
    // The GL shader name, or 0.
    unsigned int compileShader(unsigned int type, const char* text);

    // Desktop-OpenGL rewriting of shader text (not used when building).
    static void replaceString(std::string& text, const std::string& from, const std::string& to,
                              size_t start);
    static void regexReplace(std::string& text, const std::string& extension);
    static void convertToOpenGLShader(std::string& source);
};

}  // namespace VRC
