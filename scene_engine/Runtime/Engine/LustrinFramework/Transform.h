#pragma once
// The placing component: local position, orientation and scale relative to a
// parent transform, the matching local matrix, a lazily computed world
// matrix, the ordered child list (the scene hierarchy) and change listeners.
// World matrices are recomputed on demand when read after a change, never by
// a system pass.  Frame thread only.

#include <vector>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Quaternionf.h"
#include "foundation/Math/Vector3f.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Component.h"

namespace LustrinEngine {

class ProxyVector3f;

enum TransformChangedEvent {
    ATTACHED = 1,
    DETACHED = 2,
    SCALE_CHANGED = 4,
    ORIENTATION_CHANGED = 8,
    POSITION_CHANGED = 16,
    MATRIX_CHANGED = 28,
};

class TransformListener {
public:
    virtual ~TransformListener() = default;
    virtual void onTransformChanged(TransformChangedEvent e) = 0;
};

Quaternionf NormalizeSafe(const Quaternionf& q);
float InverseSafe(float x);
Vector3f InverseSafe(const Vector3f& v);
float MakeNice(float x);
Vector3f MakeNice(const Vector3f& v);
inline Vector3f operator/(const Vector3f& a, const Vector3f& b) { return {a.x / b.x, a.y / b.y, a.z / b.z}; }

class Transform : public Component {
    LTG_DECLARE_RTTI(Transform)
public:
    enum DirtyBit : unsigned char {
        LOCAL_DIRTY = 1,        // local matrix to rebuild from position, orientation, scale
        WORLD_DIRTY = 2,        // world matrix to recompute
        DECOMPOSE_DIRTY = 4,    // local matrix set directly; values to decompose before use
    };

    Transform();

    virtual void setWorldPosition(const Vector3f& p);
    virtual const Matrix4x4f& getLocalMatrix() const;
    virtual void onTransformChanged(TransformChangedEvent e);
    void onNotifyDetachedToEntity() override;

    // Local values.
    const Vector3f& getLocalPosition() const;
    const Vector3f& getLocalScale() const;
    const Quaternionf& getLocalOrientation() const;
    void setLocalPosition(const Vector3f& p);
    void setLocalScale(const Vector3f& s);
    void setLocalOrientation(const Quaternionf& q);
    void setLocalMatrix(const Matrix4x4f& m);
    Vector3f getLocalEulerAngles() const;
    void setLocalEulerAngles(const Vector3f& degrees);
    void setLocalRotationSafe(const Quaternionf& q) { setLocalOrientation(NormalizeSafe(q)); }
    Vector3f getProxylocalPosition() const;
    void setProxylocalPosition(const Vector3f& p) { setLocalPosition(p); }

    // World values.
    const Matrix4x4f& getWorldMatrix() const;
    Matrix4x4f getLocalToWorldMatrix() const { return getWorldMatrix(); }
    Vector3f getWorldPosition() const;
    Vector3f getWorldScale() const;
    Quaternionf getWorldOrientation() const;
    Vector3f getWorldEulerAngles() const;
    void setWorldEulerAngles(const Vector3f& degrees);
    void setWorldOrientation(const Quaternionf& q);
    void setWorldRotationSafe(const Quaternionf& q) { setWorldOrientation(NormalizeSafe(q)); }
    void setWorldScale(const Vector3f& s);
    void setWorldMatrix(const Matrix4x4f& m);
    Vector3f getRightVector() const { return axis(0); }
    Vector3f getUpVector() const { return axis(1); }
    Vector3f getForwardVector() const { return axis(2); }
    void setRightVector(const Vector3f& v) { alignAxis(0, v); }
    void setUpVector(const Vector3f& v) { alignAxis(1, v); }
    void setForwardVector(const Vector3f& v) { alignAxis(2, v); }
    void lookAt(const Vector3f& target, const Vector3f& up);
    Quaternionf getRotation() const;
    Vector3f TransformDirection(const Vector3f& d) const { return getRotation() * d; }
    Vector3f InverseTransformDirection(const Vector3f& d) const { return Conjugate(getRotation()) * d; }
    Vector3f TransformPoint(Vector3f p) const;
    Vector3f InverseTransformPoint(Vector3f p) const;
    void getPositionAndRotation(Vector3f& pos, Quaternionf& rot) const;
    Matrix4x4f getLocalToWorldMatrixNoScale() const;
    void getLocalToWorldMatrixNoScale(Matrix4x4f& out) const { out = getLocalToWorldMatrixNoScale(); }
    Matrix4x4f getWorldToLocalMatrixNoScale() const;
    Matrix4x4f getWorldToLocalMatrix() const;
    bool CalculateLocalTransformMatrix(Matrix4x4f& out) const;
    void RecalculateTransformType();
    int getTransformType() const { return m_transformType; }

