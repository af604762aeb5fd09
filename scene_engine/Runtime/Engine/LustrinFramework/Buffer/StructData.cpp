#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/StructData.h"

#include <algorithm>
#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(StructData, Object, "StructData", "LustrinEngine::StructData",
               Method::bind(Method::sig("addBool", "name", "b"), &StructData::addBool);
               Method::bind(Method::sig("addInt32", "name", "i"), &StructData::addInt32);
               Method::bind(Method::sig("addFloat", "name", "f"), &StructData::addFloat);
               Method::bind(Method::sig("addVector2f", "name", "vec4"), &StructData::addVector2f);
               Method::bind(Method::sig("addVector4f", "name", "vec4"), &StructData::addVector4f);
               Method::bind(Method::sig("addMatrix4x4f", "name", "mat4"), &StructData::addMatrix4x4f);
               Method::bind(Method::sig("addInt32Vector", "name", "i"), &StructData::addInt32Vector);
               Method::bind(Method::sig("addFloatVector", "name", "f"), &StructData::addFloatVector);
               Method::bind(Method::sig("addVec2Vector", "name", "vec4"), &StructData::addVec2Vector);
               Method::bind(Method::sig("addVec4Vector", "name", "vec4"), &StructData::addVec4Vector);
               Method::bind(Method::sig("addMat4Vector", "name", "mat4"), &StructData::addMat4Vector);
               Method::bind(Method::sig("addStructData", "name", "struct"), &StructData::addStructDataObject);)

StructData* StructData::addVariant(const Name& name, const Variant& value) {
    auto it = find(name);
    if (it != end()) {
        it->value = value;
    } else {
        m_members.push_back(pair{name, value});
    }
    return this;
}

