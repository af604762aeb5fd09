#pragma once
// A named container of components.  Every entity carries a Transform2D and a
// BoundingBox2D from its construction; both stay for its whole life.

#include <string>
#include <vector>

#include "curve_engine/src/foundation2D/Component2D.h"
#include "render_core/core/Name.h"
#include "render_core/core/Resource.h"
#include "render_core/core/SharePtr.h"

namespace CurveEngine {

class Scene2D;

class Entity2D : public VRC::Resource {
public:
    Entity2D();
    explicit Entity2D(const VRC::Name& name);
    ~Entity2D() override;

    virtual Entity2D* clone() { return nullptr; }

    // The existing component of that class, or a new one from the registry;
    // null when the class is not registered.
    Component2D* addComponent(const VRC::Name& className);
    template <class T>
    T* addComponent() {
        return static_cast<T*>(addComponent(T::classTypeStatic()));
    }
    Component2D* getComponent(const VRC::Name& className) const;
    template <class T>
    T* getComponent() const {
        return static_cast<T*>(getComponent(T::classTypeStatic()));
    }
    // Detaches and removes; false when absent.  The transform and the bounding
    // box are refused (false): every later use of the entity relies on both.
    bool removeComponent(const VRC::Name& className);
    const std::vector<VRC::SharePtr<Component2D>>& getComponents() const { return m_components; }

    Transform2D* getTransform() const;

    void setVisible(bool visible);
    bool isVisible() const { return m_visible; }
    bool isInheriteVisible() const;
    void setLayer(unsigned layer);
    unsigned getLayer() const { return m_layer; }
    unsigned getInheriteLayer() const;
    void setOrderInLayer(int order) { m_orderInLayer = order; }
    int getOrderInLayer() const { return m_orderInLayer; }
    int getInheriteOrderInLayer() const;
    const std::string& getEntityName() const { return getName(); }

    void setScene(Scene2D* scene) { m_scene = scene; }
    Scene2D* getScene() const { return m_scene; }
    // The entity of the parent transform, or null for a root.
    Entity2D* getParentEntity() const;

private:
    void addBuiltInComponents();

    VRC::SharePtr<Component2D> m_transform;
    std::vector<VRC::SharePtr<Component2D>> m_components;
    Scene2D* m_scene = nullptr;
    unsigned m_layer = 0;
    bool m_visible = true;
    int m_orderInLayer = 0;
};

}  // namespace CurveEngine
