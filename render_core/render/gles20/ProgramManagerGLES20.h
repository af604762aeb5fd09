#pragma once
// Makes OpenGL ES 2.0 programs for the program manager of a GLES 2 engine.

#include <string>

#include "render_core/core/ProgramManager.h"

namespace VRC {

class ProgramManagerGLES20 : public ProgramManager {
public:
    ~ProgramManagerGLES20() override = default;

    Program* generateProgram(const std::string& name, const std::string& vertexSource,
                             const std::string& fragmentSource) override;
    // With a null shader the program gets no shaders at all (logged); its
    // prepare() then fails.
    Program* generateProgram(const std::string& name, SharePtr<Shader> vertex,
                             SharePtr<Shader> fragment) override;

};

}  // namespace VRC
