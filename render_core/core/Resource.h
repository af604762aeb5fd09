#pragma once
// Base of every named render resource (states, pipelines, targets, programs,
// shaders, textures): a name and a free-form tag.

#include <string>

#include "render_core/core/Referenced.h"

namespace VRC {

class Resource : public Referenced {
public:
    Resource() = default;
    explicit Resource(const std::string& name) : m_name(name) {}
    // A null name is taken as empty.
    explicit Resource(const char* name) : m_name(name ? name : "") {}
    ~Resource() override = default;

    void setName(const std::string& name) { m_name = name; }
    void setName(const char* name) { m_name = name ? name : ""; }
    const std::string& getName() const { return m_name; }
    void setTag(const std::string& tag) { m_tag = tag; }
    const std::string& getTag() const { return m_tag; }

protected:
    std::string m_name;
    std::string m_tag;
};

}  // namespace VRC
