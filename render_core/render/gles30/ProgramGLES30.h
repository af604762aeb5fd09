#pragma once
// The OpenGL ES 3.0 program (see GLProgramCommon.h for what it does).

#include <string>

#include "render_core/render/internal/GLProgramCommon.h"

namespace VRC {

class ProgramGLES30 : public GLProgramCommon {
public:
    explicit ProgramGLES30(const std::string& name);
    explicit ProgramGLES30(const char* name);

    static void convertToOpenGLShader(std::string& source);
};

}  // namespace VRC
