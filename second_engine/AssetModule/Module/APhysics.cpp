#include "second_engine/AssetModule/Module/APhysics.h"

namespace YM {

namespace {
using namespace io;
constexpr uint64_t MIN_MESH_ELEMENT = 4 + 1;
constexpr uint64_t MIN_MATERIAL_ELEMENT = 4 + 12 + 2;

// Header, name and element list: the two physics assets share their layout.
template <class Element>
void SaveBody(Archive& ar, const char* tag, uint32_t version, const std::string& name,
              const std::vector<Element>& elements) {
    AContext out;
    out.version = version;
    AContext::WriteFileHeader(ar, tag);
    Put<uint32_t>(ar, version);
    PutString(ar, name);
    PutRecords(ar, out, elements);
}

template <class Element>
bool LoadBody(Archive& ar, const char* tag, const char* formatError, AContext& ctx, std::string& name,
              std::vector<Element>& elements, uint64_t minElement, const char* what) {
    name.clear();
    elements.clear();
    if (!AContext::CheckFileHeader(ar, tag)) {
        LogSystem::OutputToConsole(LogSystem::Error, "%s", formatError);
        return false;
    }
    ctx = AContext();
    ctx.version = Get<uint32_t>(ar);
    name = GetString(ar);
    GetRecords(ar, ctx, elements, minElement, what);
    return true;
}
}  // namespace

void APhysicsMeshElement::Serialize(Archive& ar, AContext&) const {
    PutArray(ar, data);
    Put<uint8_t>(ar, flag);
}

void APhysicsMeshElement::Deserialize(Archive& ar, AContext&) {
    GetArray(ar, data, "Physics mesh data");
    flag = Get<uint8_t>(ar);
}

void APhysicsMaterialElement::Serialize(Archive& ar, AContext&) const {
    PutString(ar, name);
    PutBytes(ar, values, sizeof values);
    Put<uint8_t>(ar, flag1);
    Put<uint8_t>(ar, flag2);
}

void APhysicsMaterialElement::Deserialize(Archive& ar, AContext&) {
    name = GetString(ar);
    GetBytes(ar, values, sizeof values);
    flag1 = Get<uint8_t>(ar);
    flag2 = Get<uint8_t>(ar);
}

uint64_t APhysicsMesh::GetMemoryUsage() const {
    return sizeof(*this) + path.size() + name.size() + RecordsUsage(elements);
}

bool APhysicsMesh::Save(Archive& ar) {
    if (!IsValid()) return false;
    SaveBody(ar, "ym_pymesh", VERSION, name, elements);
    return true;
}

bool APhysicsMesh::Load(Archive& ar) {
    if (!LoadBody(ar, "ym_pymesh", "APhysicsMesh Load Failed: Format Error!", context, name, elements,
                  MIN_MESH_ELEMENT, "Physics mesh element"))
        return false;
    if (FinishLoad(ar)) return true;
    name.clear();
    elements.clear();
    return false;
}

uint64_t APhysicsMaterial::GetMemoryUsage() const {
    return sizeof(*this) + path.size() + name.size() + RecordsUsage(elements);
}

bool APhysicsMaterial::Save(Archive& ar) {
    if (!IsValid()) return false;
    SaveBody(ar, "ym_pymtl", VERSION, name, elements);
    return true;
}

bool APhysicsMaterial::Load(Archive& ar) {
    if (!LoadBody(ar, "ym_pymtl", "APhysicsMaterial Load Failed: Format Error!", context, name, elements,
                  MIN_MATERIAL_ELEMENT, "Physics material element"))
        return false;
    if (FinishLoad(ar)) return true;
    name.clear();
    elements.clear();
    return false;
}

}  // namespace YM
