#pragma once
// The OpenGL ES 2.0 program (see GLProgramCommon.h for what it does).

#include <string>

#include "render_core/render/internal/GLProgramCommon.h"

namespace VRC {

class ProgramGLES20 : public GLProgramCommon {
public:
    explicit ProgramGLES20(const std::string& name);

    static void convertToOpenGLShader(std::string& source);
};

}  // namespace VRC
