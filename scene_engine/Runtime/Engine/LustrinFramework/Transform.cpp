#include "scene_engine/Runtime/Engine/LustrinFramework/Transform.h"

#include <cmath>
#include <cstring>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "foundation/Math/Rotation.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ProxyPrimitive.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Entity.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Scene.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(Transform, Component, "Transform", "LustrinEngine::Transform",
               // Transforms reference each other (parent, children): each is a document of its own.
               m_local = true;
               Property::bind("localPosition", &Transform::getProxylocalPosition, &Transform::setProxylocalPosition, 7);
               Property::bind("localScale", &Transform::getLocalScale, &Transform::setLocalScale, 7);
               Property::bind("localOrientation", &Transform::getLocalOrientation, &Transform::setLocalOrientation, 7);
               Property::bind("localMatrix", &Transform::getLocalMatrix, &Transform::setLocalMatrix, 6);
               Property::bind("localEulerAngle", &Transform::getLocalEulerAngles, &Transform::setLocalEulerAngles, 2);
               Property::bind("worldPosition", &Transform::getWorldPosition, &Transform::setWorldPosition, 2);
               Property::bind("worldOrientation", &Transform::getWorldOrientation, &Transform::setWorldOrientation, 2);
               Property::bind("worldScale", &Transform::getWorldScale, &Transform::setWorldScale, 2);
               Property::bind("worldEulerAngle", &Transform::getWorldEulerAngles, &Transform::setWorldEulerAngles, 2);
               Property::bind("parent", &Transform::getParentTransform, &Transform::setParentTransform, 27);
               Property::bind("children", &Transform::getTransforms, &Transform::setTransforms, 3);
               Property::bind("right", &Transform::getRightVector, &Transform::setRightVector, 2);
               Property::bind("up", &Transform::getUpVector, &Transform::setUpVector, 2);
               Property::bind("forward", &Transform::getForwardVector, &Transform::setForwardVector, 2);
               Method::bind(Method::sig("addTransform", "childTrans"), &Transform::addTransform);
               Method::bind(Method::sig("removeTransform", "childTrans"), &Transform::removeTransform);
               Method::bind(Method::sig("getWorldPosition"), &Transform::getWorldPosition);
               Method::bind(Method::sig("setWorldPosition", "worldPos"), &Transform::setWorldPosition);
               Method::bind(Method::sig("getWorldScale"), &Transform::getWorldScale);
               Method::bind(Method::sig("setWorldScale", "worldScale"), &Transform::setWorldScale);
               Method::bind(Method::sig("getWorldOrientation"), &Transform::getWorldOrientation);
               Method::bind(Method::sig("setWorldOrientation", "worldOrientation"), &Transform::setWorldOrientation);
               Method::bind(Method::sig("setWorldMatrix", "worldMat"), &Transform::setWorldMatrix);
               Method::bind(Method::sig("getWorldMatrix"), &Transform::getWorldMatrix);
               Method::bind(Method::sig("lookAt", "target", "up"), &Transform::lookAt);)

namespace {

constexpr float kRadToDeg = 57.295776f;
constexpr float kDegToRad = 0.017453294f;
// How far ahead the level walk fetches transforms.
constexpr size_t kWalkAhead = 8;

Transform* transformAt(const Vector& list, int i) {
    Object* o = list[i].getObject();
    return o && o->isInstanceOfRTTI(Transform::getRTTIStatic()) ? static_cast<Transform*>(o) : nullptr;
}

// True when `target` is `root` or lies below it. Follows the child lists only:
// a loaded file fills those through the "children" property without parent
// links, so the parent chain cannot see a cycle made that way.
bool subtreeHolds(const Transform* root, const Transform* target) {
    std::vector<const Transform*> pending{root};
    std::unordered_set<const Transform*> seen;
    while (!pending.empty()) {
        const Transform* t = pending.back();
        pending.pop_back();
        if (t == target) return true;
        if (!seen.insert(t).second) continue;
        for (int i = 0; i < t->getChildCount(); ++i) {
            if (const Transform* c = t->getChild(i)) pending.push_back(c);
        }
    }
    return false;
}

float MakeNiceAbs(float x) {
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    const int exponent = int((bits >> 23) & 0xff);
    if (exponent > 150) return x;
    if (exponent < 104) return 0.0f;
    const float t = std::trunc(x);
    if (x - t < 1e-5f) return t;
    if (x - t > 0.99999f) return t + 1.0f;
    return x;
}

}  // namespace

