#include "second_engine/AssetModule/Module/AMaterial.h"

namespace YM {

namespace {
using namespace io;
constexpr uint64_t MIN_UNIFORM = 4 + 1;
constexpr uint64_t MIN_SHADER = 1;
constexpr uint64_t MIN_PASS = 4 + 4 + 4 + 4;
constexpr uint64_t MIN_TECHNIQUE = 4 + 4;
constexpr uint64_t MIN_MATERIAL = 4 + 4;
}  // namespace

uint64_t AUniform::GetMemoryUsage() const { return sizeof(*this) + name.size() + value.GetMemoryUsage() - sizeof(AValue); }

void AUniform::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    value.Serialize(ar, ctx);
}

void AUniform::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    value.Deserialize(ar, ctx);
}

uint64_t APasses::GetMemoryUsage() const {
    return sizeof(*this) + name.size() + RecordsUsage(uniforms) + RecordsUsage(shaders) + RecordsUsage(options);
}

void APasses::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutRecords(ar, ctx, uniforms);
    PutRecords(ar, ctx, shaders);
    PutRecords(ar, ctx, options);
}

void APasses::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetRecords(ar, ctx, uniforms, MIN_UNIFORM, "Uniform");
    GetRecords(ar, ctx, shaders, MIN_SHADER, "Shader");
    GetRecords(ar, ctx, options, MIN_UNIFORM, "Option");
}

uint64_t ATechniques::GetMemoryUsage() const { return sizeof(*this) + name.size() + RecordsUsage(passes); }

void ATechniques::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutRecords(ar, ctx, passes);
}

void ATechniques::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetRecords(ar, ctx, passes, MIN_PASS, "Pass");
}

uint64_t AMaterialElement::GetMemoryUsage() const {
    return sizeof(*this) + name.size() + RecordsUsage(techniques);
}

void AMaterialElement::Serialize(Archive& ar, AContext& ctx) const {
    PutString(ar, name);
    PutRecords(ar, ctx, techniques);
}

void AMaterialElement::Deserialize(Archive& ar, AContext& ctx) {
    name = GetString(ar);
    GetRecords(ar, ctx, techniques, MIN_TECHNIQUE, "Technique");
}

uint64_t AMaterial::GetMemoryUsage() const {
    return sizeof(*this) + path.size() + name.size() + RecordsUsage(materials);
}

bool AMaterial::Save(Archive& ar) {
    if (!IsValid()) return false;
    AContext out;
    out.version = VERSION;
    AContext::WriteFileHeader(ar, "ym_mtl");
    Put<uint32_t>(ar, VERSION);
    PutString(ar, name);
    PutRecords(ar, out, materials);
    LogSystem::OutputToConsole(LogSystem::Info, "AMaterial Save Success!");
    return true;
}

bool AMaterial::Load(Archive& ar) {
    name.clear();
    materials.clear();
    if (!AContext::CheckFileHeader(ar, "ym_mtl")) {
        LogSystem::OutputToConsole(LogSystem::Error, "AMaterial Load Failed: Format Error!");
        return false;
    }
    context = AContext();
    context.version = Get<uint32_t>(ar);
    name = GetString(ar);
    GetRecords(ar, context, materials, MIN_MATERIAL, "Material");
    if (!FinishLoad(ar)) {
        name.clear();
        materials.clear();
        return false;
    }
    LogSystem::OutputToConsole(LogSystem::Info, "AMaterial Load Success!");
    return true;
}

}  // namespace YM