    // Hierarchy.  addTransform refuses the transform itself and its ancestors:
    // a cycle would recurse without end through world matrices and propagation.
    bool addTransform(Transform* child);
    bool removeTransform(Transform* child);
    int findTransform(Transform* child) const;
    void removeAllTransforms();
    void setSiblingIndex(int index);
    void setAsFirstSibling() { setSiblingIndex(0); }
    void setAsLastSibling();
    Transform* getParentTransform() const { return m_parent; }
    void setParentTransform(Transform* parent) { m_parent = parent; }
    // A copy: the hierarchy changes only through the operations above, which
    // keep the parent links and the child pointer array in step.
    Vector getTransforms() const { return m_children.copy(); }
    void setTransforms(const Vector& children);
    int getChildCount() const { return int(m_childPtrs.size()); }
    Transform* getChild(int i) const;
    void addTransformChangedListener(TransformListener* listener);
    void removeTransformChangedListener(TransformListener* listener);
    bool isDynamicWorldMatrix() const;
    unsigned char getDirtyBits() const { return m_dirty; }

protected:
    ~Transform() override;

private:
    // Brings position, scale and orientation up to date from a directly set
    // matrix; `keep` names the parts the caller is about to replace.
    void decompose(bool position, bool scale, bool orientation) const;
    void syncLocal() const { if (m_dirty & DECOMPOSE_DIRTY) decompose(true, true, true); }
    Matrix4x4f worldOrLocal() const { return m_parent ? getWorldMatrix() : getLocalMatrix(); }
    Vector3f axis(int c) const;
    void alignAxis(int c, const Vector3f& v);
    void parentDecompose(Vector3f* p, Vector3f* s, Quaternionf* q) const;
    // The change walk itself; onTransformChanged is its overridable entry.
    void propagateChanged(TransformChangedEvent e);
    // Marks every transform below this one world-dirty, level by level, when
    // nobody there can observe the walk (no listeners, no subclass).  False,
    // with nothing changed, when someone can: then the ordered walk runs.
    bool markQuietSubtreeDirty();
    // Marks whether `child` is exactly a Transform, whose change walk the
    // parent may enter without the virtual call.
    static void noteExactType(Transform* child);

    // What a change propagation and a world-matrix read touch comes first and
    // together, so a walk over a deep hierarchy stays within few cache lines
    // per transform.
    mutable unsigned char m_dirty = LOCAL_DIRTY | WORLD_DIRTY;
    unsigned char m_transformType = 2;
    bool m_exactTransform = false;  // see noteExactType
    bool m_hasListeners = false;    // m_listeners is not empty; read where the walk reads the rest
    Transform* m_parent = nullptr;
    // The children as plain pointers, in the order of m_children and changed
    // with it: the propagation walk reads these instead of the Variants.
    // The references are those m_children holds.
    std::vector<Transform*> m_childPtrs;
    std::vector<TransformListener*> m_listeners;
    mutable Matrix4x4f m_worldMatrix;
    mutable Matrix4x4f m_localMatrix;
    mutable Quaternionf m_localOrientation;
    mutable Vector3f m_localScale{1.0f, 1.0f, 1.0f};
    mutable Vector3f m_localPosition;
    Vector m_children;
    SharePtr<ProxyVector3f> m_positionProxy;
};

}  // namespace LustrinEngine
