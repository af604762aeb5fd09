#pragma once
// The named uniform values of a material, a compute entity or a shader's
// properties, kept in their device form: one table of device properties
// keyed by the name's hash, handed to the device's apply as it is.  Textures
// and buffers are held by reference in "texmap" / the buffer map; their
// device handles are copied into the properties when the table is asked for
// with refresh (only when the handle words or the native id changed).
//
// Value kinds are also exposed as dictionaries for files and scripts; the
// plain-value dictionaries are scratch maps refilled from the table by their
// getters.  A typed setter that meets a property of another kind or count
// retypes it to its own kind with count 1 (never copying more bytes than it
// was given); setMultiValue retypes to whatever block it is given.

#include <cstdint>
#include <unordered_map>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"
#include "scene_engine/Runtime/Engine/Foundation/Map.h"
#include "scene_engine/Runtime/Engine/Foundation/Name.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class Texture;
class Buffer;

// A device property made from a sheet value; `object` is the texture or
// buffer it was made from (not owned: the sheet's maps hold them).
class MaterialProperty : public DeviceProperty {
public:
    MaterialProperty(const char* name, SymbolType type, int count, const void* value, Object* object);
    MaterialProperty(const MaterialProperty& other);

    Object* object = nullptr;
    // Native id of the device texture whose handle was last copied in.
    int64_t deviceTextureId = 0;

protected:
    ~MaterialProperty() override = default;
};

// The same type as the device's properties-by-id table.
using PropertyTable = std::unordered_map<int, SharePtr<DeviceProperty>>;

// Sampler type of a render texture colour format: unsigned and signed
// integer samplers for the integer formats that have them, 2D otherwise.
SymbolType RTPixelFormat2SymbolType(LTGPixelFormat format);
// Symbol type of a float block of columns × rows; rows outside 1..4 give Unknown.
SymbolType getFloatSymbolType(int columns, int rows);

class PropertySheet : public Object {
    LTG_DECLARE_RTTI(PropertySheet)
public:
    // Kind codes of getPropertyType.
    enum Kind { KIND_FLOAT = 0, KIND_VEC2, KIND_VEC3, KIND_VEC4, KIND_MAT4, KIND_TEXTURE, KIND_BUFFER,
                KIND_INT = 8, KIND_NONE = 9 };

    PropertySheet();
    PropertySheet(const PropertySheet& other);

    void setFloat(const Name& name, float value);
    void setVec2(const Name& name, const Vector2f& v);
    void setVec3(const Name& name, const Vector3f& v);
    void setVec4(const Name& name, const Vector4f& v);
    void setMat4(const Name& name, const Matrix4x4f& v);
    void setInt(const Name& name, int v);

    const float* findFloat(const Name& name) const;
    const Vector2f* findVec2(const Name& name) const;
    const Vector3f* findVec3(const Name& name) const;
    const Vector4f* findVec4(const Name& name) const;
    const Matrix4x4f* findMat4(const Name& name) const;
    const int* findInt(const Name& name) const;

    const float& getFloat(const Name& name) const;
    const Vector2f& getVec2(const Name& name) const;
    const Vector3f& getVec3(const Name& name) const;
    const Vector4f& getVec4(const Name& name) const;
    const Matrix4x4f& getMat4(const Name& name) const;
    const int& getInt(const Name& name) const;

    void setMultiValue(const Name& name, const float* data, int columns, int rows, int count);

    void setTex(const Name& name, Texture* texture);
    Texture* getTex(const Name& name) const;
    void setBuffer(const Name& name, Buffer* buffer);
    Buffer* getBuffer(const Name& name) const;

    Map getFloatMap();
    Map getVec4Map();
    Map getVec3Map();
    Map getVec2Map();
    Map getMat4Map();
    Map getIntMap();
    void setFloatMap(const Map& m);
    void setVec4Map(const Map& m);
    void setVec3Map(const Map& m);
    void setVec2Map(const Map& m);
    void setMat4Map(const Map& m);
    void setIntMap(const Map& m);
    Map getTexMap() const { return m_texMap; }
    void setTexMap(const Map& m);

    bool hasProperty(const Name& name) const { return m_table.count(key(name)) > 0; }
    void removeDeviceProperty(SymbolType type);
    int getPropertyType(const Name& name) const;
    void setPropertiesDirty(bool dirty);
    bool arePropertiesClean() const { return m_clean; }
    // The table itself; with refresh, texture and buffer handles first.
    const PropertyTable& getDeviceProperties(bool refresh);
    MaterialProperty* getProperty(const Name& name) const;

    static int key(const Name& name) { return int(name.getHash()); }

protected:
    ~PropertySheet() override;

private:
    // The property of that name with the given kind and count 1, made or
    // retyped as needed, with its value copied in.
    void setTyped(const Name& name, SymbolType type, const void* value);
    const void* findTyped(const Name& name, SymbolType type) const;
    void insert(int k, MaterialProperty* p) { m_table[k] = SharePtr<DeviceProperty>(p); }
    MaterialProperty* newTextureProperty(const Name& name, Texture* texture);
    Map exportMap(Map& scratch, SymbolType type);
    template <class T, class Convert>
    void importMap(Map& scratch, const Map& given, SymbolType type, Convert convert);

    Map m_intMap, m_floatMap, m_vec4Map, m_vec3Map, m_vec2Map, m_mat4Map, m_texMap, m_bufferMap;
    PropertyTable m_table;
    bool m_clean = false;
};

}  // namespace LustrinEngine
