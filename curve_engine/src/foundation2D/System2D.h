#pragma once
// A per-scene worker that walks the components of one class and does the
// per-layer update (and, for drawing systems, the per-layer drawing).  The
// scene link is not counted: the scene owns its systems.

#include <functional>
#include <vector>

#include "curve_engine/src/foundation2D/Component2D.h"

namespace CurveEngine {

class Scene2D;

class System2D : public CurveClass {
    CURVE_CLASS_NAMES("System2D", "System2D")

public:
    virtual void onUpdate(unsigned layer, double time) = 0;

    // Calls `callback` with the component of class `className` of every
    // entity of the scene that has one, in entity order.  Walks a copy of the
    // entity list, so the callback may add or remove entities.  No enabled or
    // visibility filter.
    void getActivedComponentList(const VRC::Name& className,
                                 const std::function<void(Component2D*)>& callback) const;
    template <class T>
    std::vector<T*> getActivedComponentList() const {
        std::vector<T*> out;
        getActivedComponentList(T::classTypeStatic(),
                                [&](Component2D* c) { out.push_back(static_cast<T*>(c)); });
        return out;
    }

    void setScene(Scene2D* scene) { m_scene = scene; }
    Scene2D* getScene() const { return m_scene; }

protected:
    Scene2D* m_scene = nullptr;
};

}  // namespace CurveEngine
