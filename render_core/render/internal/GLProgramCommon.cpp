#include "render_core/render/internal/GLProgramCommon.h"

#include <GLES2/gl2.h>

#include "foundation/log/VQELog.h"
#include "render_core/render/gles20/GLFormat.h"
#include "render_core/render/internal/ShaderText.h"

namespace VRC {

GLProgramCommon::~GLProgramCommon() { glprogram::deleteProgram(m_programId); }

bool GLProgramCommon::prepare() {
    Program::prepare();
    if (m_relink) {
        glprogram::deleteProgram(m_programId);
        m_linked = false;
        m_relink = false;
    } else if (m_linked) {
        // A build that failed stays failed until a shader changes: it is
        // neither retried nor logged again.
        return m_programId != 0;
    }
    if (m_vertexShader && m_fragmentShader) {
        m_programId = buildProgram(m_vertexShader.get(), m_fragmentShader.get());
        m_linked = true;
        m_uniformLocations.clear();
        m_attributeLocations.clear();
        return m_programId != 0;
    }
    VQE_LOGE("%s::prepare: error vertex/fragment shader string is empty!", m_flavor.className);
    return false;
}

void GLProgramCommon::doApply() {
    if (m_programId == 0) return;
    glUseProgram(m_programId);
    checkGLError("glUseProgram");
}

int GLProgramCommon::getAttributeId(const std::string& name) {
    return glprogram::location(m_flavor, false, m_attributeLocations, m_programId, name);
}

int GLProgramCommon::getUniformId(const std::string& name) {
    return glprogram::location(m_flavor, true, m_uniformLocations, m_programId, name);
}

unsigned int GLProgramCommon::buildProgram(Shader* vertex, Shader* fragment) {
    if (!vertex || !fragment) return 0;
    return glprogram::buildProgram(m_flavor, vertex, fragment);
}

unsigned int GLProgramCommon::compileShader(unsigned int type, const char* text) {
    if (!text) return 0;
    return glprogram::compileShader(type, text);
}

void GLProgramCommon::replaceString(std::string& text, const std::string& from,
                                    const std::string& to, size_t start) {
    shadertext::replaceString(text, from, to, start);
}

void GLProgramCommon::regexReplace(std::string& text, const std::string& extension) {
    shadertext::regexReplace(text, extension);
}

}  // namespace VRC
