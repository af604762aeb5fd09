#include "second_engine/AssetModule/Module/EntityAssetBuilder.h"

#include <memory>
#include <string>

#include "foundation/log/VQELog.h"
#include "render_core/core/BufferDescription.h"
#include "render_core/core/DataBuffer.h"
#include "render_core/core/Material.h"
#include "render_core/core/RenderObject.h"
#include "second_engine/AnimationModule/Component/AnimComponent.h"
#include "second_engine/AssetModule/Module/AModel.h"
#include "second_engine/AssetModule/Module/AnimationAssetBuilder.h"
#include "second_engine/Entity.h"
#include "second_engine/Foundation3DModule/Component/Mesh.h"
#include "second_engine/Foundation3DModule/Component/MorphTarget.h"
#include "second_engine/Foundation3DModule/Component/Skin.h"
#include "second_engine/MaterialComponent.h"
#include "second_engine/Scene.h"

namespace QuorEngine {

namespace {

const char* const kUVNames[8] = {"attUV", "attUV1", "attUV2", "attUV3", "attUV4", "attUV5", "attUV6", "attUV7"};
const char* const kColorNames[8] = {"attColor",  "attColor1", "attColor2", "attColor3",
                                    "attColor4", "attColor5", "attColor6", "attColor7"};

// A texture-coordinate or colour name by set index 0 to 7.
std::string setName(const char* const (&names)[8], unsigned set, const char* what) {
    if (set <= 7) return names[set];
    VQE_LOGD("Invalid %s : %u !", what, set);
    return std::string();
}

// Attribute name of a vertex element; empty, with a message, for values
// outside the table.
std::string vertexAttributeName(const YM::AVertexElementLayout& element) {
    switch (element.usage) {
        case 1: return "attPosition";
        case 2: return "attNormal";
        case 3: return "attTangent";
        case 4: return "attBigTangent";
        case 5: return setName(kUVNames, element.setIndex, "TexIndex");
        case 6: return "attBoneIds";
        case 7: return "attWeights";
        case 8: return setName(kColorNames, element.setIndex, "ColorIndex");
        default:
            VQE_LOGD("Invalid AVertexElementLayout Usage[%u] !", unsigned(element.usage));
            break;
    }
    return std::string();
}

// Morph offset usages 1 to 4: attribute names and the flags 1, 2, 4, 8.
std::string morphAttributeName(const YM::AVertexElementLayout& element) {
    if (element.usage >= 1 && element.usage <= 4) return kMorphOffsetNames[element.usage - 1];
    VQE_LOGD("Invalid AVertexElementLayout Usage[%u] !", unsigned(element.usage));
    return std::string();
}

VRC::DataType elementType(const YM::AVertexElementLayout& element) {
    return element.type >= 1 && element.type <= 5 ? VRC::DT_FLOAT : VRC::DT_NONE;
}

// A data buffer of `records` records of `floatsPerRecord` floats copied from
// `values` (zeros when null).
VRC::DataBuffer* floatRecords(const float* values, size_t records, size_t floatsPerRecord) {
    auto* buffer = new VRC::DataBuffer(VRC::DT_FLOATNV);
    if (records == 0 || floatsPerRecord == 0) return buffer;
    std::vector<float> zeros;
    if (!values) {
        zeros.assign(records * floatsPerRecord, 0.0f);
        values = zeros.data();
    }
    buffer->setData(const_cast<float*>(values), records, floatsPerRecord, false);
    return buffer;
}

// One description per element in layout order, named by `nameOf`. Elements
// that share a name keep the later one, at its own offset in the interleaved
// record: the layout's own bookkeeping would close the gap the earlier one leaves.
template <class NameOf>
void describeElements(const YM::AVertexInputLayoutDesc& source, NameOf nameOf, VRC::BufferLayoutDescription& layout) {
    std::vector<std::pair<std::string, int>> offsets;
    int offset = 0;
    for (const YM::AVertexElementLayout& element : source.elements) {
        std::string name = nameOf(element);
        layout.addBufferDescription(VRC::BufferDescription(name, element.SizeOfFloat(), elementType(element)));
        offsets.emplace_back(std::move(name), offset);
        offset += int(element.SizeBits());
    }
    for (const auto& [name, at] : offsets) layout.find(name)->m_offset = at;
    layout.m_stride = int(source.stride);
}

int drawMode(uint8_t primitive) {
    switch (primitive) {
        case 1: return VRC::BM_POINTS;
        case 2: return VRC::BM_LINES;
        case 3: return VRC::BM_TRIANGLES;
        default: return -1;
    }
}

VRC::BoundingBox toBox(const YM::ABounds& b) {
    return VRC::BoundingBox(VRC::Vec3(b.min.x, b.min.y, b.min.z), VRC::Vec3(b.max.x, b.max.y, b.max.z));
}

// Why a mesh can get no render object; null when it can. GL would read past
// the vertex buffer for an index beyond the vertices.
const char* unusableGeometry(const YM::AMesh& mesh) {
    if (mesh.indexLists.empty()) return "no index list";
    if (mesh.vertexLayout.stride < 4) return "a vertex stride below 4 bytes";
    const uint32_t vertices = mesh.VertexCount();
    for (uint16_t index : mesh.indexLists.front().indices)
        if (index >= vertices) return "an index beyond its vertices";
    return nullptr;
}

}  // namespace

VRC::Mat4 AMat4x4ToVRCMat4(const YM::AMat4x4& a) {
    const float* m = a.m;
    return VRC::Mat4(m[0], m[1], m[2], m[3], m[4], m[5], m[6], m[7], m[8], m[9], m[10], m[11], m[12], m[13], m[14],
                     m[15]);
}

EntityAssetBuilder::EntityAssetBuilder(VRC::RenderEngine* engine, Scene* scene, const YM::AModel* model,
                                       VRC::MaterialStore* store, const YM::AAnimation* animation)
    : m_engine(engine), m_scene(scene), m_model(model), m_store(store), m_animation(animation) {}

EntityAssetBuilder::~EntityAssetBuilder() = default;

Entity* EntityAssetBuilder::convert() {
    // A model with meshes but no root node has nothing to hang them on.
    if (!m_model || !m_model->IsValid() || !m_model->root || !m_scene) {
        VQE_LOGD("ModelAssetBuilder::convert asset error!");
        return nullptr;
    }
    m_meshes.assign(m_model->meshes.size(), {});
    m_skinned = false;
    const YM::ANode& rootNode = *m_model->root;
    Entity* root = m_scene->createEntity(VRC::Name(rootNode.name));
    root->getTransform().setLocalMatrix(AMat4x4ToVRCMat4(rootNode.local));
    ANode2Entity(rootNode, root);
    for (size_t i = 0; i < m_model->meshes.size(); ++i) buildMeshes(i);

    if (m_animation) {
        auto* component = root->addComponent<AnimComponent>();
        if (!AnimationAssetBuilder(m_engine, m_animation, component).convert()) return nullptr;
    }
    if (m_skinned) root->addComponent<Skeleton>();
    return root;
}

void EntityAssetBuilder::ANode2Entity(const YM::ANode& node, Entity* entity) {
    for (uint32_t index : node.meshIndices) {
        if (index >= m_meshes.size()) {
            VQE_LOGD("Mesh index[%u] of node %s is beyond the %u meshes, skipped", index, node.name.c_str(),
                     unsigned(m_meshes.size()));
            continue;
        }
        Entity* holder = entity;
        if (entity->getComponent<Mesh>()) {
            // A further reference becomes a sibling at the same place; under
            // the root, which has no parent, it becomes a child of the root.
            holder = m_scene->createEntity(VRC::Name(node.name));
            holder->getTransform().setLocalMatrix(entity->getTransform().getLocalMatrix());
            Transform* parent = entity->getTransform().getParent();
            (parent ? parent : &entity->getTransform())->addTransform(&holder->getTransform());
        }
        m_meshes[index].push_back(holder->addComponent<Mesh>());
    }
    for (const auto& child : node.children) {
        if (!child) continue;
        Entity* childEntity = m_scene->createEntity(VRC::Name(child->name));
        childEntity->getTransform().setLocalMatrix(AMat4x4ToVRCMat4(child->local));
        entity->getTransform().addTransform(&childEntity->getTransform());
        ANode2Entity(*child, childEntity);
    }
}

void EntityAssetBuilder::buildMeshes(size_t index) {
    const YM::AMesh& source = m_model->meshes[index];
    const std::vector<Mesh*>& meshes = m_meshes[index];
    if (meshes.empty()) return;
    const uint32_t floatsPerVertex = source.vertexLayout.stride / 4;
    const uint32_t vertexCount = source.VertexCount();

    VRC::SharePtr<VRC::RenderObject> object;
    if (const char* why = unusableGeometry(source)) {
        VQE_LOGD("Mesh %s has %s and draws nothing", source.name.c_str(), why);
    } else {
        VRC::BufferLayoutDescription layout;
        describeElements(source.vertexLayout, vertexAttributeName, layout);
        layout.setStreamDataBuffer(floatRecords(source.vertices.data(), vertexCount, floatsPerVertex));
        object = new VRC::RenderObject();
        object->setBufferLayoutDescription(layout);
        const YM::AIndicesInputLayoutDesc& indices = source.indexLists.front();
        object->setIndexArray(indices.indices, VRC::BU_STATIC);
        object->setBeginMode(VRC::BeginMode(drawMode(indices.primitive)));
    }

    for (Mesh* mesh : meshes) {
        Entity* entity = mesh->getEntity();
        mesh->setName(VRC::Name(source.name));
        mesh->setOriginBoundingBox(toBox(source.bounds));
        if (object) mesh->setRenderObject(object.get());
        if (m_store) {
            const size_t count = m_store->getMaterialNum();
            if (source.materialIndex < count) {
                entity->addComponent<MaterialComponent>()->setMaterial(m_store->getMaterial(source.materialIndex));
            } else {
                VQE_LOGW("The material index[%u] does not match the quantity[%u]", source.materialIndex,
                         unsigned(count));
            }
        }
        if (!source.bones.empty()) {
            auto* skin = new Skin();
            for (const YM::ABone& bone : source.bones) {
                auto* joint = new Joint(VRC::Name(bone.name));
                joint->m_boundingBox = toBox(bone.bounds);
                joint->m_inverseBindMatrix = AMat4x4ToVRCMat4(bone.offset);
                skin->addJoint(joint);
            }
            mesh->setSkin(skin);
            m_skinned = true;
        }
        if (!source.morphers.empty()) {
            VQE_LOGE("Morpher Mesh Node Name == %s", entity->getName().c_str());
            buildMorpher(mesh, source.morphers.front(), vertexCount);
        }
    }
}

void EntityAssetBuilder::buildMorpher(Mesh* mesh, const YM::AMorpher& source, unsigned vertexCount) {
    if (source.channels.empty()) return;
    auto* morpher = mesh->getEntity()->addComponent<Morpher>();
    morpher->updateNeutralMeshShape(mesh);
    unsigned flags = 0;
    for (const YM::AMorpherChannel& channel : source.channels) {
        for (const YM::AMorphTarget& target : channel.targets) {
            if (target.offsets.empty()) continue;
            const size_t floatsPerRecord = target.offsetLayout.stride / 4;
            const size_t records = floatsPerRecord ? target.offsets.size() / floatsPerRecord : 0;
            // Each vertex index needs its offset record.
            if (records < target.vertexIndices.size()) {
                VQE_LOGD("Morph target of channel %s has %u offsets for %u vertices, skipped", channel.name.c_str(),
                         unsigned(records), unsigned(target.vertexIndices.size()));
                continue;
            }
            auto morph = std::make_shared<MorphTarget>();
            morph->m_fullWeight = float(double(target.fullWeight) * 0.01);
            morph->m_vertexIndices = target.vertexIndices;
            describeElements(target.offsetLayout, morphAttributeName, morph->m_offsets);
            for (const YM::AVertexElementLayout& element : target.offsetLayout.elements)
                if (element.usage >= 1 && element.usage <= 4) flags |= 1u << (element.usage - 1);
            morph->m_offsets.setStreamDataBuffer(floatRecords(target.offsets.data(), records, floatsPerRecord));
            morpher->addMorphTarget(VRC::Name(channel.name), morph);
        }
    }
    auto* layout = new VRC::BufferLayoutDescription();
    for (unsigned bit = 0; bit < 4; ++bit)
        if (flags & (1u << bit)) layout->addBufferDescription(VRC::BufferDescription(kMorphOffsetNames[bit], 3, VRC::DT_FLOAT));
    layout->setStreamDataBuffer(floatRecords(nullptr, vertexCount, size_t(layout->m_stride / 4)));
    morpher->setOffsetBufferDescription(layout);
}

}  // namespace QuorEngine
