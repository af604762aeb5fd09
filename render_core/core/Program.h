#pragma once
// A vertex and a fragment shader that the GL back end builds into one GL
// program.  The base keeps the shaders and decides when a rebuild is due; the
// GL classes build, bind and answer locations (with per-build caches).
// Programs are shared (reference counted) between the program manager and
// render states, and must be created, used and destroyed on the GL thread.

#include <map>
#include <string>

#include "render_core/core/Resource.h"
#include "render_core/core/Shader.h"
#include "render_core/core/SharePtr.h"

namespace VRC {

class Program : public Resource {
public:
    explicit Program(const std::string& name) : Resource(name) {}
    explicit Program(const char* name) : Resource(name) {}
    ~Program() override = default;

    // GL locations; -1 when the program has no such name.
    virtual int getAttributeId(const std::string& name) = 0;
    virtual int getUniformId(const std::string& name) = 0;
    // Makes the program current.
    virtual void doApply() = 0;
    // Turns shader text changes into a rebuild request; overrides run this first.
    virtual bool prepare();

    // Puts the shader into the slot of its type (vertex, fragment, third); a
    // shader of another type is not stored.  Any call marks the program unlinked.
    void setShader(const SharePtr<Shader>& shader);
    SharePtr<Shader> getShader(Shader::ShaderType type) const;

    // prepare() then doApply().
    bool apply();

    bool isLinked() const { return m_linked; }
    bool needsRelink() const { return m_relink; }
    unsigned int getProgramId() const { return m_programId; }

protected:
    SharePtr<Shader> m_vertexShader;
    SharePtr<Shader> m_fragmentShader;
    SharePtr<Shader> m_thirdShader;
    bool m_linked = false;
    unsigned int m_programId = 0;
    std::map<std::string, int> m_uniformLocations;
    std::map<std::string, int> m_attributeLocations;
    bool m_relink = false;
};

}  // namespace VRC
