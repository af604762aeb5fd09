#pragma once
// Placement of an entity: position, rotation (degrees outside, radians
// inside), scale, anchor and mirroring, in a parent-child hierarchy, with
// lazily recomputed matrices.  A change marks the subtree's world matrices
// stale, children first, then tells this transform's listeners.

#include <cstdint>
#include <vector>

#include "curve_engine/src/foundation2D/Component2D.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec2.h"

namespace CurveEngine {

class CurveListener;
class AnimTransform2D;

class Transform2D : public Component2D {
    CURVE_CLASS_NAMES("Transform2D", "Component2D")

public:
    enum DirtyBits : uint8_t { DIRTY_LOCAL = 1, DIRTY_WORLD = 2, DIRTY_LOCAL_S = 4 };

    ~Transform2D() override;

    void setPosition(const VRC::Vec2& position);
    void translate(const VRC::Vec2& delta);
    const VRC::Vec2& getPosition() const { return m_position; }
    void setScale(const VRC::Vec2& scale);
    void setScale(float s) { setScale(VRC::Vec2(s, s)); }
    void scale(const VRC::Vec2& factor);
    const VRC::Vec2& getScale() const { return m_scale; }
    void setRotation(float degrees);
    float getRotation() const;
    void rotate(float degrees);
    void setAnchor(const VRC::Vec2& anchor);
    const VRC::Vec2& getAnchor() const { return m_anchor; }
    void setFlipX(bool flip);
    void setFlipY(bool flip);
    bool getFlipX() const { return m_flipX; }
    bool getFlipY() const { return m_flipY; }
    static float getFlipValue(bool flag) { return flag ? -1.0f : 1.0f; }

    bool addChild(Transform2D* child);
    bool removeChild(Transform2D* child);
    void clearChilds();
    // Index of the child, or the child count when absent.
    size_t findTransform(Transform2D* child) const;
    Transform2D* getParent() const { return m_parent; }
    size_t getChildCount() const { return m_children.size(); }
    // Null when the index is not below the count.
    Transform2D* getChild(size_t index) const;

    void addListener(CurveListener* listener);
    void removeListener(CurveListener* listener);

    const VRC::Mat4& getLocalMatrix();
    const VRC::Mat4& getWorldMatrix();
    const VRC::Mat4& getLocalMatrixS();

    void onTransformChanged();
    void setDirtyForAnimTransform2D();
    // The entity's content box changed size: the anchor offset moves with it.
    void onContentChanged() { changed(DIRTY_LOCAL | DIRTY_LOCAL_S); }

    void setAnimTransform(AnimTransform2D* overlay) { m_animTransform = overlay; }
    AnimTransform2D* getAnimTransform() const { return m_animTransform; }
    uint8_t getDirtyFlags() const { return m_dirty; }

private:
    void changed(uint8_t bits);
    // The anchor's offset from the content centre, from the entity's content box.
    VRC::Vec2 anchorOffset() const;

    VRC::Vec2 m_position{0.0f, 0.0f};
    VRC::Vec2 m_scale{1.0f, 1.0f};
    float m_rotation = 0.0f;  // radians
    VRC::Vec2 m_anchor{0.5f, 0.5f};
    bool m_flipX = false;
    bool m_flipY = false;
    VRC::Mat4 m_localMatrix = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_worldMatrix = VRC::Mat4::IDENTITY;
    VRC::Mat4 m_localMatrixS = VRC::Mat4::IDENTITY;
    Transform2D* m_parent = nullptr;
    std::vector<VRC::SharePtr<Transform2D>> m_children;
    std::vector<CurveListener*> m_listeners;
    uint8_t m_dirty = DIRTY_LOCAL | DIRTY_WORLD | DIRTY_LOCAL_S;
    AnimTransform2D* m_animTransform = nullptr;
};

// Matrix helpers of the 2D engine (column vectors: A * B applies B first).
VRC::Mat4 curveRotationZ(float radians);
VRC::Mat4 curveTranslation(float x, float y);
VRC::Mat4 curveScale(float x, float y);

}  // namespace CurveEngine
