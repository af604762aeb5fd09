#pragma once
// Physics mesh and physics material records: carried through the archive as
// they stand; nothing in the engine interprets them.
#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

class APhysicsMeshElement : public ACooking {
public:
    std::vector<uint8_t> data;  // an opaque block
    uint8_t flag = 0;
    uint64_t GetMemoryUsage() const override { return sizeof(*this) + data.capacity(); }
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class APhysicsMaterialElement : public ACooking {
public:
    std::string name;
    uint32_t values[3] = {0, 0, 0};  // raw 4-byte words, moved bit for bit
    uint8_t flag1 = 0, flag2 = 0;
    uint64_t GetMemoryUsage() const override { return sizeof(*this) + name.size(); }
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class APhysicsMesh : public AAsset {
public:
    static constexpr uint32_t VERSION = 1;
    std::string name;
    std::vector<APhysicsMeshElement> elements;
    AContext context;

    uint32_t GetType() const override { return AT_PHYSICS_MESH; }
    bool IsValid() const override { return !elements.empty(); }
    uint64_t GetMemoryUsage() const override;
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "APhysicsMesh"; }
    const char* Extension() const override { return ".ympymesh"; }
};

class APhysicsMaterial : public AAsset {
public:
    static constexpr uint32_t VERSION = 1;
    std::string name;
    std::vector<APhysicsMaterialElement> elements;
    AContext context;

    uint32_t GetType() const override { return AT_PHYSICS_MATERIAL; }
    bool IsValid() const override { return !elements.empty(); }
    uint64_t GetMemoryUsage() const override;
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "APhysicsMaterial"; }
    const char* Extension() const override { return ".ympymtl"; }
};

}  // namespace YM
