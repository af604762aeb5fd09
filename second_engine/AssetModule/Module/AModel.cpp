#include "second_engine/AssetModule/Module/AModel.h"

namespace YM {

namespace {
using namespace io;

void PutMat(Archive& ar, const AMat4x4& m) { PutBytes(ar, m.m, sizeof m.m); }
void GetMat(Archive& ar, AMat4x4& m) { GetBytes(ar, m.m, sizeof m.m); }
void PutBounds(Archive& ar, const ABounds& b) {
    const float f[6] = {b.min.x, b.min.y, b.min.z, b.max.x, b.max.y, b.max.z};
    PutBytes(ar, f, sizeof f);
}
void GetBounds(Archive& ar, ABounds& b) {
    float f[6] = {0, 0, 0, 0, 0, 0};
    GetBytes(ar, f, sizeof f);
    b.min = {f[0], f[1], f[2]};
    b.max = {f[3], f[4], f[5]};
}

// The smallest byte size of each record, used to bound the counts a file announces.
constexpr uint64_t MIN_NODE = 4 + 64 + 4 + 4;
constexpr uint64_t MIN_MESH = 4 + 4 + 4 + 4 + 4 + 24 + 4;
constexpr uint64_t MIN_INDEX_LIST = 1 + 4;
constexpr uint64_t MIN_BONE = 4 + 64 + 24;
constexpr uint64_t MIN_MORPHER = 4 + 4;
constexpr uint64_t MIN_TARGET = 4 + 4 + 4 + 4;
constexpr uint64_t MIN_CLIP = 4 + 8 + 8 + 4;
constexpr uint64_t MIN_NODE_ANIM = 4 + 4 + 4 + 4 + 2;
constexpr uint64_t VECTOR_KEY = 8 + 12;
constexpr uint64_t QUAT_KEY = 8 + 16;

void PutVectorKeys(Archive& ar, const std::vector<AVectorKey>& keys) {
    Put<uint32_t>(ar, uint32_t(keys.size()));
    for (const AVectorKey& k : keys) {
        Put<double>(ar, k.time);
        PutBytes(ar, k.value, sizeof k.value);
    }
}
void GetVectorKeys(Archive& ar, std::vector<AVectorKey>& keys, const char* what) {
    keys.clear();
    keys.resize(GetCount(ar, VECTOR_KEY, what));
    for (AVectorKey& k : keys) {
        k.time = Get<double>(ar);
        GetBytes(ar, k.value, sizeof k.value);
    }
}
}  // namespace

// ---- layouts -------------------------------------------------------------------

uint32_t AVertexElementLayout::SizeOfFloat() const {
    switch (type) {
        case VET_FLOAT1: return 1;
        case VET_FLOAT2: return 2;
        case VET_FLOAT3: return 3;
        case VET_FLOAT4: case VET_COLOR4: return 4;
        default: return 0;
    }
}

void AVertexElementLayout::Serialize(Archive& ar, AContext&) const {
    const uint8_t b[4] = {type, usage, setIndex, reserved};
    PutBytes(ar, b, 4);
}

void AVertexElementLayout::Deserialize(Archive& ar, AContext&) {
    uint8_t b[4] = {0, 0, 0, 0};
    GetBytes(ar, b, 4);
    type = b[0];
    usage = b[1];
    setIndex = b[2];
    reserved = b[3];
}

void AVertexInputLayoutDesc::RecomputeStride() {
    stride = 0;
    for (const AVertexElementLayout& e : elements) stride += e.SizeBits();
}

uint64_t AVertexInputLayoutDesc::GetMemoryUsage() const {
    return sizeof(*this) + elements.capacity() * sizeof(AVertexElementLayout);
}

void AVertexInputLayoutDesc::Serialize(Archive& ar, AContext& ctx) const { PutRecords(ar, ctx, elements); }

void AVertexInputLayoutDesc::Deserialize(Archive& ar, AContext& ctx) {
    GetRecords(ar, ctx, elements, 4, "Vertex element");
    RecomputeStride();
}

uint64_t AIndicesInputLayoutDesc::GetMemoryUsage() const {
    return sizeof(*this) + indices.capacity() * sizeof(uint16_t);
}

void AIndicesInputLayoutDesc::Serialize(Archive& ar, AContext&) const {
    Put<uint8_t>(ar, primitive);
    Put<uint32_t>(ar, reserved);
    PutArray(ar, indices);
}

void AIndicesInputLayoutDesc::Deserialize(Archive& ar, AContext& ctx) {
    primitive = Get<uint8_t>(ar);
    reserved = ctx.version >= 4 ? Get<uint32_t>(ar) : 0;
    GetArray(ar, indices, "Index");
}

// ---- bones and morph targets ---------------------------------------------------

void ABone::Serialize(Archive& ar, AContext&) const {
    PutString(ar, name);
    PutMat(ar, offset);
    PutBounds(ar, bounds);
}

void ABone::Deserialize(Archive& ar, AContext&) {
    name = GetString(ar);
    GetMat(ar, offset);
    GetBounds(ar, bounds);
}

uint64_t AMorphTarget::GetMemoryUsage() const {
    return sizeof(*this) + offsetLayout.GetMemoryUsage() - sizeof(offsetLayout) + offsets.capacity() * 4 +
           vertexIndices.capacity() * 4;
}

void AMorphTarget::Serialize(Archive& ar, AContext& ctx) const {
    Put<uint32_t>(ar, reserved);
    Put<float>(ar, fullWeight);
    offsetLayout.Serialize(ar, ctx);
    PutArray(ar, offsets);
    PutArray(ar, vertexIndices);
}

void AMorphTarget::Deserialize(Archive& ar, AContext& ctx) {
    reserved = Get<uint32_t>(ar);
    fullWeight = ctx.version >= 3 ? Get<float>(ar) : 100.0f;
    offsetLayout.Deserialize(ar, ctx);
    GetArray(ar, offsets, "Morph offset");
    GetArray(ar, vertexIndices, "Morph vertex index");
}

uint64_t AMorpherChannel::GetMemoryUsage() const {
    return sizeof(*this) + name.size() + RecordsUsage(targets);
}

void AMorpherChannel::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutRecords(ar, ctx, targets);
}