Quaternionf NormalizeSafe(const Quaternionf& q) {
    const float len = Magnitude(q);
    if (len < Vector3f::epsilon) return Quaternionf::identity();
    return q / len;
}

float InverseSafe(float x) { return std::fabs(x) > Vector3f::epsilon ? 1.0f / x : 0.0f; }
Vector3f InverseSafe(const Vector3f& v) { return {InverseSafe(v.x), InverseSafe(v.y), InverseSafe(v.z)}; }
float MakeNice(float x) { return x < 0.0f ? -MakeNiceAbs(-x) : MakeNiceAbs(x); }
Vector3f MakeNice(const Vector3f& v) { return {MakeNice(v.x), MakeNice(v.y), MakeNice(v.z)}; }

Transform::Transform() { m_positionProxy = new ProxyVector3f(this, "localPosition", &m_localPosition); }

Transform::~Transform() {
    removeAllTransforms();
    // The proxy outlives us only when someone kept it; Object's teardown detaches it.
    m_positionProxy = nullptr;
}

// Local values.

void Transform::decompose(bool position, bool scale, bool orientation) const {
    Vector3f p, s;
    Quaternionf q;
    m_localMatrix.getDecompose(&p, &s, &q);
    if (position) m_localPosition = p;
    if (scale) m_localScale = s;
    if (orientation) m_localOrientation = q;
    m_dirty &= ~DECOMPOSE_DIRTY;
}

const Vector3f& Transform::getLocalPosition() const {
    syncLocal();
    return m_localPosition;
}
const Vector3f& Transform::getLocalScale() const {
    syncLocal();
    return m_localScale;
}
const Quaternionf& Transform::getLocalOrientation() const {
    syncLocal();
    return m_localOrientation;
}

void Transform::setLocalPosition(const Vector3f& p) {
    if (m_dirty & DECOMPOSE_DIRTY) decompose(false, true, true);
    m_localPosition = p;
    m_dirty |= LOCAL_DIRTY;
    onTransformChanged(POSITION_CHANGED);
}

void Transform::setLocalScale(const Vector3f& s) {
    if (m_dirty & DECOMPOSE_DIRTY) decompose(true, false, true);
    m_localScale = s;
    m_dirty |= LOCAL_DIRTY;
    onTransformChanged(SCALE_CHANGED);
}

void Transform::setLocalOrientation(const Quaternionf& q) {
    if (m_dirty & DECOMPOSE_DIRTY) decompose(true, true, false);
    m_localOrientation = q;
    m_dirty |= LOCAL_DIRTY;
    onTransformChanged(ORIENTATION_CHANGED);
}

void Transform::setLocalMatrix(const Matrix4x4f& m) {
    m_localMatrix = m;
    m_dirty = (m_dirty & ~LOCAL_DIRTY) | DECOMPOSE_DIRTY;
    onTransformChanged(MATRIX_CHANGED);
}

const Matrix4x4f& Transform::getLocalMatrix() const {
    if (m_dirty & LOCAL_DIRTY) {
        m_localMatrix.SetTRS(m_localPosition, m_localOrientation, m_localScale);
        m_dirty &= ~LOCAL_DIRTY;
    }
    return m_localMatrix;
}

Vector3f Transform::getLocalEulerAngles() const {
    return QuaternionToEuler(NormalizeSafe(getLocalOrientation())) * kRadToDeg;
}

void Transform::setLocalEulerAngles(const Vector3f& degrees) {
    setLocalRotationSafe(EulerToQuaternion(degrees * kDegToRad));
}

Vector3f Transform::getProxylocalPosition() const {
    syncLocal();
    return *m_positionProxy->getValuePointer();
}

// World values.

bool Transform::isDynamicWorldMatrix() const {
    Entity* e = getEntity();
    Scene* s = e ? e->getScene() : nullptr;
    return s && s->isDynamicTransform();
}

const Matrix4x4f& Transform::getWorldMatrix() const {
    if (!(m_dirty & WORLD_DIRTY) && !isDynamicWorldMatrix()) return m_worldMatrix;
    if (m_parent) {
        // A plain transform's own local matrix, without loading its virtual table.
        const Matrix4x4f& local = m_exactTransform ? Transform::getLocalMatrix() : getLocalMatrix();
        MultiplyMatrices4x4(m_parent->getWorldMatrix(), local, m_worldMatrix);
    } else {
        m_worldMatrix = getLocalMatrix();
    }
    m_dirty &= ~WORLD_DIRTY;
    return m_worldMatrix;
}

