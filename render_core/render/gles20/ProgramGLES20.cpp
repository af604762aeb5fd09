#include "render_core/render/gles20/ProgramGLES20.h"

#include "render_core/render/internal/ShaderText.h"

namespace VRC {

namespace {
const GLProgramFlavor kFlavor{"ProgramGLES20", false, 3};
}  // namespace

ProgramGLES20::ProgramGLES20(const std::string& name) : GLProgramCommon(name, kFlavor) {}

void ProgramGLES20::convertToOpenGLShader(std::string& source) { shadertext::convertGles2(source); }

}  // namespace VRC
