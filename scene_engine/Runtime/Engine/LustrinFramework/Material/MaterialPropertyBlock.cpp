#include "scene_engine/Runtime/Engine/LustrinFramework/Material/MaterialPropertyBlock.h"

#include <cstring>

#include "foundation/log/LELogSystem.h"
#include "graphics_device/RenderLib/RendererDevice/PropertyBlock.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Buffer/Buffer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Texture/Texture.h"

namespace LustrinEngine {

LTG_CLASS_RTTI(MaterialPropertyBlock, Object, "MaterialPropertyBlock", "LustrinEngine::MaterialPropertyBlock",
               using B = MaterialPropertyBlock;
               Method::bind(Method::sig("setFloat", "name", "val"), &B::SetFloat);
               Method::bind(Method::sig("setFloatVector", "name", "data"), &B::SetFloatVector);
               Method::bind(Method::sig("setVec2Vector", "name", "data"), &B::SetVec2Vector);
               Method::bind(Method::sig("setVec4", "name", "vec4"), &B::SetVec4);
               Method::bind(Method::sig("setMatrix", "name", "mat"), &B::SetMatrix);
               Method::bind(Method::sig("setTexture", "name", "texture"), &B::SetTexture);)

namespace {

bool multiMode() {
    Quorer* q = Quorer::current();
    return q && q->isMultiRendererDevice();
}

}  // namespace

MaterialPropertyBlock::MaterialPropertyBlock() { m_table.max_load_factor(1.0f); }

MaterialPropertyBlock::~MaterialPropertyBlock() = default;

DeviceProperty* MaterialPropertyBlock::getProperty(const Name& name) const {
    auto it = m_table.find(PropertySheet::key(name));
    return it == m_table.end() ? nullptr : it->second.get();
}

size_t MaterialPropertyBlock::pendingCount() const {
    size_t n = 0;
    for (const auto& t : m_textures) n += getProperty(Name(t.first)) ? 0 : 1;
    for (const auto& b : m_buffers) n += getProperty(Name(b.first)) ? 0 : 1;
    return n;
}

void MaterialPropertyBlock::SetProperty(const Name& name, const void* data, uint8_t rows, uint8_t columns,
                                        uint32_t count, uint32_t kind) {
    if (!data || count == 0) return;
    const SymbolType type = kind == TEXTURE_3D ? SymbolType(124) : calSymbolType(rows, columns, kind);
    const int key = PropertySheet::key(name);
    auto it = m_table.find(key);
    if (it == m_table.end()) {
        m_table[key] = SharePtr<DeviceProperty>(new DeviceProperty(name.c_str(), type, int(count), data, true));
        return;
    }
    DeviceProperty* p = it->second.get();
    if (p->count != int(count)) {
        p->count = int(count);
        p->reallocNeeded = true;
    }
    if (p->type != type) {
        p->type = type;
        p->reallocNeeded = true;
    }
    p->setValue(data);
}

void MaterialPropertyBlock::forgetObject(const std::string& name) {
    m_textures.erase(name);
    m_buffers.erase(name);
}

void MaterialPropertyBlock::SetFloat(const Name& name, float value) {
    forgetObject(name.str());
    SetProperty(name, &value, 1, 1, 1, NUMERIC);
}

void MaterialPropertyBlock::SetFloatVector(const Name& name, const PrimitiveVector<float>& data) {
    if (data.size() == 0) return;
    forgetObject(name.str());
    SetProperty(name, data.items().data(), 1, 1, uint32_t(data.size()), NUMERIC);
}

void MaterialPropertyBlock::SetVec2Vector(const Name& name, const PrimitiveVector<Vector2f>& data) {
    if (data.size() == 0) return;
    forgetObject(name.str());
    SetProperty(name, data.items().data(), 1, 2, uint32_t(data.size()), NUMERIC);
}

void MaterialPropertyBlock::SetVec4(const Name& name, const Vector4f& v) {
    forgetObject(name.str());
    SetProperty(name, &v, 1, 4, 1, NUMERIC);
}

void MaterialPropertyBlock::SetMatrix(const Name& name, const Matrix4x4f& m) {
    forgetObject(name.str());
    SetProperty(name, m.m_Data, 4, 4, 1, NUMERIC);
}

void MaterialPropertyBlock::SetTexture2D(const Name& name, DeviceTexture texture) {
    forgetObject(name.str());
    SetProperty(name, &texture, 1, 2, 1, TEXTURE_2D);
}

void MaterialPropertyBlock::SetTextureCube(const Name& name, DeviceTexture texture) {
    forgetObject(name.str());
    SetProperty(name, &texture, 1, 2, 1, TEXTURE_CUBE);
}

void MaterialPropertyBlock::SetUniformBuffer(const Name& name, handle_DeviceBuffer_t* const* handle) {
    forgetObject(name.str());
    SetProperty(name, &handle, 1, 2, 1, UNIFORM_BUFFER);
}

void MaterialPropertyBlock::SetStorageBuffer(const Name& name, handle_DeviceBuffer_t* const* handle) {
    forgetObject(name.str());
    SetProperty(name, &handle, 1, 2, 1, STORAGE_BUFFER);
}

void MaterialPropertyBlock::SetTexture(const Name& name, Texture* texture) {
    if (!texture) return;
    const LTGTextureType type = texture->getType();
    if (type != LTGTextureType::TEXTURE2D && type != LTGTextureType::TEXTURERENDERING &&
        type != LTGTextureType::TEXTURE3D && type != LTGTextureType::TEXTURECUBE) {
        LE_LOGT(LE_LOG_WARNING, LE_GAME_TAG, "MaterialPropertyBlock::SetTexture failed");
        return;
    }
    m_buffers.erase(name.str());
    m_textures[name.str()] = texture;
    if (!multiMode()) resolveTexture(name, texture);
}

void MaterialPropertyBlock::setBuffer(const Name& name, Buffer* buffer) {
    if (!buffer) return;
    const int type = buffer->getBufferType();
    if (type != LTG_BUFFER_UNIFORM && type != LTG_BUFFER_STORAGE) return;
    m_textures.erase(name.str());
    m_buffers[name.str()] = buffer;
    if (!multiMode()) resolveBuffer(name, buffer);
}

void MaterialPropertyBlock::resolveTexture(const Name& name, Texture* texture) {
    const DeviceTexture handle = texture->getHandle();
    DeviceProperty* p = getProperty(name);
    // The same storage under the same handle words: nothing to upload again.
    if (p && p->data && p->byteSize >= int(sizeof handle) && std::memcmp(p->data, &handle, sizeof handle) == 0)
        return;
    uint32_t kind = TEXTURE_2D;
    if (texture->getType() == LTGTextureType::TEXTURE3D) kind = TEXTURE_3D;
    if (texture->getType() == LTGTextureType::TEXTURECUBE) kind = TEXTURE_CUBE;
    SetProperty(name, &handle, 1, 2, 1, kind);
}

void MaterialPropertyBlock::resolveBuffer(const Name& name, Buffer* buffer) {
    handle_DeviceBuffer_t* const* handle = buffer->getHandle();
    DeviceProperty* p = getProperty(name);
    if (p && p->data && std::memcmp(p->data, &handle, sizeof handle) == 0) return;
    SetProperty(name, &handle, 1, 2, 1, buffer->getBufferType() == LTG_BUFFER_UNIFORM ? UNIFORM_BUFFER : STORAGE_BUFFER);
}

const PropertyTable& MaterialPropertyBlock::getDeviceProperties() {
    for (const auto& t : m_textures) resolveTexture(Name(t.first), t.second.get());
    for (const auto& b : m_buffers) resolveBuffer(Name(b.first), b.second.get());
    return m_table;
}

}  // namespace LustrinEngine
