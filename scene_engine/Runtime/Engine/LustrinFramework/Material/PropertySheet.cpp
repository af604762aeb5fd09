#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"

#include <cstring>
#include <vector>

#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/DrawTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/RenderTexture.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(PropertySheet, Object, "PropertySheet", "LustrinEngine::PropertySheet",
               using P = PropertySheet;
               Property::bind("floatmap", &P::getFloatMap, &P::setFloatMap, 7);
               Property::bind("vec4map", &P::getVec4Map, &P::setVec4Map, 7);
               Property::bind("vec3map", &P::getVec3Map, &P::setVec3Map, 7);
               Property::bind("vec2map", &P::getVec2Map, &P::setVec2Map, 7);
               Property::bind("mat4map", &P::getMat4Map, &P::setMat4Map, 7);
               Property::bind("texmap", &P::getTexMap, &P::setTexMap, 7);
               Property::bind("intmap", &P::getIntMap, &P::setIntMap, 7);
               Method::bind(Method::sig("getTex", "name"), &P::getTex);
               Method::bind(Method::sig("setTex", "name", "tex"), &P::setTex);
               Method::bind(Method::sig("getBuffer", "name"), &P::getBuffer);
               Method::bind(Method::sig("setBuffer", "name", "buffer"), &P::setBuffer);
               Method::bind(Method::sig("getFloat", "name"), &P::getFloat);
               Method::bind(Method::sig("setFloat", "name", "value"), &P::setFloat);
               Method::bind(Method::sig("getVec4", "name"), &P::getVec4);
               Method::bind(Method::sig("setVec4", "name", "v"), &P::setVec4);
               Method::bind(Method::sig("getVec3", "name"), &P::getVec3);
               Method::bind(Method::sig("setVec3", "name", "v"), &P::setVec3);
               Method::bind(Method::sig("getVec2", "name"), &P::getVec2);
               Method::bind(Method::sig("setVec2", "name", "v"), &P::setVec2);
               Method::bind(Method::sig("getMat4", "name"), &P::getMat4);
               Method::bind(Method::sig("setMat4", "name", "v"), &P::setMat4);
               Method::bind(Method::sig("getInt", "name"), &P::getInt);
               Method::bind(Method::sig("setInt", "name", "v"), &P::setInt);)

namespace {

const float mDefaultFloat = 0.0f;
const int mDefaultInt = 0;
const Vector2f mDefaultVec2(0, 0);
const Vector3f mDefaultVec3(0, 0, 0);
const Vector4f mDefaultVec4(0, 0, 0, 0);
const Matrix4x4f mDefaultMat4;

bool isSampler(SymbolType t) { return int(t) >= 100 && int(t) <= 139; }
bool isBuffer(SymbolType t) { return int(t) >= 200 && int(t) <= 202; }

SymbolType textureSymbolType(Texture* texture) {
    switch (texture->getType()) {
    case LTGTextureType::TEXTURE2DARRAY: return SymbolType(130);
    case LTGTextureType::TEXTURE3D: return SymbolType(124);
    case LTGTextureType::TEXTURECUBE: return SymbolType(125);
    case LTGTextureType::TEXTURECUBEARRAY: return SymbolType(131);
    case LTGTextureType::TEXTURERENDERING:
        if (auto* rt = dynamic_cast<RenderTexture*>(texture)) return RTPixelFormat2SymbolType(rt->getColorFormat());
        if (auto* dt = dynamic_cast<DrawTexture*>(texture)) return RTPixelFormat2SymbolType(dt->getColorFormat());
        return SymbolType(123);
    default: return SymbolType(123);
    }
}

}  // namespace

SymbolType RTPixelFormat2SymbolType(LTGPixelFormat format) {
    switch (int(format)) {
    case 19: case 26: case 33: case 47: case 80: case 87: case 94: case 101: case 104: case 107: case 110: case 113:
        return SymbolType(101);
    case 20: case 27: case 34: case 48: case 81: case 88: case 95: case 102: case 105: case 108: case 111: case 114:
        return SymbolType(112);
    default: return SymbolType(123);
    }
}

SymbolType getFloatSymbolType(int columns, int rows) {
    if (rows < 1 || rows > 4) return SymbolType::Unknown;
    static const int kTable[3][4] = {{23, 26, 29, 31}, {24, 30, 27, 33}, {25, 32, 34, 28}};
    if (columns >= 2 && columns <= 4) return SymbolType(kTable[columns - 2][rows - 1]);
    return SymbolType(22 + rows - 1);
}

// ---- properties --------------------------------------------------------------

MaterialProperty::MaterialProperty(const char* name, SymbolType type, int count, const void* value, Object* object_)
    : DeviceProperty(name, type, count, value, true), object(object_) {}

