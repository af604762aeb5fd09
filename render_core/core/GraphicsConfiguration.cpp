#include "render_core/core/GraphicsConfiguration.h"

#include <cstring>

namespace VRC {

bool GraphicsConfiguration::checkForExtension(const std::string& name) const {
    if (!m_extensions || name.empty()) {
        return false;
    }
    const size_t len = name.size();
    for (const char* p = std::strstr(m_extensions, name.c_str()); p;
         p = std::strstr(p + 1, name.c_str())) {
        bool startsWord = (p == m_extensions) || p[-1] == ' ';
        bool endsWord = p[len] == '\0' || p[len] == ' ';
        if (startsWord && endsWord) {
            return true;
        }
    }
    return false;
}

int GraphicsConfiguration::textureUnitLimit(int reported, bool gles3) {
    if (reported <= 0) {
        return gles3 ? 32 : 8;
    }
    const int cap = gles3 ? 32 : 16;
    return reported > cap ? cap : reported;
}

namespace {
int limitOf(int read, int minimum) { return read > 0 ? read : minimum; }
}  // namespace

bool GraphicsConfiguration::fitsVertexStage(const GraphicsConfiguration* config, int vectors) {
    return vectors <= limitOf(config ? config->m_maxVertexUniformVectors : 0, kMinVertexUniformVectors);
}

bool GraphicsConfiguration::fitsFragmentStage(const GraphicsConfiguration* config, int vectors) {
    return vectors <= limitOf(config ? config->m_maxFragmentUniformVectors : 0, kMinFragmentUniformVectors);
}

}  // namespace VRC