void Transform::parentDecompose(Vector3f* p, Vector3f* s, Quaternionf* q) const {
    Vector3f pp, ps;
    Quaternionf pq;
    m_parent->getWorldMatrix().getDecompose(&pp, &ps, &pq);
    if (p) *p = pp;
    if (s) *s = ps;
    if (q) *q = pq;
}

Vector3f Transform::getWorldPosition() const {
    if (!m_parent) return getLocalPosition();
    return getWorldMatrix().GetPosition();
}

Vector3f Transform::getWorldScale() const {
    if (!m_parent) return getLocalScale();
    Vector3f p, s;
    Quaternionf q;
    getWorldMatrix().getDecompose(&p, &s, &q);
    return s;
}

Quaternionf Transform::getWorldOrientation() const {
    if (!m_parent) return getLocalOrientation();
    Vector3f p, s;
    Quaternionf q;
    getWorldMatrix().getDecompose(&p, &s, &q);
    return q;
}

Vector3f Transform::getWorldEulerAngles() const {
    return QuaternionToEuler(NormalizeSafe(getWorldOrientation())) * kRadToDeg;
}

void Transform::setWorldEulerAngles(const Vector3f& degrees) {
    setWorldRotationSafe(EulerToQuaternion(degrees * kDegToRad));
}

void Transform::setWorldPosition(const Vector3f& p) {
    if (!m_parent) return setLocalPosition(p);
    Vector3f pp, ps;
    Quaternionf pq;
    parentDecompose(&pp, &ps, &pq);
    setLocalPosition((Conjugate(pq) * (p - pp)) / ps);
}

void Transform::setWorldOrientation(const Quaternionf& q) {
    if (!m_parent) return setLocalOrientation(q);
    Quaternionf pq;
    parentDecompose(nullptr, nullptr, &pq);
    setLocalOrientation(Conjugate(pq) * q);
}

void Transform::setWorldScale(const Vector3f& s) {
    if (!m_parent) return setLocalScale(s);
    Vector3f ps;
    parentDecompose(nullptr, &ps, nullptr);
    setLocalScale(s / ps);
}

void Transform::setWorldMatrix(const Matrix4x4f& m) {
    if (!m_parent) return setLocalMatrix(m);
    setLocalMatrix(m_parent->getWorldToLocalMatrix() * m);
}

Vector3f Transform::axis(int c) const { return Normalize(worldOrLocal().GetAxis(c)); }

void Transform::alignAxis(int c, const Vector3f& v) {
    Matrix4x4f w = worldOrLocal();
    w.alignAxisWith(c, v);
    setWorldMatrix(w);
}

void Transform::lookAt(const Vector3f& target, const Vector3f& up) {
    Matrix4x4f w = worldOrLocal();
    const Vector3f pos = w.GetPosition();
    const Vector3f dir = target - pos;
    const double len = std::sqrt(double(dir.x) * dir.x + double(dir.y) * dir.y + double(dir.z) * dir.z);
    if (len < 0.0001) return;
    const float sx = Magnitude(w.GetAxis(0));
    const float sy = Magnitude(w.GetAxis(1));
    const float sz = Magnitude(w.GetAxis(2));
    const Vector3f f = dir / float(len);
    const Vector3f r = Normalize(Cross(up, dir));
    const Vector3f u = Cross(f, r);
    const Vector3f cols[3] = {r * sx, u * sy, f * sz};
    for (int c = 0; c < 3; ++c) {
        for (int k = 0; k < 3; ++k) w.Get(k, c) = cols[c][k];
    }
    setWorldMatrix(w);
}

Quaternionf Transform::getRotation() const {
    Quaternionf q = getLocalOrientation();
    for (const Transform* p = m_parent; p; p = p->m_parent) q = p->getLocalOrientation() * q;
    return q;
}

Vector3f Transform::TransformPoint(Vector3f p) const {
    for (const Transform* t = this; t; t = t->m_parent) {
        p = t->m_localOrientation * Scale(p, t->m_localScale) + t->m_localPosition;
    }
    return p;
}