MaterialProperty::MaterialProperty(const MaterialProperty& other) : DeviceProperty(other), object(other.object) {}

// ---- the sheet ---------------------------------------------------------------

PropertySheet::PropertySheet() { m_table.max_load_factor(1.0f); }

PropertySheet::PropertySheet(const PropertySheet& other)
    : Object(),
      m_intMap(other.m_intMap.copy()),
      m_floatMap(other.m_floatMap.copy()),
      m_vec4Map(other.m_vec4Map.copy()),
      m_vec3Map(other.m_vec3Map.copy()),
      m_vec2Map(other.m_vec2Map.copy()),
      m_mat4Map(other.m_mat4Map.copy()),
      m_texMap(other.m_texMap.copy()),
      m_bufferMap(other.m_bufferMap.copy()) {
    m_table.max_load_factor(1.0f);
    for (const auto& entry : other.m_table)
        insert(entry.first, new MaterialProperty(static_cast<const MaterialProperty&>(*entry.second)));
    m_clean = false;
    setPropertiesDirty(true);
}

PropertySheet::~PropertySheet() { m_table.clear(); }

MaterialProperty* PropertySheet::getProperty(const Name& name) const {
    auto it = m_table.find(key(name));
    return it == m_table.end() ? nullptr : static_cast<MaterialProperty*>(it->second.get());
}

void PropertySheet::setTyped(const Name& name, SymbolType type, const void* value) {
    m_clean = false;
    MaterialProperty* p = getProperty(name);
    if (!p) {
        insert(key(name), new MaterialProperty(name.c_str(), type, 1, value, nullptr));
        return;
    }
    if (p->type != type || p->count != 1) {
        // Another kind or an array: it becomes a single value of this kind,
        // so exactly the given bytes are copied.
        p->type = type;
        p->count = 1;
        p->reallocNeeded = true;
        if (p->object) {
            m_texMap.remove(Variant(name.str()));
            m_bufferMap.remove(Variant(name.str()));
            p->object = nullptr;
        }
    }
    p->setValue(value);
}

const void* PropertySheet::findTyped(const Name& name, SymbolType type) const {
    MaterialProperty* p = getProperty(name);
    return p && p->type == type ? p->data : nullptr;
}

void PropertySheet::setFloat(const Name& name, float value) { setTyped(name, SymbolType::Float, &value); }
void PropertySheet::setVec2(const Name& name, const Vector2f& v) { setTyped(name, SymbolType::Float2, &v); }
void PropertySheet::setVec3(const Name& name, const Vector3f& v) { setTyped(name, SymbolType::Float3, &v); }
void PropertySheet::setVec4(const Name& name, const Vector4f& v) { setTyped(name, SymbolType::Float4, &v); }
void PropertySheet::setMat4(const Name& name, const Matrix4x4f& v) { setTyped(name, SymbolType(28), v.m_Data); }
void PropertySheet::setInt(const Name& name, int v) { setTyped(name, SymbolType::Int, &v); }

const float* PropertySheet::findFloat(const Name& name) const {
    return static_cast<const float*>(findTyped(name, SymbolType::Float));
}
const Vector2f* PropertySheet::findVec2(const Name& name) const {
    return static_cast<const Vector2f*>(findTyped(name, SymbolType::Float2));
}
const Vector3f* PropertySheet::findVec3(const Name& name) const {
    return static_cast<const Vector3f*>(findTyped(name, SymbolType::Float3));
}
const Vector4f* PropertySheet::findVec4(const Name& name) const {
    return static_cast<const Vector4f*>(findTyped(name, SymbolType::Float4));
}
const Matrix4x4f* PropertySheet::findMat4(const Name& name) const {
    return static_cast<const Matrix4x4f*>(findTyped(name, SymbolType(28)));
}
const int* PropertySheet::findInt(const Name& name) const {
    return static_cast<const int*>(findTyped(name, SymbolType::Int));
}

const float& PropertySheet::getFloat(const Name& name) const {
    const float* v = findFloat(name);
    return v ? *v : mDefaultFloat;
}
const Vector2f& PropertySheet::getVec2(const Name& name) const {
    const Vector2f* v = findVec2(name);
    return v ? *v : mDefaultVec2;
}
const Vector3f& PropertySheet::getVec3(const Name& name) const {
    const Vector3f* v = findVec3(name);
    return v ? *v : mDefaultVec3;
}
const Vector4f& PropertySheet::getVec4(const Name& name) const {
    const Vector4f* v = findVec4(name);
    return v ? *v : mDefaultVec4;
}
const Matrix4x4f& PropertySheet::getMat4(const Name& name) const {
    const Matrix4x4f* v = findMat4(name);
    return v ? *v : mDefaultMat4;
}
const int& PropertySheet::getInt(const Name& name) const {
    const int* v = findInt(name);
    return v ? *v : mDefaultInt;
}

