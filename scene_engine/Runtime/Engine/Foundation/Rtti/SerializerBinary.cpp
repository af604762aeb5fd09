// The binary form: self-describing object records and values.  Writing
// appends to one byte array and patches counts and sizes in place; reading
// never touches a byte past its record and allocates only what the record's
// remaining bytes can fill.

#include <cstring>
#include <type_traits>

#include "foundation/Math/Color.h"
#include "foundation/Math/Rect.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"
#include "scene_engine/Runtime/Engine/Foundation/DynamicBitset.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/AABB.h"
#include "scene_engine/Runtime/Engine/Foundation/Geo/Plane.h"
#include "scene_engine/Runtime/Engine/Foundation/Guid.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Serializer.h"
#include "scene_engine/Runtime/Engine/Foundation/Vector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/QuorerManager.h"

namespace LustrinEngine {

namespace {

using Bytes = std::vector<unsigned char>;

enum Code : int32_t {
    CODE_STRING = 0,
    CODE_ENUM = 1,
    CODE_OBJECT = 2,
    CODE_INT64 = 3,
    CODE_BOOL = 4,
    CODE_DOUBLE = 5,
    CODE_VECTOR2F = 6,
    CODE_VECTOR3F = 7,
    CODE_VECTOR4F = 8,
    CODE_MATRIX3X3F = 9,
    CODE_MATRIX4X4F = 10,
    CODE_DYNAMIC_BITSET = 11,
    CODE_RECT = 12,
    CODE_COLOR = 13,
    CODE_PLANE = 14,
    CODE_QUATERNIONF = 15,
    CODE_AABB = 16,
    CODE_INT8_VECTOR = 17,
    CODE_MAT4_VECTOR = 30,
    CODE_STRING_VECTOR = 31,
    CODE_LOCAL_REF = 32,
    CODE_EXTERNAL_REF = 33,
    CODE_VECTOR = 34,
    CODE_MAP = 35,
    CODE_GUID = 36,
};

// The type name hashed into each value header, by code (1 and 2 name a record).
const char* const kCodeNames[] = {
    "String",      "",           "",           "Int64",       "Bool",         "Double",        "Vector2f",
    "Vector3f",    "Vector4f",   "Matrix3x3f", "Matrix4x4f",  "DynamicBitset", "Rect",         "Color",
    "Plane",       "Quaternionf", "AABB",      "Int8Vector",  "Int16Vector",  "Int32Vector",   "Int64Vector",
    "UInt8Vector", "UInt16Vector", "UInt32Vector", "FloatVector", "DoubleVector", "Vec2Vector", "Vec3Vector",
    "Vec4Vector",  "Mat3Vector", "Mat4Vector", "StringVector", "LocalRef",    "ExternalRef",   "Vector",
    "Map",         "Guid",
};
constexpr int kCodeCount = int(sizeof(kCodeNames) / sizeof(kCodeNames[0]));

uint32_t hashOf(const char* name) { return Name(name).getHash(); }

RTTI* recordOfHash(uint32_t hash) {
    QuorerManager* m = QuorerManager::instance();
    RTTIManager* r = m ? m->getRTTIManager() : nullptr;
    return r ? r->getRTTI(hash) : nullptr;
}

// ---- writing ----

void putRaw(Bytes& out, const void* p, size_t n) {
    const unsigned char* b = static_cast<const unsigned char*>(p);
    out.insert(out.end(), b, b + n);
}
template <class T>
void put(Bytes& out, T value) {
    static_assert(std::is_arithmetic<T>::value, "numbers only");
    putRaw(out, &value, sizeof value);  // the engine's targets are little-endian
}
void patchInt32(Bytes& out, size_t at, int32_t value) { std::memcpy(out.data() + at, &value, 4); }
void header(Bytes& out, const char* typeName, int32_t code) {
    put<uint32_t>(out, hashOf(typeName));
    put<int32_t>(out, code);
}
void putString(Bytes& out, const std::string& s) {
    put<int32_t>(out, int32_t(s.size()));
    putRaw(out, s.data(), s.size());
}
void putFloats(Bytes& out, const float* f, int n) { putRaw(out, f, sizeof(float) * size_t(n)); }

template <class T>
void putArray(Bytes& out, const Variant& value, int32_t code) {
    PrimitiveVector<T> array = static_cast<PrimitiveVector<T>>(value);
    header(out, kCodeNames[code], code);
    put<int32_t>(out, array.size());
    if constexpr (std::is_same<T, std::string>::value) {
        for (int i = 0; i < array.size(); ++i) putString(out, array[i]);
    } else {
        if (array.size() > 0) putRaw(out, array.items().data(), sizeof(T) * size_t(array.size()));
    }
}

// A value stored as its float components in storage order.
template <class T>
void putPlain(Bytes& out, const Variant& value, int32_t code) {
    static_assert(std::is_trivially_copyable<T>::value && sizeof(T) % sizeof(float) == 0, "float components only");
    const T v = static_cast<T>(value);
    header(out, kCodeNames[code], code);
    putRaw(out, &v, sizeof v);
}

bool isReference(Object* object) { return object && object->isPersistent() && object->isLocal(); }

// ---- reading ----

// A cursor over the rest of a record.  Numbers read past the end read as 0
// and only lower the count; byte runs and fixed values are taken only whole.
struct Reader {
    const unsigned char*& p;
    int& remaining;

