#pragma once
// GLSL source text of one shader stage.  The text compiled is the source
// header followed directly by the source.  Editing either after a program was
// built marks the shader changed, and the next prepare() of every program
// holding it rebuilds.  GL thread only.

#include <string>

#include "render_core/core/Resource.h"

namespace VRC {

class Shader : public Resource {
public:
    enum ShaderType : int32_t {
        SHADER_NONE = 0,
        SHADER_VERTEX = 1,
        SHADER_FRAGMENT = 2,
        SHADER_THIRD = 3,
    };

    // A new shader at reference count 0.
    static Shader* create(const std::string& name, ShaderType type, const std::string& source);
    static Shader* create(const char* name, ShaderType type, const char* source);

    Shader(const std::string& name, ShaderType type) : Resource(name), m_type(type) {}
    ~Shader() override = default;

    void setSource(const std::string& text);
    void setSource(const char* text) { setSource(std::string(text ? text : "")); }
    void setSourceHeader(const std::string& text);
    void setSourceHeader(const char* text) { setSourceHeader(std::string(text ? text : "")); }
    const std::string& getSource() const { return m_source; }
    const std::string& getSourceHeader() const { return m_sourceHeader; }
    // The text handed to the compiler.
    std::string getFullSource() const { return m_sourceHeader + m_source; }

    ShaderType getType() const { return m_type; }
    // The file the source came from, for writing a material back out.
    const std::string& getSourcePath() const { return m_sourcePath; }
    void setSourcePath(const std::string& path) { m_sourcePath = path; }
    bool isChanged() const { return m_changed; }
    void setChanged(bool changed) { m_changed = changed; }

private:
    std::string m_sourcePath;
    std::string m_extra;
    std::string m_sourceHeader;
    std::string m_source;
    ShaderType m_type;
    bool m_changed = false;
};

}  // namespace VRC
