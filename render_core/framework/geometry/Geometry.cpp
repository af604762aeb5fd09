#include "render_core/framework/geometry/Geometry.h"

namespace VRC {

namespace {

// Built once, copied into every geometry (copying avoids rehashing).
const Name& referencedName() {
    static const Name name("Referenced");
    return name;
}

const Name& geometryName() {
    static const Name name("Geometry");
    return name;
}

}  // namespace

Geometry::Geometry() : m_baseClassType(referencedName()), m_classType(geometryName()) {}

Geometry::Geometry(const Geometry& o)
    : Referenced(), m_dirty(o.m_dirty), m_baseClassType(o.m_baseClassType), m_classType(o.m_classType) {}

Geometry& Geometry::operator=(const Geometry& o) {
    m_dirty = o.m_dirty;
    m_baseClassType = o.m_baseClassType;
    m_classType = o.m_classType;
    return *this;
}

}  // namespace VRC
