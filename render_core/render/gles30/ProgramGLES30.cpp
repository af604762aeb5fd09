#include "render_core/render/gles30/ProgramGLES30.h"

#include "render_core/render/internal/ShaderText.h"

namespace VRC {

namespace {
const GLProgramFlavor kFlavor{"ProgramGLES30", true, 5};
}  // namespace

ProgramGLES30::ProgramGLES30(const std::string& name) : GLProgramCommon(name, kFlavor) {}
ProgramGLES30::ProgramGLES30(const char* name) : ProgramGLES30(std::string(name ? name : "")) {}

void ProgramGLES30::convertToOpenGLShader(std::string& source) { shadertext::convertGles3(source); }

}  // namespace VRC
