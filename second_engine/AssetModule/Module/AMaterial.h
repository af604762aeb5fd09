#pragma once
// Archive records of a material store: materials, techniques, passes,
// uniforms, shaders and render-state options. What the engine makes of them is
// the material asset builder's business.
#include "second_engine/AssetModule/Module/YMArchive.h"

namespace YM {

// A uniform and an option share one layout: a name and a tagged value.
class AUniform : public ACooking {
public:
    std::string name;
    AValue value;
    AUniform() = default;
    AUniform(std::string n, AValue v) : name(std::move(n)), value(std::move(v)) {}
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};
using AOption = AUniform;

// A shader is an object value with the members "source", "type" and "defination".
class AShader : public ACooking {
public:
    AValue description;
    uint64_t GetMemoryUsage() const override { return description.GetMemoryUsage(); }
    void Serialize(Archive& ar, AContext& ctx) const override { description.Serialize(ar, ctx); }
    void Deserialize(Archive& ar, AContext& ctx) override { description.Deserialize(ar, ctx); }
};

class APasses : public ACooking {
public:
    std::string name;
    std::vector<AUniform> uniforms;
    std::vector<AShader> shaders;
    std::vector<AOption> options;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class ATechniques : public ACooking {
public:
    std::string name;
    std::vector<APasses> passes;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMaterialElement : public ACooking {
public:
    std::string name;
    std::vector<ATechniques> techniques;
    uint64_t GetMemoryUsage() const override;
    void Serialize(Archive& ar, AContext& ctx) const override;
    void Deserialize(Archive& ar, AContext& ctx) override;
};

class AMaterial : public AAsset {
public:
    static constexpr uint32_t VERSION = 1;
    std::string name;
    std::vector<AMaterialElement> materials;
    AContext context;

    uint32_t GetType() const override { return AT_MATERIAL; }
    bool IsValid() const override { return !materials.empty(); }
    uint64_t GetMemoryUsage() const override;
    using AAsset::Load;
    using AAsset::Save;
    bool Save(Archive& ar) override;
    bool Load(Archive& ar) override;

protected:
    const char* ClassName() const override { return "AMaterial"; }
    const char* Extension() const override { return ".ymmtl"; }
};

}  // namespace YM
