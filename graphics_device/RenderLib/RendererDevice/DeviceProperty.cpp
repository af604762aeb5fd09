#include "graphics_device/RenderLib/RendererDevice/DeviceProperty.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "graphics_device/RenderLib/GraphicDevice/internal/LgfxLog.h"

namespace LustrinEngine {

namespace {

char* copyName(const char* name) {
    if (!name) return nullptr;
    const size_t size = std::strlen(name) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy) std::memcpy(copy, name, size);
    return copy;
}

bool storableSampledTexture(int value) {
    switch (value) {
        case 101: case 102: case 103: case 108:
        case 112: case 113: case 114: case 119:
        case 123: case 124: case 125: case 130: case 131: case 134: case 135: case 138:
            return true;
        default:
            return false;
    }
}

}  // namespace

int DeviceProperty::bytesPerElement(SymbolType type) {
    const int value = static_cast<int>(type);
    if (value >= 10 && value <= 25) return 4 * ((value - 10) % 4 + 1);  // bool, uint, int, float; 1 to 4 wide
    switch (value) {
        case 26: return 16;
        case 27: return 36;
        case 28: return 64;
        case 29: case 30: return 24;
        case 31: case 32: return 32;
        case 33: case 34: return 48;
        case 151: case 162: case 173: return 32;  // one AttachmentDesc
        case 200: case 202: return 8;             // one buffer handle
        default: break;
    }
    return storableSampledTexture(value) ? 16 : 0;  // one DeviceTexture
}

DeviceProperty::DeviceProperty(const char* name_, SymbolType type_, int count_, const void* value, bool copy)
    : DeviceProperty(name_, type_, count_, -1, value, copy) {}

DeviceProperty::DeviceProperty(SymbolType type_, int count_, const void* value, bool copy)
    : DeviceProperty(nullptr, type_, count_, -1, value, copy) {}

DeviceProperty::DeviceProperty(const char* name_, SymbolType type_, int count_, int id_, const void* value, bool copy)
    : type(type_), name(copyName(name_)), count(count_), id(id_), ownsData(copy) {
    if (copy) {
        allocatePropertyMemory();
        if (value && data) std::memcpy(data, value, static_cast<size_t>(byteSize));
    } else {
        data = const_cast<void*>(value);
    }
}

DeviceProperty::DeviceProperty(const DeviceProperty& other)
    : RefBase(),
      type(other.type),
      name(copyName(other.name)),
      count(other.count),
      extra(other.extra),
      id(other.id),
      byteSize(other.byteSize),
      changed(other.changed),
      reallocNeeded(false),
      ownsData(other.ownsData) {
    if (!other.ownsData) {
        data = other.data;
    } else if (other.data && other.byteSize > 0) {
        data = std::malloc(static_cast<size_t>(other.byteSize));
        if (data) std::memcpy(data, other.data, static_cast<size_t>(other.byteSize));
    }
}

DeviceProperty::~DeviceProperty() {
    freeData();
    std::free(name);
}

void DeviceProperty::freeData() {
    if (ownsData) std::free(data);
    data = nullptr;
}

void DeviceProperty::allocatePropertyMemory() {
    freeData();
    const int perElement = bytesPerElement(type);
    if (perElement <= 0) return;
    const int64_t bytes = count > 0 ? int64_t(perElement) * int64_t(count) : 0;
    if (bytes > std::numeric_limits<int>::max()) {
        // The size must fit byteSize; a count this large is a caller's fault, not a buffer to make.
        LGFX_LOGE("DeviceProperty %s: %d elements of %d bytes do not fit, no buffer", name ? name : "", count,
                  perElement);
        byteSize = 0;
        return;
    }
    byteSize = static_cast<int>(bytes);
    if (byteSize > 0) data = std::malloc(static_cast<size_t>(byteSize));
}

void DeviceProperty::setValue(const void* value) {
    if (ownsData) {
        if (reallocNeeded) {
            allocatePropertyMemory();
            reallocNeeded = false;
        }
    } else {
        data = nullptr;  // the borrowed pointer is not ours to free
        ownsData = true;
        allocatePropertyMemory();
        reallocNeeded = false;
    }
    if (value && data) {
        std::memcpy(data, value, static_cast<size_t>(byteSize));
        changed = true;
    }
}

void DeviceProperty::setPointer(const void* pointer) {
    freeData();
    ownsData = false;
    data = const_cast<void*>(pointer);
    changed = true;
}

}  // namespace LustrinEngine
