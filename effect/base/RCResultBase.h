#pragma once
// A named result that one feature publishes in the render cache and others
// read.  Held through VRC::SharePtr; a new result starts at reference count 0.

#include <string>

#include "render_core/core/Referenced.h"

namespace VQE {

class RCResultBase : public VRC::Referenced {
public:
    explicit RCResultBase(const std::string& name) : m_name(name) {}
    ~RCResultBase() override = default;

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

protected:
    std::string m_name;
};

}  // namespace VQE
