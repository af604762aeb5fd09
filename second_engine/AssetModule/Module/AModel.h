#pragma once
// Archive records of the geometric assets: the model (node tree, meshes,
// layouts, bones, morph targets) and the skeletal animation (clips of
// per-node keys).
#include <memory>

#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

struct AMat4x4 {
    float m[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  // row-major
};
struct AFloat3 {
    float x = 0, y = 0, z = 0;
};
struct ABounds {
    AFloat3 min, max;
};

enum enVertexElementType : uint8_t { VET_FLOAT1 = 1, VET_FLOAT2, VET_FLOAT3, VET_FLOAT4, VET_COLOR4 };

class AVertexElementLayout : public ACooking {
public:
    uint8_t type = 0, usage = 0, setIndex = 0, reserved = 0;
    uint32_t SizeOfFloat() const;
    uint32_t SizeBits() const { return SizeOfFloat() * 4; }
    uint64_t GetMemoryUsage() const override { return sizeof(*this); }
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AVertexInputLayoutDesc : public ACooking {
public:
    std::vector<AVertexElementLayout> elements;
    uint32_t stride = 0;  // bytes, not stored: the sum of the elements' sizes
    void RecomputeStride();
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AIndicesInputLayoutDesc : public ACooking {
public:
    uint8_t primitive = 0;  // 1 points, 2 lines, 3 triangles
    uint32_t reserved = 0;
    std::vector<uint16_t> indices;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class ABone : public ACooking {
public:
    std::string name;
    AMat4x4 offset;
    ABounds bounds;
    uint64_t GetMemoryUsage() const override { return sizeof(*this) + name.size(); }
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMorphTarget : public ACooking {
public:
    uint32_t reserved = 0;
    float fullWeight = 100.0f;  // percent
    AVertexInputLayoutDesc offsetLayout;
    std::vector<float> offsets;
    std::vector<uint32_t> vertexIndices;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMorpherChannel : public ACooking {
public:
    std::string name;
    std::vector<AMorphTarget> targets;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMorpher : public ACooking {
public:
    std::string name;
    std::vector<AMorpherChannel> channels;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMesh : public ACooking {
public:
    std::string name;
    AVertexInputLayoutDesc vertexLayout;
    std::vector<AIndicesInputLayoutDesc> indexLists;
    std::vector<float> vertices;
    std::vector<ABone> bones;
    ABounds bounds;
    uint32_t materialIndex = 0;
    std::vector<AMorpher> morphers;
    uint32_t VertexCount() const { return vertexLayout.stride >= 4 ? uint32_t(vertices.size() / (vertexLayout.stride / 4)) : 0; }
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class ANode : public ACooking {
public:
    ANode() = default;
    ANode(const ANode& other);
    ANode& operator=(const ANode& other);
    ANode(ANode&&) noexcept = default;
    ANode& operator=(ANode&&) noexcept = default;

    std::string name;
    AMat4x4 local;
    std::vector<std::unique_ptr<ANode>> children;
    std::vector<uint32_t> meshIndices;
    ANode* parent = nullptr;  // set while loading; null for the root

    ANode* AddChild();
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AModel : public AAsset {
public:
    static constexpr uint32_t VERSION = 4;
    std::unique_ptr<ANode> root;
    std::vector<AMesh> meshes;
    AContext context;

    uint32_t GetType() const override { return AT_MODEL; }
    bool IsValid() const override { return root != nullptr || !meshes.empty(); }
    uint64_t GetMemoryUsage() const override;
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "AModel"; }
    const char* Extension() const override { return ".ymmod"; }
};

struct AVectorKey {
    double time = 0;
    float value[3] = {0, 0, 0};
};
struct AQuatKey {
    double time = 0;
    float value[4] = {0, 0, 0, 1};  // x, y, z, w
};

class ANodeAnim : public ACooking {
public:
    std::string nodeName;
    std::vector<AVectorKey> positionKeys;
    std::vector<AQuatKey> rotationKeys;
    std::vector<AVectorKey> scalingKeys;
    uint8_t preState = 0, postState = 0;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AAnimationElement : public ACooking {
public:
    std::string name;
    double duration = -1.0;  // frames
    double ticksPerSecond = 0.0;
    std::vector<ANodeAnim> channels;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AAnimation : public AAsset {
public:
    static constexpr uint32_t VERSION = 1;
    std::vector<AAnimationElement> clips;
    AContext context;

    uint32_t GetType() const override { return AT_ANIMATION; }
    bool IsValid() const override { return !clips.empty(); }
    uint64_t GetMemoryUsage() const override;
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "AAnimation"; }
    const char* Extension() const override { return ".ymanim"; }
};

}  // namespace YM
