#pragma once
// The base of every value a render state sends to its program by name: typed
// data buffers and texture bindings.  Uniforms are reference counted and
// shared between render states and the clones kept by queued commands.
// GL thread only.

#include <string>

#include "render_core/core/Referenced.h"
#include "render_core/core/RenderEnums.h"

namespace VRC {

template <class T>
class ICloneObject {
public:
    virtual ~ICloneObject() = default;
    // A new object at reference count 0, for the caller to wrap.
    virtual T* clone() = 0;
};

class Uniform : public Referenced, public ICloneObject<Uniform> {
public:
    Uniform() = default;
    explicit Uniform(const std::string& name) : m_name(name) {}
    explicit Uniform(const char* name) : m_name(name ? name : "") {}
    ~Uniform() override = default;

    DataType getType() const { return m_type; }
    void setType(DataType type) { m_type = type; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }

    // The feature changes this value between pushes of the same render state,
    // so every queued command keeps its own clone.
    bool m_dynamic = false;

protected:
    DataType m_type = DT_NONE;
    std::string m_name;
    bool m_ownsData = true;
};

}  // namespace VRC