    bool take(void* dst, int n) {
        if (n < 0 || remaining < n) return false;
        std::memcpy(dst, p, size_t(n));
        p += n;
        remaining -= n;
        return true;
    }
    template <class T>
    T number() {
        T v{};
        if (remaining >= int(sizeof(T))) {
            std::memcpy(&v, p, sizeof(T));
            p += sizeof(T);
        }
        remaining -= int(sizeof(T));
        if (remaining < 0) {
            remaining = -1;  // stays negative without running further down
            return T{};
        }
        return v;
    }
    void skip(int n) {
        if (n <= 0) return;
        if (n > remaining) n = remaining > 0 ? remaining : 0;
        p += n;
        remaining -= n;
    }
};

Object* readObjectBody(AssetManager* manager, Reader& r, RTTI* record, const SerializedObjectIdentifier& id,
                       LoadContext* context, Object* into, int version, int depth);

bool readString(Reader& r, std::string& out) {
    const int32_t n = r.number<int32_t>();
    out.clear();
    if (n <= 0) return true;
    if (n > r.remaining) return false;
    out.assign(reinterpret_cast<const char*>(r.p), size_t(n));
    r.skip(n);
    return true;
}

template <class T>
Variant readFixed(Reader& r, T value) {
    r.take(&value, int(sizeof(T)));
    return Variant(value);
}

template <class T>
Variant readArray(Reader& r) {
    const int32_t n = r.number<int32_t>();
    if (n < 0 || int64_t(n) * int64_t(sizeof(T)) > int64_t(r.remaining)) return Variant();
    PrimitiveVector<T> array;
    array.resize(n);
    if (n > 0) r.take(array.items().data(), int(sizeof(T)) * n);
    return Variant(array);
}

Variant readValue(AssetManager* manager, Reader& r, int fileIndex, LoadContext* context, int version, int depth) {
    const uint32_t hash = r.number<uint32_t>();
    const int32_t code = r.number<int32_t>();
    if (depth > Serializer::kMaxDepth) {
        LE_LOGE("value nested deeper than %d levels refused", Serializer::kMaxDepth);
        return Variant();
    }
    // An enumeration or object names its record; every other value names the
    // type of its code (a Guid has no record, so the code decides).
    RTTI* record = nullptr;
    bool known = false;
    if (code == CODE_ENUM || code == CODE_OBJECT) {
        record = recordOfHash(hash);
        known = record != nullptr;
    } else if (code >= 0 && code < kCodeCount) {
        known = hash == hashOf(kCodeNames[code]);
    }
    if (!known) {
        if (version == 2) LE_ASSERT_RETURN(false, Variant());
        return Variant();
    }
    switch (code) {
        case CODE_STRING: {
            std::string s;
            return readString(r, s) ? Variant(s) : Variant();
        }
        case CODE_ENUM: return Variant(record, r.number<int32_t>());
        case CODE_OBJECT: {
            if (record->getKind() != RTTI_KIND_CLASS) return Variant();
            Object* object = readObjectBody(manager, r, record, SerializedObjectIdentifier(fileIndex, 0), context,
                                            nullptr, version, depth + 1);
            return Variant(object);
        }
        case CODE_INT64: return Variant(r.number<long long>());
        case CODE_BOOL: return Variant(r.number<uint8_t>() != 0);
        case CODE_DOUBLE: return Variant(r.number<double>());
        case CODE_VECTOR2F: return readFixed(r, Vector2f());
        case CODE_VECTOR3F: return readFixed(r, Vector3f());
        case CODE_VECTOR4F: return readFixed(r, Vector4f());
        case CODE_MATRIX3X3F: return readFixed(r, Matrix3x3f());
        case CODE_MATRIX4X4F: return readFixed(r, Matrix4x4f());
        case CODE_DYNAMIC_BITSET: {
            const int32_t bits = r.number<int32_t>();
            if (bits < 0 || bits > (1 << 24)) return Variant();
            DynamicBitset set(bits);
            if (int64_t(set.blockCount()) * 4 > int64_t(r.remaining)) return Variant();
            for (int i = 0; i < set.blockCount(); ++i) set.setBlock(i, r.number<uint32_t>());
            return Variant(set);
        }
        case CODE_RECT: return readFixed(r, Rect());
        case CODE_COLOR: return readFixed(r, Color());
        case CODE_PLANE: {
            float f[4] = {0, 0, 0, 0};
            r.take(f, int(sizeof f));
            return Variant(Plane(Vector3f(f[1], f[2], f[3]), f[0]));
        }
        case CODE_QUATERNIONF: return readFixed(r, Quaternionf(0, 0, 0, 1));
        case CODE_AABB: {
            float f[6] = {0, 0, 0, 0, 0, 0};
            r.take(f, int(sizeof f));
            return Variant(AABB(Vector3f(f[0], f[1], f[2]), Vector3f(f[3], f[4], f[5])));
        }
        case 17: return readArray<signed char>(r);
        case 18: return readArray<short>(r);
        case 19: return readArray<int>(r);
        case 20: return readArray<long long>(r);
        case 21: return readArray<unsigned char>(r);
        case 22: return readArray<unsigned short>(r);
        case 23: return readArray<unsigned int>(r);
        case 24: return readArray<float>(r);
        case 25: return readArray<double>(r);
        case 26: return readArray<Vector2f>(r);
        case 27: return readArray<Vector3f>(r);
        case 28: return readArray<Vector4f>(r);
        case 29: return readArray<Matrix3x3f>(r);
        case 30: return readArray<Matrix4x4f>(r);
        case CODE_STRING_VECTOR: {
            const int32_t n = r.number<int32_t>();
            // Every string takes at least its 4-byte length.
            if (n < 0 || int64_t(n) * 4 > int64_t(r.remaining)) return Variant();
            PrimitiveVector<std::string> array;
            for (int32_t i = 0; i < n; ++i) {
                std::string s;
                if (!readString(r, s)) return Variant();
                array.pushBack(s);
            }
            return Variant(array);
        }
        case CODE_LOCAL_REF: {
            const int32_t localId = r.number<int32_t>();
            ObjectPersistent* persistent = manager ? manager->getObjectPersistent() : nullptr;
            const std::string path = persistent ? persistent->getPath(fileIndex).str() : std::string();
            return Variant(Serializer::loadReference(manager, path, localId, context));
        }
        case CODE_EXTERNAL_REF: {
            const int32_t localId = r.number<int32_t>();
            r.number<uint32_t>();
            r.number<int32_t>();
            std::string path;
            if (!readString(r, path)) return Variant();
            r.number<int32_t>();
            return Variant(Serializer::loadReference(manager, path, localId, context));
        }
        case CODE_VECTOR: {
            int32_t n = r.number<int32_t>();
            Vector out;
            for (int32_t i = 0; i < n; ++i) {
                Variant element = readValue(manager, r, fileIndex, context, version, depth + 1);
                if (element.isNil() || element.isNullptr()) return element;
                out.pushBack(element);
            }
            return Variant(out);
        }
        case CODE_MAP: {
            int32_t n = r.number<int32_t>();
            Map out;
            for (int32_t i = 0; i < n; ++i) {
                const int k = r.number<uint16_t>();
                if (k > r.remaining) return Variant();
                std::string key(reinterpret_cast<const char*>(r.p), size_t(k));
                r.skip(k);
                Variant value = readValue(manager, r, fileIndex, context, version, depth + 1);
                if (value.isNil() || value.isNullptr()) return value;
                out.insert(Variant(key), value);
            }
            return Variant(out);
        }
        case CODE_GUID: {
            Guid g;
            if (r.remaining >= 8) g.data[0] = r.number<uint64_t>();
            if (r.remaining >= 8) g.data[1] = r.number<uint64_t>();
            return Variant(g);
        }
        default: return Variant();
    }
}

Object* readObjectBody(AssetManager* manager, Reader& r, RTTI* record, const SerializedObjectIdentifier& id,
                       LoadContext* context, Object* into, int version, int depth) {
    RTTI* objRtti = record && record->getKind() == RTTI_KIND_CLASS && record->isDerivedFromObject() ? record : nullptr;
    LE_ASSERT_RETURN(objRtti, nullptr);
    if (depth > Serializer::kMaxDepth) {
        LE_LOGE("object nested deeper than %d levels refused", Serializer::kMaxDepth);
        return nullptr;
    }
    bool created = false, live = false;
    Object* object = Serializer::obtainObject(manager, objRtti, id, into, created, live);
    if (live || !object) return object;
    object->retain();
    object->setAssetManager(manager);
    object->onLoadBegin();
    auto fail = [&]() {
        if (created) {
            object->release();
        } else {
            object->reduce();
        }
    };
    if (MemoryView* view = dynamic_cast<MemoryView*>(object)) {
        const int32_t n = r.number<int32_t>();
        if (n < 0 || n > r.remaining) {
            fail();
            LE_ASSERT_RETURN(false, nullptr);
        }
        view->set(r.p, n);
        r.skip(n);
    } else {
        int32_t count = r.number<int32_t>();
        // A cut version-2 record reads zero entries from there on: stop at its end.
        for (int32_t i = 0; i < count && (version != 2 || r.remaining > 0); ++i) {
            const uint32_t nameHash = r.number<uint32_t>();
            Property* property = nameHash ? objRtti->getProperty(Name(nameHash), true) : nullptr;
            Variant value;
            if (version == 2) {
                const int32_t size = r.number<int32_t>();
                if (!property || !property->hasFlag(PROPERTY_SERIALIZED)) {
                    r.skip(size);
                    continue;
                }
                // The value is read within its own entry.
                const unsigned char* start = r.p;
                int bounded = size < 0 ? 0 : (size < r.remaining ? size : r.remaining);
                Reader entry{start, bounded};
                value = readValue(manager, entry, id.fileIndex, context, version, depth + 1);
                r.skip(size);
            } else {
                value = readValue(manager, r, id.fileIndex, context, version, depth + 1);
            }
            if (value.isNil() || value.isNullptr()) {
                fail();
                if (version == 2) LE_ASSERT_RETURN(false, nullptr);
                LE_LOGE("Load object:%s propertyId:%d propertyName:%s failed!", objRtti->getName().c_str(),
                        int(nameHash), property ? property->getName().c_str() : "");
                return nullptr;
            }
            if (property && property->hasFlag(PROPERTY_SERIALIZED)) Serializer::setProperty(property, object, value);
        }
    }
    object->onLoadEnd();
    object->reduce();
    return object;
}

Object* bytesToObject(AssetManager* manager, const unsigned char* bytes, int count,
                      const SerializedObjectIdentifier& id, LoadContext* context, Object* into, int version) {
    if (!bytes || count < 0) return nullptr;
    const unsigned char* p = bytes;
    int remaining = count;
    Reader r{p, remaining};
    const uint32_t hash = r.number<uint32_t>();
    r.number<int32_t>();
    RTTI* objRtti = recordOfHash(hash);
    if (!objRtti) LE_LOGE("Unrecognized type hash id: %d", int(hash));
    LE_ASSERT_RETURN(objRtti, nullptr);
    return readObjectBody(manager, r, objRtti, id, context, into, version, 0);
}

}  // namespace

void Serializer::ObjectToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object, int fileIndex) {
    unsigned size = 0;
    _ObjectToBytes(manager, out, object, fileIndex, size);
}

