#include "render_core/core/ProgramManager.h"

#include <cstdio>
#include <functional>

#include "foundation/log/VQELog.h"

namespace VRC {

ProgramManager::~ProgramManager() { clear(); }

SharePtr<Program> ProgramManager::createProgram(const std::string& name,
                                                const std::string& vertexSource,
                                                const std::string& fragmentSource) {
    SharePtr<Program> program(generateProgram(name, vertexSource, fragmentSource));
    if (!program) VQE_LOGE("ProgramManager: Error create program %s fail!", name.c_str());
    return program;
}

SharePtr<Program> ProgramManager::createProgram(const char* name, const char* vertexSource,
                                                const char* fragmentSource) {
    return createProgram(std::string(name ? name : ""), std::string(vertexSource ? vertexSource : ""),
                         std::string(fragmentSource ? fragmentSource : ""));
}

SharePtr<Program> ProgramManager::createProgram(const std::string& name, Shader* vertex,
                                                Shader* fragment) {
    SharePtr<Program> program(
        generateProgram(name, SharePtr<Shader>(vertex), SharePtr<Shader>(fragment)));
    if (!program) VQE_LOGE("ProgramManager: Error create program %s fail!", name.c_str());
    return program;
}

SharePtr<Program> ProgramManager::getProgram(const std::string& name) const {
    auto it = m_programs.find(name);
    return it == m_programs.end() ? SharePtr<Program>() : it->second;
}

bool ProgramManager::addProgram(const SharePtr<Program>& program) {
    if (!program) return false;
    const std::string& name = program->getName();
    if (m_programs.count(name)) {
        VQE_LOGD("ProgramManager::addProgram: program = %s alreadly exsit;", name.c_str());
        return false;
    }
    m_programs.emplace(name, program);
    return true;
}

SharePtr<Program> ProgramManager::getOrCreateProgram(const std::string& name,
                                                     const std::string& vertexSource,
                                                     const std::string& fragmentSource) {
    SharePtr<Program> program = getProgram(name);
    if (program) return program;
    program = createProgram(name, vertexSource, fragmentSource);
    if (program) addProgram(program);
    return program;
}

std::string ProgramManager::nameForSources(const std::string& base, const std::string& vertexSource,
                                           const std::string& fragmentSource) {
    char suffix[24];
    std::snprintf(suffix, sizeof(suffix), "#%016zx", std::hash<std::string>()(vertexSource + '\n' + fragmentSource));
    return base + suffix;
}

void ProgramManager::removeProgram(const std::string& name) { m_programs.erase(name); }

void ProgramManager::clear() { m_programs.clear(); }

}  // namespace VRC