Vector3f Transform::InverseTransformPoint(Vector3f p) const {
    if (m_parent) p = m_parent->InverseTransformPoint(p);
    p = Conjugate(m_localOrientation) * (p - m_localPosition);
    if (m_transformType != 0) p = Scale(p, InverseSafe(m_localScale));
    return p;
}

void Transform::getPositionAndRotation(Vector3f& pos, Quaternionf& rot) const {
    pos = getLocalPosition();
    rot = getLocalOrientation();
    for (const Transform* a = m_parent; a; a = a->m_parent) {
        pos = a->getLocalOrientation() * Scale(pos, a->getLocalScale()) + a->getLocalPosition();
        rot = a->getLocalOrientation() * rot;
    }
}

Matrix4x4f Transform::getLocalToWorldMatrixNoScale() const {
    Vector3f p;
    Quaternionf q;
    getPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTR(p, q);
    return m;
}

Matrix4x4f Transform::getWorldToLocalMatrixNoScale() const {
    Vector3f p;
    Quaternionf q;
    getPositionAndRotation(p, q);
    Matrix4x4f m;
    m.SetTRInverse(p, q);
    return m;
}

Matrix4x4f Transform::getWorldToLocalMatrix() const {
    Matrix4x4f m;
    m.SetTRInverse(getLocalPosition(), getLocalOrientation());
    if (m_transformType != 0) {
        Matrix4x4f s;
        s.SetScale(InverseSafe(getLocalScale()));
        m = s * m;
    }
    return m_parent ? m * m_parent->getWorldToLocalMatrix() : m;
}

bool Transform::CalculateLocalTransformMatrix(Matrix4x4f& out) const {
    if (m_transformType != 0) {
        out.SetTRS(getLocalPosition(), getLocalOrientation(), getLocalScale());
        return true;
    }
    out.SetTR(getLocalPosition(), getLocalOrientation());
    return false;
}

void Transform::RecalculateTransformType() {
    const Vector3f& s = getLocalScale();
    if (std::fabs(s.x - s.y) < 1e-4f && std::fabs(s.y - s.z) < 1e-4f) {
        if (std::fabs(s.x - 1.0f) < 1e-4f) {
            m_transformType = 0;
        } else {
            m_transformType = s.x < 0.0f ? 6 : 1;
        }
    } else {
        m_transformType = s.x * s.y * s.z < 0.0f ? 6 : 2;
    }
}

// Hierarchy.

Transform* Transform::getChild(int i) const {
    return i >= 0 && size_t(i) < m_childPtrs.size() ? m_childPtrs[size_t(i)] : nullptr;
}

bool Transform::addTransform(Transform* child) {
    if (!child) return false;
    for (const Transform* a = this; a; a = a->m_parent) {
        if (a == child) return false;  // would close a cycle
    }
    SharePtr<Transform> keep(child);
    if (child->m_parent) child->m_parent->removeTransform(child);
    if (findTransform(child) >= 0) return false;
    child->m_parent = this;
    noteExactType(child);
    m_children.pushBack(Variant(child));
    m_childPtrs.push_back(child);
    child->onTransformChanged(ATTACHED);
    return true;
}

bool Transform::removeTransform(Transform* child) {
    const int at = findTransform(child);
    if (at < 0) return false;
    SharePtr<Transform> keep(child);
    child->m_parent = nullptr;
    m_children.remove(at);
    m_childPtrs.erase(m_childPtrs.begin() + at);
    child->onTransformChanged(DETACHED);
    return true;
}

int Transform::findTransform(Transform* child) const {
    for (size_t i = 0; i < m_childPtrs.size(); ++i) {
        if (m_childPtrs[i] == child) return int(i);
    }
    return -1;
}

void Transform::removeAllTransforms() {
    for (int i = 0; i < m_children.size(); ++i) {
        if (Transform* c = transformAt(m_children, i)) {
            if (c->m_parent == this) c->m_parent = nullptr;
        }
    }
    m_children.clear();
    m_childPtrs.clear();
}

void Transform::setSiblingIndex(int index) {
    if (index < 0 || !m_parent || index >= m_parent->m_children.size()) return;
    const int at = m_parent->findTransform(this);
    if (at < 0 || at == index) return;
    Variant self = m_parent->m_children[at];
    m_parent->m_children.remove(at);
    m_parent->m_children.insert(index, self);
    std::vector<Transform*>& ptrs = m_parent->m_childPtrs;
    ptrs.erase(ptrs.begin() + at);
    ptrs.insert(ptrs.begin() + index, this);
}