void Serializer::_ObjectToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object, int fileIndex,
                                unsigned& size) {
    if (!object || !object->getRTTI()) return;
    RTTI* record = object->getRTTI();
    const size_t start = out.size();
    object->onSaveBegin();
    if (MemoryView* view = dynamic_cast<MemoryView*>(object)) {
        header(out, "MemoryView", CODE_OBJECT);
        const int n = view->getSize() > 0 ? view->getSize() : 0;
        put<int32_t>(out, n);
        if (n > 0) putRaw(out, view->getData(), size_t(n));
    } else {
        put<uint32_t>(out, record->getName().getHash());
        put<int32_t>(out, CODE_OBJECT);
        const size_t countAt = out.size();
        put<int32_t>(out, 0);
        int32_t count = 0;
        const bool override = overrideFlagOf(object);
        for (Property* p : record->getPropertiesRecursive()) {
            if (!p->hasFlag(PROPERTY_SERIALIZED) || !p->getGetter()) continue;
            Variant value = p->getGetter()->call(object);
            if (!needToBeSerialized(value, override)) continue;
            put<uint32_t>(out, Name(p->getName()).getHash());
            const size_t sizeAt = out.size();
            put<int32_t>(out, 0);
            unsigned valueSize = 0;
            if (isReference(value.getObject())) {
                _PersistentObjToBytes(manager, out, value.getObject(), fileIndex, valueSize);
            } else {
                _VariantToBytes(manager, out, value, fileIndex, valueSize);
            }
            patchInt32(out, sizeAt, int32_t(out.size() - sizeAt - 4));
            ++count;
        }
        patchInt32(out, countAt, count);
    }
    size += unsigned(out.size() - start);
    object->onSaveEnd();
}

