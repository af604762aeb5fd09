#pragma once
// The components of a 3D text: the descriptor (what to write and how), each
// glyph child's property (metrics and touch-response box) and the paragraph
// (the bounds of the whole text).
//
// Design rules: boxes are recomputed lazily, the world ones after a move of
// the entity (the components listen to their transform), the paragraph's
// local box only after updateContent.  Frame thread only.

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"
#include "render_core/framework/spatial/BoundingBox.h"
#include "second_engine/Component.h"
#include "second_engine/Transform.h"

namespace QuorEngine {

class Text3DDescriptor : public Component {
    QUOR_CLASS_NAMES("Text3DDescriptor", "Component")

public:
    struct Param {
        std::string m_fontFilePath;
        std::vector<std::string> m_multiFontPaths;
        std::vector<int32_t> m_multiFontIndices;
        float m_thickness = 2.0f;
        int32_t m_uvType = 0;
        float m_fontSize = 18.0f;
        float m_charSpacing = 5.0f;
        int32_t m_overflow = 0;
        int32_t m_bezierStep = 1;
        VRC::Vec4 m_textColor{0.0f, 0.0f, 0.0f, 0.0f};
        bool m_supportNormal = false;
        bool m_supportTangent = false;
    };

    Text3DDescriptor() = default;
    explicit Text3DDescriptor(const Param& param) : m_param(param) {}
    static Text3DDescriptor* cast(Component* c) { return static_cast<Text3DDescriptor*>(c); }

    Component* clone() override { return constClone(); }
    Text3DDescriptor* constClone() const;
    // The font list the glyphs come from: the glyph cache's section.
    std::string fontListKey() const;

    Param m_param;
};

class Text3DProperty : public Component, public TransformListener {
    QUOR_CLASS_NAMES("Text3DProperty", "Component")

public:
    struct Param {
        float m_advance = 0.0f;
        int32_t m_fontIndex = -1;
        std::string m_cacheKey;
        VRC::Vec3 m_offset;
        VRC::BoundingBox m_localResponseBox;
    };

    ~Text3DProperty() override;
    static Text3DProperty* cast(Component* c) { return static_cast<Text3DProperty*>(c); }

    Component* clone() override { return constClone(); }
    Text3DProperty* constClone() const;
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    void onTransformChanged() override { m_responseBoxDirty = true; }

    void setParam(const Param& param);
    const Param& getParam() const { return m_param; }
    // The local response box in world space (empty for an empty local box).
    const VRC::BoundingBox& getResponseBox();

private:
    Param m_param;
    bool m_responseBoxDirty = true;
    VRC::BoundingBox m_responseBox;
    Transform* m_listened = nullptr;
};

class Text3DParagraph : public Component, public TransformListener {
    QUOR_CLASS_NAMES("Text3DParagraph", "Component")

public:
    enum DirtyFlags : uint8_t { DIRTY_CORNERS = 1, DIRTY_LOCAL_BOX = 2 };

    ~Text3DParagraph() override;
    static Text3DParagraph* cast(Component* c) { return static_cast<Text3DParagraph*>(c); }

    Component* clone() override;
    void onNotifyAttachedToEntity() override;
    void onNotifyDetachedToEntity() override;
    // The eight world corners: (min, min, min), (min, max, min), (max, min,
    // min), (max, max, min), then the same at max z.
    virtual const std::vector<VRC::Vec3>& getBoundingBox();
    void onTransformChanged() override { m_dirtyFlags |= DIRTY_CORNERS; }

    void updateContent() { m_dirtyFlags |= DIRTY_CORNERS | DIRTY_LOCAL_BOX; }
    const VRC::BoundingBox& getOriginBoundingBox();

private:
    void calculateOriginBoundingBox();
    void calculateBoundingBox();

    uint8_t m_dirtyFlags = 0;
    VRC::BoundingBox m_originBoundingBox;
    std::vector<VRC::Vec3> m_boundingBoxCorners;
    Transform* m_listened = nullptr;
};

}  // namespace QuorEngine
