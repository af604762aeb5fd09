#pragma once
// A set of shader property values keyed by property id (int) or name
// (std::string).  Setting a key that exists keeps its DeviceProperty and marks
// it for reallocation when the count or type changed.

#include <string>
#include <type_traits>
#include <unordered_map>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"

namespace LustrinEngine {

// Texture kinds of a setter call: 0 none, 1 2D texture, 3 cube texture, 4 and 5 buffers.
enum PropertyTextureKind : unsigned int {
    kPropertyNoTexture = 0,
    kPropertyTexture2D = 1,
    kPropertyTextureCube = 3,
    kPropertyBuffer = 4,
    kPropertyBufferAlt = 5,
};

// The property type of a setter call from its shape; 0 for shapes no setter makes.
SymbolType calSymbolType(unsigned char rows, unsigned char columns, unsigned int textureKind);

template <class Key>
class PropertyBlockBase : public RefBase {
public:
    using Map = std::unordered_map<Key, SharePtr<DeviceProperty>>;

    PropertyBlockBase() { m_properties.max_load_factor(1.0f); }

    // Null values or a count of 0 change nothing.  Int keys are the property id
    // (no name); string keys are the name (id -1).
    void SetProperty(const Key& key, const float* values, unsigned char rows, unsigned char columns,
                     unsigned int count, unsigned int textureKind) {
        if (!values || count == 0) return;
        m_synced = false;
        const SymbolType type = calSymbolType(rows, columns, textureKind);
        auto it = m_properties.find(key);
        if (it != m_properties.end() && it->second) {
            DeviceProperty* property = it->second.get();
            if (property->count != static_cast<int>(count)) {
                property->count = static_cast<int>(count);
                property->reallocNeeded = true;
            }
            if (property->type != type) {
                property->type = type;
                property->reallocNeeded = true;
            }
            property->setValue(values);
            return;
        }
        m_properties[key] = SharePtr<DeviceProperty>(
            new DeviceProperty(nameOf(key), type, static_cast<int>(count), idOf(key), values, true));
    }

    void SetFloat(const Key& key, float value) { SetProperty(key, &value, 1, 1, 1, kPropertyNoTexture); }
    void SetVector(const Key& key, const Vector4f& value) {
        SetProperty(key, &value.x, 1, 4, 1, kPropertyNoTexture);
    }
    void SetMatrix(const Key& key, const Matrix4x4f& value) {
        SetProperty(key, value.m_Data, 4, 4, 1, kPropertyNoTexture);
    }
    // The DeviceTexture's bytes are the value.
    void SetTexture2D(const Key& key, DeviceTexture texture) {
        SetProperty(key, reinterpret_cast<const float*>(&texture), 1, 2, 1, kPropertyTexture2D);
    }
    void SetTextureCube(const Key& key, DeviceTexture texture) {
        SetProperty(key, reinterpret_cast<const float*>(&texture), 1, 2, 1, kPropertyTextureCube);
    }

    Map& properties() { return m_properties; }
    const Map& properties() const { return m_properties; }

    // Cleared by every effective SetProperty; whoever consumes the block sets it.
    bool isSynced() const { return m_synced; }
    void setSynced(bool synced) { m_synced = synced; }

protected:
    ~PropertyBlockBase() override = default;

private:
    static const char* nameOf(const std::string& key) { return key.c_str(); }
    static const char* nameOf(int) { return nullptr; }
    static int idOf(const std::string&) { return -1; }
    static int idOf(int key) { return key; }

    Map m_properties;
    bool m_synced = true;
};

}  // namespace LustrinEngine