void Serializer::_PersistentObjToBytes(AssetManager* manager, std::vector<unsigned char>& out, Object* object,
                                       int fileIndex, unsigned& size) {
    const size_t start = out.size();
    const int localId = object->getLocalId(manager);
    if (object->getFileIndex(manager) == fileIndex) {
        header(out, "LocalRef", CODE_LOCAL_REF);
        put<int32_t>(out, localId);
    } else {
        header(out, "ExternalRef", CODE_EXTERNAL_REF);
        put<int32_t>(out, localId);
        put<uint32_t>(out, object->getRTTI() ? object->getRTTI()->getName().getHash() : 0u);
        put<int32_t>(out, 2);
        putString(out, object->getPath(manager).str());
        put<int32_t>(out, 1);
    }
    size += unsigned(out.size() - start);
}

void Serializer::VectorToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Vector& vector,
                               int fileIndex, unsigned& size) {
    const size_t start = out.size();
    header(out, "Vector", CODE_VECTOR);
    const size_t countAt = out.size();
    put<int32_t>(out, 0);
    int32_t count = 0;
    for (int i = 0; i < vector.size(); ++i) {
        const Variant& element = vector[i];
        if (!needToBeSerialized(element, false)) continue;
        unsigned ignored = 0;
        _VariantToBytes(manager, out, element, fileIndex, ignored);
        ++count;
    }
    patchInt32(out, countAt, count);
    size += unsigned(out.size() - start);
}

