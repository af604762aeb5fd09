#include "render_core/render/gles20/ProgramGLES20.h"

#include <GLES2/gl2.h>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/internal/GLProgramBuild.h"
#include "render_core/render/internal/ShaderText.h"

namespace VRC {

namespace {
const GLProgramFlavor kFlavor{"ProgramGLES20", false, 3};
}  // namespace

ProgramGLES20::ProgramGLES20(const std::string& name) : Program(name) {}


ProgramGLES20::~ProgramGLES20() { glprogram::deleteProgram(m_programId); }

bool ProgramGLES20::prepare() {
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
    VQE_LOGE("ProgramGLES20::prepare: error vertex/fragment shader string is empty!");
    return false;
}

void ProgramGLES20::doApply() {
    if (m_programId == 0) return;
    glUseProgram(m_programId);
    checkGLError("glUseProgram");
}

int ProgramGLES20::getAttributeId(const std::string& name) {
    return glprogram::location(kFlavor, false, m_attributeLocations, m_programId, name);
}

int ProgramGLES20::getUniformId(const std::string& name) {
    return glprogram::location(kFlavor, true, m_uniformLocations, m_programId, name);
}

unsigned int ProgramGLES20::buildProgram(Shader* vertex, Shader* fragment) {
    if (!vertex || !fragment) return 0;
    return glprogram::buildProgram(kFlavor, vertex, fragment);
}

unsigned int ProgramGLES20::compileShader(unsigned int type, const char* text) {
    if (!text) return 0;
    return glprogram::compileShader(type, text);
}

void ProgramGLES20::replaceString(std::string& text, const std::string& from,
                                  const std::string& to, size_t start) {
    shadertext::replaceString(text, from, to, start);
}

void ProgramGLES20::regexReplace(std::string& text, const std::string& extension) {
    shadertext::regexReplace(text, extension);
}

void ProgramGLES20::convertToOpenGLShader(std::string& source) { shadertext::convertGles2(source); }

}  // namespace VRC
