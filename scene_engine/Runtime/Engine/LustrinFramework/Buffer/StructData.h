#pragma once
// An ordered list of named values packed into the bytes a uniform or storage
// buffer holds.  Packing: scalars and scalar arrays tight, three-component
// vectors in 16 bytes, bools in one byte, 64-bit numbers narrowed to 32 bits,
// and a nested struct or list aligned to the largest alignment of its
// values (start and length both multiples of it).
//
// Names are unique: adding an existing name replaces its value in place.
// Arrays and nested structs are held by shared reference, so later changes
// to the caller's array show up in the next packing; single values are copied.

#include <string>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class StructData : public Object {
    LTG_DECLARE_RTTI(StructData)
public:
    struct pair {
        Name name;
        Variant value;
    };
    using iterator = std::vector<pair>::iterator;

    StructData* addVariant(const Name& name, const Variant& value);
    StructData* addBool(const Name& name, bool b);
    StructData* addInt32(const Name& name, int i);
    StructData* addFloat(const Name& name, float f);
    StructData* addVector2f(const Name& name, const Vector2f& v);
    StructData* addVector4f(const Name& name, const Vector4f& v);
    StructData* addMatrix4x4f(const Name& name, const Matrix4x4f& m);
    StructData* addInt32Vector(const Name& name, const PrimitiveVector<int>& v);
    StructData* addUInt32Vector(const Name& name, const PrimitiveVector<unsigned int>& v);
    StructData* addUInt16Vector(const Name& name, const PrimitiveVector<unsigned short>& v);
    StructData* addFloatVector(const Name& name, const PrimitiveVector<float>& v);
    StructData* addVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& v);
    StructData* addVec4Vector(const Name& name, const PrimitiveVector<Vector4f>& v);
    StructData* addMat4Vector(const Name& name, const PrimitiveVector<Matrix4x4f>& v);
    // Null packs to nothing.
    StructData* addStructData(const Name& name, const SharePtr<StructData>& s);
    StructData* addStructDataObject(const Name& name, StructData* s) { return addStructData(name, SharePtr<StructData>(s)); }

    // An empty name is never found.
    iterator find(const Name& name);
    iterator at(int index);
    iterator begin() { return m_members.begin(); }
    iterator end() { return m_members.end(); }
    int size() const { return int(m_members.size()); }

    // The packed bytes; empty for an empty struct.
    std::string serialize() const;

    // Members read and written by name; a write whose value kind does not fit
    // logs "Undefined member" and changes nothing.
    std::function<void(const Variant&)> getObjectPropertySetter(const Name& name) const override;
    std::function<const Variant&()> getObjectPropertyGetter(const Name& name) const override;

private:
    std::vector<pair> m_members;
    Variant m_emptyValue;
};

// The packing helpers, exposed for the list case and for tests.
namespace structdata {
void writePadding(std::string& stream, int alignment);
// One value; returns the alignment it used (0 for kinds that write nothing).
int writeVariantBuffer(std::string& stream, const Variant& value);
// A struct's members as one group; returns the group alignment.
int writeStructData(std::string& stream, const StructData& data);
}  // namespace structdata

}  // namespace LustrinEngine
