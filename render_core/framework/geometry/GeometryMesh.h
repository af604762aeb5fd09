#pragma once
// A render object built from a 2D geometry.  The mesh holds a reference to its
// geometry; the owner calls updateMesh() whenever the geometry may have changed.

#include "render_core/core/RenderObject.h"
#include "render_core/core/SharePtr.h"
#include "render_core/framework/geometry/Geometry.h"

namespace VRC {

class GeometryMesh : public RenderObject {
public:
    GeometryMesh() = default;
    ~GeometryMesh() override = default;

    virtual void updateMesh() = 0;

    void setGeometry(Geometry* geometry) { m_geometry = geometry; }
    Geometry* getGeometry() const { return m_geometry.get(); }

protected:
    SharePtr<Geometry> m_geometry;
};

}  // namespace VRC