void Serializer::MapToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Map& map, int fileIndex,
                            unsigned& size) {
    const size_t start = out.size();
    header(out, "Map", CODE_MAP);
    const size_t countAt = out.size();
    put<int32_t>(out, 0);
    int32_t count = 0;
    for (const Variant& key : map.getKeys()) {
        Variant value = map.find(key);
        if (!needToBeSerialized(value, false)) continue;
        const std::string text = key.toString();
        if (text.size() > 65535) continue;
        put<uint16_t>(out, uint16_t(text.size()));
        putRaw(out, text.data(), text.size());
        unsigned ignored = 0;
        _VariantToBytes(manager, out, value, fileIndex, ignored);
        ++count;
    }
    patchInt32(out, countAt, count);
    size += unsigned(out.size() - start);
}

void Serializer::_VariantToBytes(AssetManager* manager, std::vector<unsigned char>& out, const Variant& value,
                                 int fileIndex, unsigned& size) {
    const size_t start = out.size();
    switch (value.getType()) {
        case VT_INT64:
            header(out, "Int64", CODE_INT64);
            put<int64_t>(out, value.asInt64());
            break;
        case VT_BOOL:
            header(out, "Bool", CODE_BOOL);
            put<uint8_t>(out, value.asInt64() ? 1 : 0);
            break;
        case VT_DOUBLE:
            header(out, "Double", CODE_DOUBLE);
            put<double>(out, value.asDouble());
            break;
        case VT_STRING:
            header(out, "String", CODE_STRING);
            putString(out, value.toString());
            break;
        case VT_VECTOR2F: putPlain<Vector2f>(out, value, CODE_VECTOR2F); break;
        case VT_VECTOR3F: putPlain<Vector3f>(out, value, CODE_VECTOR3F); break;
        case VT_VECTOR4F: putPlain<Vector4f>(out, value, CODE_VECTOR4F); break;
        case VT_MATRIX3X3F: putPlain<Matrix3x3f>(out, value, CODE_MATRIX3X3F); break;
        case VT_MATRIX4X4F: putPlain<Matrix4x4f>(out, value, CODE_MATRIX4X4F); break;
        case VT_DYNAMIC_BITSET: {
            DynamicBitset set = static_cast<DynamicBitset>(value);
            header(out, "DynamicBitset", CODE_DYNAMIC_BITSET);
            put<int32_t>(out, set.size());
            for (int i = 0; i < set.blockCount(); ++i) put<uint32_t>(out, set.getBlock(i));
            break;
        }
        case VT_RECT: putPlain<Rect>(out, value, CODE_RECT); break;
        case VT_COLOR: putPlain<Color>(out, value, CODE_COLOR); break;
        case VT_PLANE: {
            Plane v = static_cast<Plane>(value);
            header(out, "Plane", CODE_PLANE);
            const float f[4] = {v.d, v.normal.x, v.normal.y, v.normal.z};
            putFloats(out, f, 4);
            break;
        }
        case VT_QUATERNIONF: putPlain<Quaternionf>(out, value, CODE_QUATERNIONF); break;
        case VT_AABB: {
            AABB v = static_cast<AABB>(value);
            header(out, "AABB", CODE_AABB);
            const float f[6] = {v.min.x, v.min.y, v.min.z, v.max.x, v.max.y, v.max.z};
            putFloats(out, f, 6);
            break;
        }
        case VT_GUID: {
            Guid g = static_cast<Guid>(value);
            header(out, "Guid", CODE_GUID);
            put<uint64_t>(out, g.data[0]);
            put<uint64_t>(out, g.data[1]);
            break;
        }
        case VT_ENUM: {
            const VariantEnum* e = value.getEnum();
            if (!e || !e->rtti) {
                LE_ASSERT(0);
                break;
            }
            put<uint32_t>(out, e->rtti->getName().getHash());
            put<int32_t>(out, CODE_ENUM);
            put<int32_t>(out, e->value);
            break;
        }
        case VT_INT8_VECTOR: putArray<signed char>(out, value, 17); break;
        case VT_INT16_VECTOR: putArray<short>(out, value, 18); break;
        case VT_INT32_VECTOR: putArray<int>(out, value, 19); break;
        case VT_INT64_VECTOR: putArray<long long>(out, value, 20); break;
        case VT_UINT8_VECTOR: putArray<unsigned char>(out, value, 21); break;
        case VT_UINT16_VECTOR: putArray<unsigned short>(out, value, 22); break;
        case VT_UINT32_VECTOR: putArray<unsigned int>(out, value, 23); break;
        case VT_FLOAT_VECTOR: putArray<float>(out, value, 24); break;
        case VT_DOUBLE_VECTOR: putArray<double>(out, value, 25); break;
        case VT_VEC2_VECTOR: putArray<Vector2f>(out, value, 26); break;
        case VT_VEC3_VECTOR: putArray<Vector3f>(out, value, 27); break;
        case VT_VEC4_VECTOR: putArray<Vector4f>(out, value, 28); break;
        case VT_MAT3_VECTOR: putArray<Matrix3x3f>(out, value, 29); break;
        case VT_MAT4_VECTOR: putArray<Matrix4x4f>(out, value, 30); break;
        case VT_STRING_VECTOR: putArray<std::string>(out, value, CODE_STRING_VECTOR); break;
        case VT_VECTOR: {
            unsigned ignored = 0;
            VectorToBytes(manager, out, static_cast<Vector>(value), fileIndex, ignored);
            break;
        }
        case VT_MAP: {
            unsigned ignored = 0;
            MapToBytes(manager, out, static_cast<Map>(value), fileIndex, ignored);
            break;
        }
        case VT_OBJECT: {
            Object* object = value.getObject();
            unsigned ignored = 0;
            if (!object) {
                LE_ASSERT(0);
            } else if (isReference(object)) {
                _PersistentObjToBytes(manager, out, object, fileIndex, ignored);
            } else if (IsProxyVariant(value)) {
                _VariantToBytes(manager, out, ProxyToVariant(value), fileIndex, ignored);
            } else {
                _ObjectToBytes(manager, out, object, fileIndex, ignored);
            }
            break;
        }
        default: LE_ASSERT(0); break;
    }
    size += unsigned(out.size() - start);
}

Object* Serializer::BytesToObject(AssetManager* manager, const unsigned char* bytes, int count,
                                  const SerializedObjectIdentifier& id, LoadContext* context, const Name&,
                                  Object* into) {
    return bytesToObject(manager, bytes, count, id, context, into, 1);
}

Object* Serializer::BytesToObjectV2(AssetManager* manager, const unsigned char* bytes, int count,
                                    const SerializedObjectIdentifier& id, LoadContext* context, const Name&,
                                    Object* into) {
    return bytesToObject(manager, bytes, count, id, context, into, 2);
}

Variant Serializer::BytesToVariant(AssetManager* manager, const unsigned char*& cursor, int& remaining, int fileIndex,
                                   LoadContext* context) {
    Reader r{cursor, remaining};
    return readValue(manager, r, fileIndex, context, 1, 0);
}

Variant Serializer::BytesToVariantV2(AssetManager* manager, const unsigned char*& cursor, int& remaining,
                                     int fileIndex, LoadContext* context) {
    Reader r{cursor, remaining};
    return readValue(manager, r, fileIndex, context, 2, 0);
}

}  // namespace LustrinEngine
