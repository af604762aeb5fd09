#pragma once
// Base of the render core's 2D shapes.  A class is recognised by the id of
// its class-type name (VRC::Name), e.g. getClassType().getID() ==
// Polygon::classTypeStatic().getID().  The dirty flag tells a mesh built from
// the geometry to rebuild; the mesh clears it.

#include "render_core/core/Name.h"
#include "render_core/core/Referenced.h"

namespace VRC {

class Geometry : public Referenced {
public:
    Geometry();
    Geometry(const Geometry& o);
    Geometry& operator=(const Geometry& o);
    ~Geometry() override = default;

    virtual const Name& getBaseClassType() const { return m_baseClassType; }
    virtual const Name& getClassType() const { return m_classType; }
    virtual bool serialize() { return true; }
    virtual bool deSerialize() { return true; }

    bool isDirty() const { return m_dirty; }
    void setDirty(bool dirty = true) { m_dirty = dirty; }
    void clearDirty() { m_dirty = false; }

protected:
    bool m_dirty = false;
    Name m_baseClassType;
    Name m_classType;
};

// A closed loop of points.
class Loop : public Geometry {};

// A parametric curve.
class Curve : public Geometry {};

}  // namespace VRC
