#pragma once
// A circular, magnified piece of a background texture (in practice the
// current video frame) drawn at the entity's position with an anti-aliased
// ring.  Without a background it draws a flat white disc.  The component does
// not own the background: whoever sets it must replace it (or set null)
// before releasing it.

#include "curve_engine/src/foundation2D/component/SpriteRenderer.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec4.h"

namespace VRC {
class Texture;
}

namespace CurveEngine {

struct MagnifierParams {
    VRC::Vec4 borderColor{0.0f, 0.0f, 0.0f, 0.5f};
    int borderWidth = 7;  // pixels
    VRC::Vec4 outsideColor{0.0f, 0.0f, 0.0f, 1.0f};
    float zoomScale = 1.5f;
    VRC::Vec2 size{300.0f, 300.0f};  // diameter without the ring, pixels
    float extendValue = 0.0f;        // margin on every side of the bounding box

    bool operator==(const MagnifierParams& o) const;
    bool operator!=(const MagnifierParams& o) const { return !(*this == o); }
};

class Magnifier2D : public SpriteRenderer {
    CURVE_CLASS_NAMES("Magnifier2D", "SpriteRenderer")

public:
    static const char* const kPureProgram;
    static const char* const kDiffuseProgram;

    Magnifier2D();
    ~Magnifier2D() override;

    void onRender(const RenderContext2D& context) override;
    VRC::Material* getDefaultSpriteMaterial() override;
    void onNotify() override;
    void onUpdate(const FrameContext2D&) override {}
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;

    // Sizes the sprite's quad to the outer size and the entity's bounding box
    // to it plus the extend margin.
    virtual void updateSize();
    // Local position and scale of the entity's transform; its rotation is ignored.
    virtual const VRC::Mat4& getMagnifierLocalMatrix();

    void setParams(const MagnifierParams& params);
    MagnifierParams getParams() const { return m_params; }
    void setBgTexture(VRC::Texture* texture);
    VRC::Texture* getBgTexture() const { return m_bgTexture; }

    // The GLSL text of the "maganifier_pure" or "maganifier_diffuse" stages.
    static const char* programSource(bool diffuse, bool fragment);

private:
    float outerWidth() const;
    float outerHeight() const;

    MagnifierParams m_params;
    VRC::Texture* m_bgTexture = nullptr;  // not counted
    bool m_localMatrixDirty = true;
    bool m_programDirty = true;
    VRC::Mat4 m_localMatrix = VRC::Mat4::IDENTITY;
};

}  // namespace CurveEngine
