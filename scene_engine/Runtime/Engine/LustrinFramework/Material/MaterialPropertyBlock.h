#pragma once
// Per-renderer shader values applied on top of the material for one draw:
// the device applies the material's table and then this one, so a value
// here wins over the material's of the same name for that draw only.
//
// Values are device properties keyed by the name's hash and carrying the
// name (looked up by name on the device).  Textures and buffers are kept
// and their handles refreshed at every getDeviceProperties (copied only when
// they changed), so a render texture renewed or lent anew between draws is
// never passed as its old, destroyed storage.  In multi renderer device mode
// a texture or buffer gets its property only at the first getDeviceProperties,
// when the scene's own device is current.

#include <cstdint>
#include <string>
#include <unordered_map>

#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector4f.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceTexture.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Material/PropertySheet.h"

struct handle_DeviceBuffer_t;

namespace LustrinEngine {

class MaterialPropertyBlock : public Object {
    LTG_DECLARE_RTTI(MaterialPropertyBlock)
public:
    // Property kinds: 0 numeric, 1 2D texture, 2 3D texture, 3 cube texture,
    // 4 uniform buffer, 5 storage buffer.
    enum Kind : uint32_t { NUMERIC = 0, TEXTURE_2D = 1, TEXTURE_3D = 2, TEXTURE_CUBE = 3, UNIFORM_BUFFER = 4,
                           STORAGE_BUFFER = 5 };

    MaterialPropertyBlock();

    // Null data or a count of 0 change nothing; an existing name takes the
    // new count, type and value.
    void SetProperty(const Name& name, const void* data, uint8_t rows, uint8_t columns, uint32_t count, uint32_t kind);
    void SetFloat(const Name& name, float value);
    void SetFloatVector(const Name& name, const PrimitiveVector<float>& data);
    void SetVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& data);
    void SetVec4(const Name& name, const Vector4f& v);
    void SetMatrix(const Name& name, const Matrix4x4f& m);
    void SetTexture(const Name& name, Texture* texture);
    void SetTexture2D(const Name& name, DeviceTexture texture);
    void SetTextureCube(const Name& name, DeviceTexture texture);
    void setBuffer(const Name& name, Buffer* buffer);
    void SetUniformBuffer(const Name& name, handle_DeviceBuffer_t* const* handle);
    void SetStorageBuffer(const Name& name, handle_DeviceBuffer_t* const* handle);

    // Resolves the kept textures and buffers and returns the block's table.
    const PropertyTable& getDeviceProperties();
    DeviceProperty* getProperty(const Name& name) const;
    size_t pendingCount() const;

protected:
    ~MaterialPropertyBlock() override;

private:
    void resolveTexture(const Name& name, Texture* texture);
    void resolveBuffer(const Name& name, Buffer* buffer);
    void forgetObject(const std::string& name);

    PropertyTable m_table;
    // Kept textures and buffers by property name; each holds a reference.
    std::unordered_map<std::string, SharePtr<Texture>> m_textures;
    std::unordered_map<std::string, SharePtr<Buffer>> m_buffers;
};

}  // namespace LustrinEngine