void PropertySheet::setMultiValue(const Name& name, const float* data, int columns, int rows, int count) {
    if (rows < 1 || columns < 1 || !data || count < 1) return;
    m_clean = false;
    const SymbolType type = getFloatSymbolType(columns, rows);
    MaterialProperty* p = getProperty(name);
    if (!p) {
        insert(key(name), new MaterialProperty(name.c_str(), type, count, data, nullptr));
        return;
    }
    if (p->count != count) {
        p->count = count;
        p->reallocNeeded = true;
    }
    if (p->type != type) {
        p->type = type;
        p->reallocNeeded = true;
    }
    p->setValue(data);
}

MaterialProperty* PropertySheet::newTextureProperty(const Name& name, Texture* texture) {
    return new MaterialProperty(name.c_str(), textureSymbolType(texture), 1, nullptr, texture);
}

void PropertySheet::setTex(const Name& name, Texture* texture) {
    m_clean = false;
    m_texMap.set(Variant(name.str()), Variant(static_cast<Object*>(texture)));
    MaterialProperty* p = getProperty(name);
    if (!texture) {
        if (p) {
            m_table.erase(key(name));
            setPropertiesDirty(true);
        }
        return;
    }
    if (p)
        p->object = texture;
    else
        insert(key(name), newTextureProperty(name, texture));
}

Texture* PropertySheet::getTex(const Name& name) const {
    MaterialProperty* p = getProperty(name);
    return p && isSampler(p->type) ? dynamic_cast<Texture*>(p->object) : nullptr;
}

void PropertySheet::setBuffer(const Name& name, Buffer* buffer) {
    m_clean = false;
    m_bufferMap.set(Variant(name.str()), Variant(static_cast<Object*>(buffer)));
    MaterialProperty* p = getProperty(name);
    if (!buffer) {
        if (p) {
            m_table.erase(key(name));
            setPropertiesDirty(true);
        }
        return;
    }
    if (p) {
        p->object = buffer;
        return;
    }
    SymbolType type;
    if (buffer->getBufferType() == LTG_BUFFER_UNIFORM) {
        type = SymbolType(200);
    } else if (buffer->getBufferType() == LTG_BUFFER_STORAGE) {
        type = SymbolType(202);
    } else {
        LE_LOGT(LELogLevel(0), "LE_EFFECT_TAG", "Unknown buffer type!");
        LE_ASSERT_RETURN(false);
    }
    insert(key(name), new MaterialProperty(name.c_str(), type, 1, nullptr, buffer));
}

Buffer* PropertySheet::getBuffer(const Name& name) const {
    MaterialProperty* p = getProperty(name);
    return p && isBuffer(p->type) ? dynamic_cast<Buffer*>(p->object) : nullptr;
}

// ---- dictionaries --------------------------------------------------------------

Map PropertySheet::exportMap(Map& scratch, SymbolType type) {
    scratch.clear();
    for (const auto& entry : m_table) {
        const DeviceProperty& p = *entry.second;
        if (p.type != type || !p.data || !p.name) continue;
        const Variant k(std::string(p.name));
        switch (int(type)) {
        case 22: scratch.set(k, Variant(double(*static_cast<const float*>(p.data)))); break;
        case 25: scratch.set(k, Variant(*static_cast<const Vector4f*>(p.data))); break;
        case 24: scratch.set(k, Variant(*static_cast<const Vector3f*>(p.data))); break;
        case 23: scratch.set(k, Variant(*static_cast<const Vector2f*>(p.data))); break;
        case 28: scratch.set(k, Variant(*static_cast<const Matrix4x4f*>(p.data))); break;
        case 18: scratch.set(k, Variant((long long)*static_cast<const int*>(p.data))); break;
        default: break;
        }
    }
    return scratch;
}

template <class T, class Convert>
void PropertySheet::importMap(Map& scratch, const Map& given, SymbolType type, Convert convert) {
    m_clean = false;
    removeDeviceProperty(type);
    scratch.clear();
    scratch = given;
    if (scratch.empty()) return;
    for (const Variant& k : scratch.getKeys()) {
        const Name name(k.toString());
        if (m_table.count(key(name))) continue;
        const T value = convert(scratch.find(k));
        insert(key(name), new MaterialProperty(name.c_str(), type, 1, &value, nullptr));
    }
}

