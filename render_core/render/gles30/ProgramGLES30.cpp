#include "render_core/render/gles30/ProgramGLES30.h"

#include <GLES2/gl2.h>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles30/GLFormat30.h"
#include "render_core/render/internal/GLProgramBuild.h"
#include "render_core/render/internal/ShaderText.h"

namespace VRC {

namespace {
const GLProgramFlavor kFlavor{"ProgramGLES30", true, 5};
}  // namespace

ProgramGLES30::ProgramGLES30(const std::string& name) : Program(name) {}
ProgramGLES30::ProgramGLES30(const char* name) : Program(name) {}

ProgramGLES30::~ProgramGLES30() { glprogram::deleteProgram(m_programId); }

bool ProgramGLES30::prepare() {
    Program::prepare();
    if (m_relink) {
        glprogram::deleteProgram(m_programId);
        m_linked = false;
        m_relink = false;
    } else if (m_linked) {
        return true;
    }
    if (m_vertexShader && m_fragmentShader) {
        m_programId = buildProgram(m_vertexShader.get(), m_fragmentShader.get());
        m_linked = true;
        m_uniformLocations.clear();
        m_attributeLocations.clear();
        return true;
    }
    VQE_LOGE("ProgramGLES30::prepare: error vertex/fragment shader string is empty!");
    return false;
}

void ProgramGLES30::doApply() {
    if (m_programId == 0) return;
    glUseProgram(m_programId);
    GLFormat30::checkGLError("glUseProgram");
}

int ProgramGLES30::getAttributeId(const std::string& name) {
    return glprogram::location(kFlavor, false, m_attributeLocations, m_programId, name);
}

int ProgramGLES30::getUniformId(const std::string& name) {
    return glprogram::location(kFlavor, true, m_uniformLocations, m_programId, name);
}

unsigned int ProgramGLES30::buildProgram(Shader* vertex, Shader* fragment) {
    if (!vertex || !fragment) return 0;
    return glprogram::buildProgram(kFlavor, vertex, fragment);
}

unsigned int ProgramGLES30::compileShader(unsigned int type, const char* text) {
    if (!text) return 0;
    return glprogram::compileShader(type, text);
}

void ProgramGLES30::replaceString(std::string& text, const std::string& from,
                                  const std::string& to, size_t start) {
    shadertext::replaceString(text, from, to, start);
}

void ProgramGLES30::regexReplace(std::string& text, const std::string& extension) {
    shadertext::regexReplace(text, extension);
}

void ProgramGLES30::convertToOpenGLShader(std::string& source) { shadertext::convertGles3(source); }

}  // namespace VRC
