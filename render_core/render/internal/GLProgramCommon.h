#pragma once
// What the GLES 2 and GLES 3 programs share: compiles and links the two
// shaders on the first prepare() and again after a shader's text changed,
// binds the GL program and answers attribute and uniform locations from
// per-build caches.  A failed build is not retried until a shader is replaced
// or edited.  GL thread only; destruction deletes the GL program.  A version
// adds its log texts (the flavor) and its desktop-GL shader conversion.

#include <string>

#include "render_core/core/Program.h"
#include "render_core/render/internal/GLProgramBuild.h"

namespace VRC {

class GLProgramCommon : public Program {
public:
    ~GLProgramCommon() override;

    int getAttributeId(const std::string& name) override;
    int getUniformId(const std::string& name) override;
    void doApply() override;
    // True when the current shaders are built into a GL program; false when a
    // shader is missing or the build failed.  A failed build is logged once
    // and answers false until a shader is replaced or edited.
    bool prepare() override;

    // The GL program name for the two shaders, or 0.
    unsigned int buildProgram(Shader* vertex, Shader* fragment);
    // The GL shader name, or 0.
    unsigned int compileShader(unsigned int type, const char* text);

    // Desktop-OpenGL rewriting of shader text (not used when building).
    static void replaceString(std::string& text, const std::string& from, const std::string& to,
                              size_t start);
    static void regexReplace(std::string& text, const std::string& extension);

protected:
    GLProgramCommon(const std::string& name, const GLProgramFlavor& flavor)
        : Program(name), m_flavor(flavor) {}

private:
    const GLProgramFlavor& m_flavor;
};

}  // namespace VRC
