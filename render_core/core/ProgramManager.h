#pragma once
// Programs by name, so that features share them.  The engine owns the
// manager; its GL subclass makes programs of the engine's GL version.  The
// manager and the programs it holds live on the GL thread: clearing or
// destroying it deletes GL programs.

#include <string>
#include <unordered_map>

#include "render_core/core/Program.h"
#include "render_core/core/Shader.h"
#include "render_core/core/SharePtr.h"

namespace VRC {

class ProgramManager {
public:
    ProgramManager() = default;
    virtual ~ProgramManager();
    ProgramManager(const ProgramManager&) = delete;
    ProgramManager& operator=(const ProgramManager&) = delete;

    // A new, unregistered program at reference count 0, holding shaders built
    // from the sources (compiled on its first prepare()).
    virtual Program* generateProgram(const std::string& name, const std::string& vertexSource,
                                     const std::string& fragmentSource) = 0;
    virtual Program* generateProgram(const std::string& name, SharePtr<Shader> vertex,
                                     SharePtr<Shader> fragment) = 0;

    // generateProgram, logged when it fails; the program is not registered.
    SharePtr<Program> createProgram(const std::string& name, const std::string& vertexSource,
                                    const std::string& fragmentSource);
    SharePtr<Program> createProgram(const char* name, const char* vertexSource,
                                    const char* fragmentSource);
    // The shaders are taken over: one at reference count 0 that the program
    // does not keep is released.
    SharePtr<Program> createProgram(const std::string& name, Shader* vertex, Shader* fragment);

    SharePtr<Program> getProgram(const std::string& name) const;
    // Registers under the program's name; false (logged) when the name is taken
    // or the program is null.
    bool addProgram(const SharePtr<Program>& program);
    // The registered program, or a new one that is then registered.
    SharePtr<Program> getOrCreateProgram(const std::string& name, const std::string& vertexSource,
                                         const std::string& fragmentSource);
    // `base` with a hash of both sources: programs are shared by name, so a
    // name that several texts use ("smooth" in two packages) must carry its text.
    static std::string nameForSources(const std::string& base, const std::string& vertexSource,
                                      const std::string& fragmentSource);
    void removeProgram(const std::string& name);
    void clear();
    size_t getProgramCount() const { return m_programs.size(); }

private:
    std::unordered_map<std::string, SharePtr<Program>> m_programs;
};

}  // namespace VRC