Map PropertySheet::getFloatMap() { return exportMap(m_floatMap, SymbolType::Float); }
Map PropertySheet::getVec4Map() { return exportMap(m_vec4Map, SymbolType::Float4); }
Map PropertySheet::getVec3Map() { return exportMap(m_vec3Map, SymbolType::Float3); }
Map PropertySheet::getVec2Map() { return exportMap(m_vec2Map, SymbolType::Float2); }
Map PropertySheet::getMat4Map() { return exportMap(m_mat4Map, SymbolType(28)); }
Map PropertySheet::getIntMap() { return exportMap(m_intMap, SymbolType::Int); }

void PropertySheet::setFloatMap(const Map& m) {
    importMap<float>(m_floatMap, m, SymbolType::Float, [](const Variant& v) { return float(double(v)); });
}
void PropertySheet::setVec4Map(const Map& m) {
    importMap<Vector4f>(m_vec4Map, m, SymbolType::Float4, [](const Variant& v) { return Vector4f(v); });
}
void PropertySheet::setVec3Map(const Map& m) {
    importMap<Vector3f>(m_vec3Map, m, SymbolType::Float3, [](const Variant& v) { return Vector3f(v); });
}
void PropertySheet::setVec2Map(const Map& m) {
    importMap<Vector2f>(m_vec2Map, m, SymbolType::Float2, [](const Variant& v) { return Vector2f(v); });
}
void PropertySheet::setMat4Map(const Map& m) {
    importMap<Matrix4x4f>(m_mat4Map, m, SymbolType(28), [](const Variant& v) { return Matrix4x4f(v); });
}
void PropertySheet::setIntMap(const Map& m) {
    importMap<int>(m_intMap, m, SymbolType::Int, [](const Variant& v) { return int(v); });
}

void PropertySheet::setTexMap(const Map& m) {
    m_clean = false;
    for (int t : {123, 124, 125, 130}) removeDeviceProperty(SymbolType(t));
    m_texMap.clear();
    m_texMap = m;
    for (const Variant& k : m_texMap.getKeys()) {
        const Variant value = m_texMap.find(k);
        // Only textures are bound; other objects and values stay in the map unbound.
        auto* texture = value.isObject() ? dynamic_cast<Texture*>(value.getObject()) : nullptr;
        if (!texture) continue;
        const Name name(k.toString());
        if (m_table.count(key(name))) continue;
        insert(key(name), newTextureProperty(name, texture));
    }
}

// ---- bookkeeping --------------------------------------------------------------

void PropertySheet::removeDeviceProperty(SymbolType type) {
    std::vector<int> keys;
    for (const auto& entry : m_table)
        if (entry.second->type == type) keys.push_back(entry.first);
    for (int k : keys) m_table.erase(k);
}

int PropertySheet::getPropertyType(const Name& name) const {
    MaterialProperty* p = getProperty(name);
    if (!p) return KIND_NONE;
    switch (int(p->type)) {
    case 22: return KIND_FLOAT;
    case 23: return KIND_VEC2;
    case 24: return KIND_VEC3;
    case 25: return KIND_VEC4;
    case 28: return KIND_MAT4;
    case 123: case 124: case 125: case 130: return KIND_TEXTURE;
    case 200: case 202: return KIND_BUFFER;
    case 18: return KIND_INT;
    default: return KIND_NONE;
    }
}

void PropertySheet::setPropertiesDirty(bool dirty) {
    if (m_clean && !dirty) return;
    for (auto& entry : m_table) entry.second->changed = dirty;
    m_clean = !dirty;
}

const PropertyTable& PropertySheet::getDeviceProperties(bool refresh) {
    if (!refresh) return m_table;
    for (auto& entry : m_table) {
        auto* p = static_cast<MaterialProperty*>(entry.second.get());
        if (!p->object || !p->data) continue;
        if (isSampler(p->type)) {
            auto* texture = dynamic_cast<Texture*>(p->object);
            if (!texture) continue;
            const DeviceTexture handle = texture->getHandle();
            const int64_t id = handle.isNull() ? 0 : int64_t(handle.wrapper()->getId());
            if (p->byteSize >= int(sizeof(DeviceTexture)) &&
                std::memcmp(p->data, &handle, sizeof(DeviceTexture)) == 0 && id == p->deviceTextureId)
                continue;
            p->setValue(&handle);
            p->deviceTextureId = id;
        } else if (isBuffer(p->type)) {
            auto* buffer = dynamic_cast<Buffer*>(p->object);
            if (!buffer) continue;
            handle_DeviceBuffer_t* const* handle = buffer->getHandle();
            if (handle && std::memcmp(p->data, &handle, sizeof(handle)) != 0) p->setValue(&handle);
        }
    }
    return m_table;
}

}  // namespace LustrinEngine
