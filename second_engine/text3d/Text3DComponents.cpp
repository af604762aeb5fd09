#include "second_engine/text3d/Text3DComponents.h"

#include <sstream>

#include "render_core/core/Mat4.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

Text3DDescriptor* Text3DDescriptor::constClone() const {
    Text3DDescriptor* copy = QuorRegistry::create<Text3DDescriptor>();
    if (copy) copy->m_param = m_param;
    return copy;
}

std::string Text3DDescriptor::fontListKey() const {
    if (m_param.m_multiFontPaths.empty()) return m_param.m_fontFilePath;
    std::ostringstream out;
    for (size_t i = 0; i < m_param.m_multiFontPaths.size(); ++i) {
        const int32_t index = i < m_param.m_multiFontIndices.size() ? m_param.m_multiFontIndices[i] : 0;
        out << '\t' << m_param.m_multiFontPaths[i] << '#' << index;
    }
    return out.str();
}

Text3DProperty::~Text3DProperty() { onNotifyDetachedToEntity(); }

Text3DProperty* Text3DProperty::constClone() const {
    Text3DProperty* copy = QuorRegistry::create<Text3DProperty>();
    if (copy) copy->setParam(m_param);
    return copy;
}

void Text3DProperty::onNotifyAttachedToEntity() {
    if (m_listened || !getTransform()) return;
    m_listened = getTransform();
    m_listened->addTransformChangedListener(this);
}

void Text3DProperty::onNotifyDetachedToEntity() {
    Transform* t = m_listened;
    m_listened = nullptr;
    if (t) t->removeTransformChangedListener(this);
}

void Text3DProperty::setParam(const Param& param) {
    m_param = param;
    m_responseBoxDirty = true;
}

const VRC::BoundingBox& Text3DProperty::getResponseBox() {
    if (m_responseBoxDirty) {
        if (m_param.m_localResponseBox.isNull())
            m_responseBox.dirty();
        else
            m_responseBox = m_param.m_localResponseBox * (getTransform() ? getTransform()->getWorldMatrix()
                                                                         : VRC::Mat4::IDENTITY);
        m_responseBoxDirty = false;
    }
    return m_responseBox;
}

Text3DParagraph::~Text3DParagraph() { onNotifyDetachedToEntity(); }

Component* Text3DParagraph::clone() { return QuorRegistry::create<Text3DParagraph>(); }

void Text3DParagraph::onNotifyAttachedToEntity() {
    if (m_listened || !getTransform()) return;
    m_listened = getTransform();
    m_listened->addTransformChangedListener(this);
}

void Text3DParagraph::onNotifyDetachedToEntity() {
    Transform* t = m_listened;
    m_listened = nullptr;
    if (t) t->removeTransformChangedListener(this);
}

const VRC::BoundingBox& Text3DParagraph::getOriginBoundingBox() {
    if (m_dirtyFlags & DIRTY_LOCAL_BOX) calculateOriginBoundingBox();
    return m_originBoundingBox;
}

const std::vector<VRC::Vec3>& Text3DParagraph::getBoundingBox() {
    if (m_dirtyFlags & DIRTY_LOCAL_BOX) calculateOriginBoundingBox();
    if (m_dirtyFlags & DIRTY_CORNERS) calculateBoundingBox();
    return m_boundingBoxCorners;
}

void Text3DParagraph::calculateOriginBoundingBox() {
    m_originBoundingBox.dirty();
    if (Transform* own = getTransform()) {
        for (Transform* child : own->getChildren()) {
            Entity* e = child->getEntity();
            if (!e) continue;
            VRC::BoundingBox box;
            if (auto* mesh = e->getComponent<Mesh>()) {
                box = mesh->getOriginBoundingBox();
            } else if (auto* property = e->getComponent<Text3DProperty>()) {
                box = VRC::BoundingBox(VRC::Vec3(0, 0, 0), VRC::Vec3(property->getParam().m_advance, 0, 0));
            } else {
                continue;
            }
            if (box.isNull()) continue;
            m_originBoundingBox.expandBy(box * child->getLocalMatrix());
        }
    }
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_LOCAL_BOX);
}

void Text3DParagraph::calculateBoundingBox() {
    m_boundingBoxCorners.clear();
    if (!m_originBoundingBox.isNull()) {
        const VRC::Mat4& w = getTransform() ? getTransform()->getWorldMatrix() : VRC::Mat4::IDENTITY;
        const VRC::Vec3 lo = m_originBoundingBox.getMin(), hi = m_originBoundingBox.getMax();
        for (float z : {lo.z, hi.z})
            for (float x : {lo.x, hi.x})
                for (float y : {lo.y, hi.y}) m_boundingBoxCorners.push_back(w * VRC::Vec3(x, y, z));
    }
    m_dirtyFlags &= static_cast<uint8_t>(~DIRTY_CORNERS);
}

}  // namespace QuorEngine