void AMorpherChannel::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetRecords(ar, ctx, targets, MIN_TARGET, "Morph target");
}

uint64_t AMorpher::GetMemoryUsage() const { return sizeof(*this) + name.size() + RecordsUsage(channels); }

void AMorpher::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutRecords(ar, ctx, channels);
}

void AMorpher::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetRecords(ar, ctx, channels, MIN_MORPHER, "Morpher channel");
}

// ---- meshes and nodes ----------------------------------------------------------

uint64_t AMesh::GetMemoryUsage() const {
    return sizeof(*this) + name.size() + vertexLayout.GetMemoryUsage() - sizeof(vertexLayout) +
           RecordsUsage(indexLists) + vertices.capacity() * 4 + RecordsUsage(bones) + RecordsUsage(morphers);
}

void AMesh::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    vertexLayout.Serialize(ar, ctx);
    PutRecords(ar, ctx, indexLists);
    PutArray(ar, vertices);
    PutRecords(ar, ctx, bones);
    PutBounds(ar, bounds);
    Put<uint32_t>(ar, materialIndex);
    PutRecords(ar, ctx, morphers);
}

void AMesh::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    vertexLayout.Deserialize(ar, ctx);
    GetRecords(ar, ctx, indexLists, MIN_INDEX_LIST, "Index list");
    GetArray(ar, vertices, "Vertex float");
    GetRecords(ar, ctx, bones, MIN_BONE, "Bone");
    GetBounds(ar, bounds);
    materialIndex = Get<uint32_t>(ar);
    morphers.clear();
    if (ctx.version >= 2) GetRecords(ar, ctx, morphers, MIN_MORPHER, "Morpher");
}

ANode::ANode(const ANode& other)
    : name(other.name), local(other.local), meshIndices(other.meshIndices), parent(nullptr) {
    for (const auto& c : other.children) {
        children.push_back(std::make_unique<ANode>(*c));
        children.back()->parent = this;
    }
}

ANode& ANode::operator=(const ANode& other) {
    if (this != &other) {
        ANode copy(other);
        ANode* keepParent = parent;
        *this = std::move(copy);
        parent = keepParent;
        for (auto& c : children) c->parent = this;
    }
    return *this;
}

ANode* ANode::AddChild() {
    children.push_back(std::make_unique<ANode>());
    children.back()->parent = this;
    return children.back().get();
}

uint64_t ANode::GetMemoryUsage() const {
    uint64_t total = sizeof(*this) + name.size() + children.capacity() * sizeof(void*) + meshIndices.capacity() * 4;
    for (const auto& c : children) total += c->GetMemoryUsage();
    return total;
}

void ANode::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutMat(ar, local);
    Put<uint32_t>(ar, uint32_t(children.size()));
    for (const auto& c : children) c->Serialize(ar, ctx);
    PutArray(ar, meshIndices);
}

void ANode::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetMat(ar, local);
    children.clear();
    uint32_t n = GetCount(ar, MIN_NODE, "Node child");
    if (n && !ctx.Enter(ar, "ANode")) return;
    for (uint32_t i = 0; i < n && !ar.IsError(); ++i) AddChild()->Deserialize(ar, ctx);
    if (n) ctx.Leave();
    GetArray(ar, meshIndices, "Mesh index");
}

// ---- model -------------------------------------------------------------------

uint64_t AModel::GetMemoryUsage() const {
    return sizeof(*this) + path.size() + (root ? root->GetMemoryUsage() : 0) + RecordsUsage(meshes);
}

