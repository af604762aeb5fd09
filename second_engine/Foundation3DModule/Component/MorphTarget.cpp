#include "second_engine/Foundation3DModule/Component/MorphTarget.h"

#include <cmath>
#include <cstring>

#include "foundation/log/VQELog.h"
#include "render_core/core/RenderObject.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/QuorRegistry.h"

namespace QuorEngine {

const char* const kMorphOffsetNames[4] = {"attPositionOffset", "attNormalOffset", "attTangentOffset",
                                          "attBigTangentOffset"};

namespace {

// Morph log lines name their source "MorphTarget", whatever file writes them.
#define MORPH_LOGE(fmt)                                                                         \
    ::VQEBasic::VQELog::GetSingleton()->outPrint(6, "%s [%s %d] " fmt, ::VQEBasic::kLogTag, \
                                                 "MorphTarget", __LINE__)

// Weights below one float ulp at 1.0 add nothing visible.
constexpr float kMinWeight = 1.1920929e-7f;

// Three-float elements of one description, wherever its layout keeps them.
struct Elements {
    char* base = nullptr;
    size_t stride = 0;  // bytes between elements
    size_t count = 0;

    float* at(size_t i) const { return reinterpret_cast<float*>(base + i * stride); }
};

Elements elementsOf(const VRC::BufferLayoutDescription& layout, const VRC::BufferDescription& d) {
    Elements e;
    VRC::DataBuffer* data = d.m_data.get();
    if (!data || !data->getData() || d.m_componentCount < 3) return e;
    const size_t size = data->getDataSize();
    if (layout.m_streamBuffer) {
        if (layout.m_stride <= 0 || d.m_offset < 0) return e;
        const size_t stride = static_cast<size_t>(layout.m_stride);
        const size_t offset = static_cast<size_t>(d.m_offset);
        if (offset + 3 * sizeof(float) > stride) return e;
        e.base = static_cast<char*>(data->getData()) + offset;
        e.stride = stride;
        e.count = size / stride;
    } else {
        e.base = static_cast<char*>(data->getData());
        e.stride = d.m_componentCount * sizeof(float);
        e.count = size / e.stride;
    }
    return e;
}

}  // namespace

std::shared_ptr<MorphTarget> MorphTarget::clone() const {
    auto copy = std::make_shared<MorphTarget>();
    copy->m_fullWeight = m_fullWeight;
    copy->m_vertexIndices = m_vertexIndices;
    m_offsets.cloneTo(copy->m_offsets);
    return copy;
}

void Morpher::setBlendShapeWeight(const VRC::Name& channel, float weight) {
    auto it = m_weights.find(channel);
    if (it != m_weights.end() && it->second == weight) return;
    const float stored = std::isnan(weight) ? 0.0f : std::min(1.0f, std::max(0.0f, weight));
    m_weights[channel] = stored;
    m_flags |= WEIGHTS_CHANGED;
}

float Morpher::getBlendShapeWeight(const VRC::Name& channel) const {
    auto it = m_weights.find(channel);
    return it == m_weights.end() ? 0.0f : it->second;
}

void Morpher::addMorphTarget(const VRC::Name& channel, const std::shared_ptr<MorphTarget>& target) {
    m_targets[channel].push_back(target);
    m_flags |= TARGETS_CHANGED;
}

void Morpher::setMorphTarget(const VRC::Name& channel, const std::shared_ptr<MorphTarget>& target) {
    m_targets[channel] = TargetList{target};
    m_flags |= TARGETS_CHANGED;
}

MorphTarget* Morpher::getMorphTarget(const VRC::Name& channel) const { return getMorphTarget(channel, 0); }

MorphTarget* Morpher::getMorphTarget(const VRC::Name& channel, size_t index) const {
    auto it = m_targets.find(channel);
    if (it == m_targets.end() || index >= it->second.size()) return nullptr;
    return it->second[index].get();
}

size_t Morpher::getMorphTargetCount(const VRC::Name& channel) const {
    auto it = m_targets.find(channel);
    return it == m_targets.end() ? 0 : it->second.size();
}

void Morpher::updateNeutralMeshShape(Mesh* mesh) {
    m_attachedMesh = mesh;
    if (mesh) m_flags |= MESH_CHANGED;
}

void Morpher::onNotifyMeshComponentRemoved(Mesh* mesh) {
    if (m_attachedMesh == mesh) m_attachedMesh = nullptr;
}

void Morpher::onNotifyAttachedToEntity() {
    if (!m_entity) return;
    m_attachedMesh = m_entity->getComponent<Mesh>();
    if (m_attachedMesh) m_flags |= MESH_CHANGED;
}

Mesh* Morpher::getAttachedMesh() {
    if (!m_attachedMesh) onNotifyAttachedToEntity();
    return m_attachedMesh;
}

void Morpher::onUpdate(const FrameContext& context) {
    (void)context;
    if (m_flags & WEIGHTS_CHANGED) applyBlendShape();
}

Component* Morpher::clone() {
    auto* copy = QuorRegistry::create<Morpher>();
    if (!copy) return nullptr;
    copy->m_weights = m_weights;
    for (const auto& [channel, list] : m_targets)
        for (const auto& target : list) copy->addMorphTarget(channel, target->clone());
    if (m_offsetLayout) copy->m_offsetLayout.reset(new VRC::BufferLayoutDescription(m_offsetLayout->clone()));
    return copy;
}

bool Morpher::restoreOffsetData() {
    if (!m_offsetLayout) {
        MORPH_LOGE("Morpher Error: m_offsetBufferDescription = null \n");
        return false;
    }
    if (m_offsetLayout->empty()) {
        MORPH_LOGE("Morpher Error: m_offsetBufferDescription size = 0 \n");
        return true;
    }
    if (m_offsetLayout->m_streamBuffer) {
        VRC::DataBuffer* shared = m_offsetLayout->m_descriptions.begin()->second.m_data.get();
        if (shared && shared->getData()) std::memset(shared->getData(), 0, shared->getDataSize());
    } else {
        for (auto& [name, d] : m_offsetLayout->m_descriptions)
            if (d.m_data && d.m_data->getData()) std::memset(d.m_data->getData(), 0, d.m_data->getDataSize());
    }
    return true;
}

void Morpher::addScaled(const MorphTarget& target, float factor) {
    for (const char* name : kMorphOffsetNames) {
        const VRC::BufferDescription* source = target.m_offsets.find(name);
        VRC::BufferDescription* dest = m_offsetLayout->find(name);
        if (!source || !dest) continue;
        const Elements from = elementsOf(target.m_offsets, *source);
        const Elements to = elementsOf(*m_offsetLayout, *dest);
        if (!from.base || !to.base) continue;
        // Counted in full width; an index or element beyond either buffer is skipped.
        const size_t n = std::min(from.count, target.m_vertexIndices.size());
        for (size_t i = 0; i < n; ++i) {
            const size_t v = target.m_vertexIndices[i];
            if (v >= to.count) continue;
            const float* src = from.at(i);
            float* dst = to.at(v);
            dst[0] += factor * src[0];
            dst[1] += factor * src[1];
            dst[2] += factor * src[2];
        }
        dest->m_dirty = true;
        if (dest->m_data) dest->m_data->setDataDirty(true);
    }
}

void Morpher::applyBlendShape() {
    Mesh* mesh = getAttachedMesh();
    if (!mesh || !mesh->getRenderObject() || m_weights.empty()) return;
    if (!restoreOffsetData()) return;
    // A cleared layout is uploaded again even when no weight adds anything.
    for (auto& [name, d] : m_offsetLayout->m_descriptions) d.m_dirty = true;
    for (auto& [channel, weight] : m_weights) {
        if (std::isnan(weight) || weight < kMinWeight) continue;
        auto found = m_targets.find(channel);
        if (found == m_targets.end()) continue;
        weight = std::min(1.0f, std::max(0.0f, weight));
        // A target whose full weight is 0 or less cannot be scaled to.
        m_scratch.clear();
        for (const auto& t : found->second)
            if (t && t->m_fullWeight > 0.0f) m_scratch.push_back(t.get());
        if (m_scratch.empty()) continue;
        size_t lower = m_scratch.size() - 1;
        for (size_t i = 0; i < m_scratch.size(); ++i) {
            if (m_scratch[i]->m_fullWeight > weight) {
                lower = i == 0 ? 0 : i - 1;
                break;
            }
        }
        const MorphTarget& low = *m_scratch[lower];
        if (lower + 1 < m_scratch.size() && low.m_fullWeight <= weight) {
            const MorphTarget& up = *m_scratch[lower + 1];
            const float u = (weight - low.m_fullWeight) / (up.m_fullWeight - low.m_fullWeight);
            addScaled(low, 1.0f - u);
            addScaled(up, u);
        } else {
            addScaled(low, weight / low.m_fullWeight);
        }
    }
    mesh->getRenderObject()->setAdditionalBufferLayoutDescription(*m_offsetLayout, "morpher");
    m_flags &= static_cast<uint8_t>(~(WEIGHTS_CHANGED | TARGETS_CHANGED | MESH_CHANGED));
}

void MeshMorpherSystem::onNotifyComponentAdded(Component* component) {
    if (component && component->getClassType() == Morpher::classTypeStatic())
        m_morphers.add(static_cast<Morpher*>(component));
}

void MeshMorpherSystem::onNotifyComponentRemoved(Component* component) {
    if (!component) return;
    if (component->getClassType() == Morpher::classTypeStatic()) {
        m_morphers.remove(static_cast<Morpher*>(component));
    } else if (component->getClassType() == Mesh::classTypeStatic()) {
        m_morphers.forEach([&](Morpher* m) { m->onNotifyMeshComponentRemoved(Mesh::cast(component)); });
    }
}

void MeshMorpherSystem::onUpdate(unsigned int layer, double deltaTime) {
    FrameContext context{deltaTime, m_scene};
    m_morphers.forEach([&](Morpher* m) {
        if (m->isActiveOn(layer) && m->getEntity()->isInheritedVisible()) m->onUpdate(context);
    });
}

}  // namespace QuorEngine