void Transform::setAsLastSibling() {
    if (m_parent) setSiblingIndex(m_parent->m_children.size() - 1);
}

void Transform::setTransforms(const Vector& children) {
    Vector old = m_children.copy();
    for (int i = 0; i < old.size(); ++i) {
        if (Transform* c = transformAt(old, i)) c->onTransformChanged(DETACHED);
    }
    // Only transforms may stand in the hierarchy: anything else is left out,
    // and so is a child that holds this transform below it (or is it), since
    // every walk down the hierarchy would then never end.
    Vector kept;
    for (int i = 0; i < children.size(); ++i) {
        Transform* c = transformAt(children, i);
        if (!c) continue;
        if (subtreeHolds(c, this)) {
            LE_LOGE("Transform: a child that holds its parent below it is left out");
            continue;
        }
        kept.pushBack(children[i]);
    }
    m_children = kept;
    m_childPtrs.clear();
    for (int i = 0; i < kept.size(); ++i) {
        m_childPtrs.push_back(transformAt(kept, i));
        noteExactType(m_childPtrs.back());
    }
    Vector now = m_children.copy();
    for (int i = 0; i < now.size(); ++i) {
        if (Transform* c = transformAt(now, i)) c->onTransformChanged(ATTACHED);
    }
}

void Transform::addTransformChangedListener(TransformListener* listener) {
    if (!listener) return;
    m_listeners.push_back(listener);
    m_hasListeners = true;
    listener->onTransformChanged(ATTACHED);
}

void Transform::removeTransformChangedListener(TransformListener* listener) {
    if (!listener) return;
    for (auto it = m_listeners.begin(); it != m_listeners.end(); ++it) {
        if (*it == listener) {
            m_listeners.erase(it);
            m_hasListeners = !m_listeners.empty();
            break;
        }
    }
    listener->onTransformChanged(DETACHED);
}

void Transform::noteExactType(Transform* child) { child->m_exactTransform = typeid(*child) == typeid(Transform); }

void Transform::onTransformChanged(TransformChangedEvent e) { propagateChanged(e); }

bool Transform::markQuietSubtreeDirty() {
    // A walk level by level over a flat list lets the loads of many
    // transforms overlap, where the ordered walk waits on each in turn.
    // Nothing in here calls out, so one list per thread serves every walk.
    thread_local std::vector<Transform*> found;
    found.clear();
    found.insert(found.end(), m_childPtrs.begin(), m_childPtrs.end());
    for (size_t i = 0; i < found.size(); ++i) {
        if (i + kWalkAhead < found.size()) __builtin_prefetch(&found[i + kWalkAhead]->m_dirty);
        Transform* t = found[i];
        if (!t->m_exactTransform || t->m_hasListeners) return false;
        if (t->isDynamicWorldMatrix()) {
            // It would stop the ordered walk: it and what hangs below it stay as they are.
            found[i] = nullptr;
            continue;
        }
        for (Transform* c : t->m_childPtrs) found.push_back(c);
    }
    m_dirty |= WORLD_DIRTY;
    for (Transform* t : found) {
        if (t) t->m_dirty |= WORLD_DIRTY;
    }
    return true;
}

void Transform::propagateChanged(TransformChangedEvent e) {
    if (isDynamicWorldMatrix()) return;
    if (!m_hasListeners && !m_childPtrs.empty() && markQuietSubtreeDirty()) return;
    m_dirty |= WORLD_DIRTY;
    // The live child list, by index and re-checked each step.  Each child is
    // also held by its entity's component list, so a listener below that
    // moves it elsewhere does not free it under us.
    for (size_t i = 0; i < m_childPtrs.size(); ++i) {
        if (i + 1 < m_childPtrs.size()) __builtin_prefetch(&m_childPtrs[i + 1]->m_dirty);
        Transform* c = m_childPtrs[i];
        if (c->m_exactTransform) {
            c->propagateChanged(e);
        } else {
            c->onTransformChanged(e);
        }
    }
    if (m_listeners.empty()) return;
    // A copy: a listener may add or remove listeners while it is told.
    std::vector<TransformListener*> listeners = m_listeners;
    for (TransformListener* l : listeners) l->onTransformChanged(e);
}


void Transform::onNotifyDetachedToEntity() {
    Entity* e = getEntity();
    if (e && e->getTransform() == this) e->setTransformCache(nullptr);
}

}  // namespace LustrinEngine