StructData* StructData::addBool(const Name& name, bool b) { return addVariant(name, Variant(b)); }
StructData* StructData::addInt32(const Name& name, int i) { return addVariant(name, Variant((long long)i)); }
StructData* StructData::addFloat(const Name& name, float f) { return addVariant(name, Variant(double(f))); }
StructData* StructData::addVector2f(const Name& name, const Vector2f& v) { return addVariant(name, Variant(v)); }
StructData* StructData::addVector4f(const Name& name, const Vector4f& v) { return addVariant(name, Variant(v)); }
StructData* StructData::addMatrix4x4f(const Name& name, const Matrix4x4f& m) { return addVariant(name, Variant(m)); }
StructData* StructData::addInt32Vector(const Name& name, const PrimitiveVector<int>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addUInt32Vector(const Name& name, const PrimitiveVector<unsigned int>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addUInt16Vector(const Name& name, const PrimitiveVector<unsigned short>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addFloatVector(const Name& name, const PrimitiveVector<float>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addVec4Vector(const Name& name, const PrimitiveVector<Vector4f>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addMat4Vector(const Name& name, const PrimitiveVector<Matrix4x4f>& v) {
    return addVariant(name, Variant(v));
}
StructData* StructData::addStructData(const Name& name, const SharePtr<StructData>& s) {
    return addVariant(name, Variant(static_cast<Object*>(s.get())));
}

StructData::iterator StructData::find(const Name& name) {
    if (name.isEmpty()) return end();
    return std::find_if(begin(), end(), [&](const pair& p) { return p.name == name; });
}

StructData::iterator StructData::at(int index) {
    if (index < 0 || index >= size()) return end();
    return begin() + index;
}

std::string StructData::serialize() const {
    std::string out;
    structdata::writeStructData(out, *this);
    return out;
}

std::function<void(const Variant&)> StructData::getObjectPropertySetter(const Name& name) const {
    // No reference: a count taken here could end a struct nobody holds yet.
    StructData* self = const_cast<StructData*>(this);
    return [self, name](const Variant& v) {
        auto it = self->find(name);
        if (it != self->end()) {
            const VariantType have = it->value.getType();
            const VariantType in = v.getType();
            const bool number = in == VT_INT64 || in == VT_DOUBLE;
            if (number && have == VT_INT64) {
                it->value = Variant(v.asInt64());
                return;
            }
            if (number && have == VT_DOUBLE) {
                it->value = Variant(v.asDouble());
                return;
            }
            if (in == have) {
                it->value = v;
                return;
            }
        }
        g_leLogT("Runtime/Engine/LustrinFramework/Buffer/LTGStructData", 54, LE_LOG_ERROR, LE_GAME_TAG,
                 "Undefined member: %s\n", name.c_str());
    };
}

std::function<const Variant&()> StructData::getObjectPropertyGetter(const Name& name) const {
    StructData* self = const_cast<StructData*>(this);
    return [self, name]() -> const Variant& {
        auto it = self->find(name);
        return it != self->end() ? it->value : self->m_emptyValue;
    };
}

namespace structdata {

namespace {

template <class T>
void put(std::string& s, const T& v) {
    s.append(reinterpret_cast<const char*>(&v), sizeof(T));
}

void putFloats(std::string& s, const float* f, int n) { s.append(reinterpret_cast<const char*>(f), sizeof(float) * n); }

void putVec3(std::string& s, const Vector3f& v) {
    const float f[4] = {v.x, v.y, v.z, 0.0f};
    putFloats(s, f, 4);
}

void putMat3(std::string& s, const Matrix3x3f& m) {
    for (int c = 0; c < 3; ++c) {
        const float f[4] = {m.m_Data[c * 3], m.m_Data[c * 3 + 1], m.m_Data[c * 3 + 2], 0.0f};
        putFloats(s, f, 4);
    }
}

void put1(std::string& s, int32_t v) { put(s, v); }
void put1(std::string& s, float v) { put(s, v); }

// Pads before every element; an empty array still reports its alignment
// (1 when the element is wider than a byte, as nothing was aligned).
template <class T, class W>
int writeArray(std::string& s, const Variant& value, int alignment, W write) {
    PrimitiveVector<T> array = static_cast<PrimitiveVector<T>>(value);
    const std::vector<T>& items = array.items();
    if (items.empty()) return 1;
    for (const T& e : items) {
        writePadding(s, alignment);
        write(s, e);
    }
    return alignment;
}

int writeGroup(std::string& stream, const std::vector<const Variant*>& values) {
    std::string group;
    int alignment = 1;
    for (const Variant* v : values) alignment = std::max(alignment, writeVariantBuffer(group, *v));
    writePadding(stream, alignment);
    stream.append(group);
    writePadding(stream, alignment);
    return alignment;
}

}  // namespace

void writePadding(std::string& stream, int alignment) {
    if (alignment <= 1) return;
    const size_t rest = stream.size() % size_t(alignment);
    if (rest) stream.append(size_t(alignment) - rest, '\0');
}

int writeVariantBuffer(std::string& s, const Variant& value) {
    switch (value.getType()) {
        case VT_INT64:
            writePadding(s, 4);
            put1(s, int32_t(value.asInt64()));
            return 4;
        case VT_BOOL:
            s.push_back(static_cast<bool>(value) ? '\1' : '\0');
            return 1;
        case VT_DOUBLE:
            writePadding(s, 4);
            put1(s, float(value.asDouble()));
            return 4;
        case VT_VECTOR2F: {
            writePadding(s, 8);
            const Vector2f v = static_cast<Vector2f>(value);
            const float f[2] = {v.x, v.y};
            putFloats(s, f, 2);
            return 8;
        }
        case VT_VECTOR3F:
            writePadding(s, 16);
            putVec3(s, static_cast<Vector3f>(value));
            return 16;
        case VT_VECTOR4F: {
            writePadding(s, 16);
            const Vector4f v = static_cast<Vector4f>(value);
            const float f[4] = {v.x, v.y, v.z, v.w};
            putFloats(s, f, 4);
            return 16;
        }
        case VT_MATRIX3X3F:
            writePadding(s, 16);
            putMat3(s, static_cast<Matrix3x3f>(value));
            return 16;
        case VT_MATRIX4X4F:
            writePadding(s, 16);
            putFloats(s, static_cast<Matrix4x4f>(value).m_Data, 16);
            return 16;
        case VT_INT8_VECTOR:
            return writeArray<signed char>(s, value, 1, [](std::string& o, signed char e) { o.push_back(char(e)); });
        case VT_UINT8_VECTOR:
            return writeArray<unsigned char>(s, value, 1, [](std::string& o, unsigned char e) { o.push_back(char(e)); });
        case VT_INT16_VECTOR: return writeArray<short>(s, value, 2, [](std::string& o, short e) { put(o, e); });
        case VT_UINT16_VECTOR:
            return writeArray<unsigned short>(s, value, 2, [](std::string& o, unsigned short e) { put(o, e); });
        case VT_INT32_VECTOR: return writeArray<int>(s, value, 4, [](std::string& o, int e) { put1(o, int32_t(e)); });
        case VT_UINT32_VECTOR:
            return writeArray<unsigned int>(s, value, 4, [](std::string& o, unsigned int e) { put(o, uint32_t(e)); });
        case VT_INT64_VECTOR:
            return writeArray<long long>(s, value, 4, [](std::string& o, long long e) { put1(o, int32_t(e)); });
        case VT_FLOAT_VECTOR: return writeArray<float>(s, value, 4, [](std::string& o, float e) { put1(o, e); });
        case VT_DOUBLE_VECTOR:
            return writeArray<double>(s, value, 4, [](std::string& o, double e) { put1(o, float(e)); });
        case VT_VEC2_VECTOR:
            return writeArray<Vector2f>(s, value, 8, [](std::string& o, const Vector2f& e) {
                const float f[2] = {e.x, e.y};
                putFloats(o, f, 2);
            });
        case VT_VEC3_VECTOR: return writeArray<Vector3f>(s, value, 16, putVec3);
        case VT_VEC4_VECTOR:
            return writeArray<Vector4f>(s, value, 16, [](std::string& o, const Vector4f& e) {
                const float f[4] = {e.x, e.y, e.z, e.w};
                putFloats(o, f, 4);
            });
        case VT_MAT3_VECTOR: return writeArray<Matrix3x3f>(s, value, 16, putMat3);
        case VT_MAT4_VECTOR:
            return writeArray<Matrix4x4f>(s, value, 16,
                                          [](std::string& o, const Matrix4x4f& e) { putFloats(o, e.m_Data, 16); });
        case VT_VECTOR: {
            const Vector list = static_cast<Vector>(value);
            std::vector<Variant> items;
            for (int i = 0; i < list.size(); ++i) items.push_back(list.get(i));
            std::vector<const Variant*> values;
            for (const Variant& v : items) values.push_back(&v);
            return writeGroup(s, values);
        }
        case VT_OBJECT: {
            Object* o = value.getObject();
            if (!o || o->getRTTI() != StructData::getRTTIStatic()) return 0;
            return writeStructData(s, *static_cast<StructData*>(o));
        }
        default: return 0;
    }
}

int writeStructData(std::string& stream, const StructData& data) {
    std::vector<const Variant*> values;
    StructData& d = const_cast<StructData&>(data);
    for (auto it = d.begin(); it != d.end(); ++it) values.push_back(&it->value);
    return writeGroup(stream, values);
}

}  // namespace structdata

}  // namespace LustrinEngine