bool AModel::Save(Archive& ar) {
    if (!IsValid()) {
        LogSystem::OutputToConsole(LogSystem::Warn, "AMesh & ANode Size = 0 ,Save: So don't do anything!");
        return false;
    }
    AContext out;
    out.version = VERSION;
    AContext::WriteFileHeader(ar, "ym_mod");
    Put<uint32_t>(ar, VERSION);
    Put<uint8_t>(ar, root ? 1 : 0);
    if (root) root->Serialize(ar, out);
    PutRecords(ar, out, meshes);
    LogSystem::OutputToConsole(LogSystem::Info, "AModel Save Success!");
    return true;
}

bool AModel::Load(Archive& ar) {
    root.reset();
    meshes.clear();
    if (!AContext::CheckFileHeader(ar, "ym_mod")) {
        LogSystem::OutputToConsole(LogSystem::Error, "AModel Load Failed: Format Error!");
        return false;
    }
    context = AContext();
    context.version = Get<uint32_t>(ar);
    if (context.version == 0) return true;
    if (Get<uint8_t>(ar) != 0) {
        root = std::make_unique<ANode>();
        root->Deserialize(ar, context);
    } else {
        LogSystem::OutputToConsole(LogSystem::Warn, "Not Find Nodes!");
    }
    GetRecords(ar, context, meshes, MIN_MESH, "Mesh");
    if (meshes.empty() && !ar.IsError()) LogSystem::OutputToConsole(LogSystem::Warn, "Not Find Meshs");
    if (!FinishLoad(ar)) {
        root.reset();
        meshes.clear();
        return false;
    }
    LogSystem::OutputToConsole(LogSystem::Info, "AModel Load Success!");
    return true;
}

// ---- animation ---------------------------------------------------------------

uint64_t ANodeAnim::GetMemoryUsage() const {
    return sizeof(*this) + nodeName.size() + positionKeys.capacity() * sizeof(AVectorKey) +
           rotationKeys.capacity() * sizeof(AQuatKey) + scalingKeys.capacity() * sizeof(AVectorKey);
}

void ANodeAnim::Serialize(Archive& ar, AContext&) const {
    PutString(ar, nodeName);
    PutVectorKeys(ar, positionKeys);
    Put<uint32_t>(ar, uint32_t(rotationKeys.size()));
    for (const AQuatKey& k : rotationKeys) {
        Put<double>(ar, k.time);
        PutBytes(ar, k.value, sizeof k.value);
    }
    PutVectorKeys(ar, scalingKeys);
    Put<uint8_t>(ar, preState);
    Put<uint8_t>(ar, postState);
}

void ANodeAnim::Deserialize(Archive& ar, AContext&) {
    nodeName = GetString(ar);
    GetVectorKeys(ar, positionKeys, "Position key");
    rotationKeys.clear();
    rotationKeys.resize(GetCount(ar, QUAT_KEY, "Rotation key"));
    for (AQuatKey& k : rotationKeys) {
        k.time = Get<double>(ar);
        GetBytes(ar, k.value, sizeof k.value);
    }
    GetVectorKeys(ar, scalingKeys, "Scaling key");
    preState = Get<uint8_t>(ar);
    postState = Get<uint8_t>(ar);
}

uint64_t AAnimationElement::GetMemoryUsage() const {
    return sizeof(*this) + name.size() + RecordsUsage(channels);
}

void AAnimationElement::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    Put<double>(ar, duration);
    Put<double>(ar, ticksPerSecond);
    PutRecords(ar, ctx, channels);
}

void AAnimationElement::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    duration = Get<double>(ar);
    ticksPerSecond = Get<double>(ar);
    GetRecords(ar, ctx, channels, MIN_NODE_ANIM, "Node animation");
}

uint64_t AAnimation::GetMemoryUsage() const { return sizeof(*this) + path.size() + RecordsUsage(clips); }

bool AAnimation::Save(Archive& ar) {
    if (!IsValid()) {
        LogSystem::OutputToConsole(LogSystem::Warn, "AAnimation Size = 0, Save: So don't do anything!");
        return false;
    }
    AContext out;
    out.version = VERSION;
    AContext::WriteFileHeader(ar, "ym_anim");
    Put<uint32_t>(ar, VERSION);
    PutRecords(ar, out, clips);
    LogSystem::OutputToConsole(LogSystem::Info, "AAnimation Save Success!");
    return true;
}

bool AAnimation::Load(Archive& ar) {
    clips.clear();
    if (!AContext::CheckFileHeader(ar, "ym_anim")) {
        LogSystem::OutputToConsole(LogSystem::Info, "AAnimation Load Faild: Format Error!");
        return false;
    }
    context = AContext();
    context.version = Get<uint32_t>(ar);
    GetRecords(ar, context, clips, MIN_CLIP, "Animation clip");
    if (!FinishLoad(ar)) {
        clips.clear();
        return false;
    }
    LogSystem::OutputToConsole(LogSystem::Info, "AAnimation Load Success!");
    return true;
}

}  // namespace YM
