#pragma once
// One shader property value: its type, element count and bytes, owned (copied
// into the property's own buffer) or borrowed (the caller's pointer).  A buffer
// is reallocated lazily: a count or type change only marks it, and the next
// value that arrives reallocates.

#include "foundation/Thread/RefBase.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"

namespace LustrinEngine {

class DeviceProperty : public RefBase {
public:
    DeviceProperty(const char* name, SymbolType type, int count, const void* value, bool copy);
    DeviceProperty(const char* name, SymbolType type, int count, int id, const void* value, bool copy);
    DeviceProperty(SymbolType type, int count, const void* value, bool copy);
    // Deep-copies an owned buffer, shares a borrowed one.
    DeviceProperty(const DeviceProperty& other);
    DeviceProperty& operator=(const DeviceProperty&) = delete;

    // Copies byteSize bytes into the property's own buffer (taking ownership
    // first when the value was borrowed).
    void setValue(const void* value);
    // Borrows the pointer, freeing an owned buffer.
    void setPointer(const void* pointer);
    // Frees the buffer and allocates one of the size the type and count need;
    // a type without a storable size leaves byteSize as it was and no buffer.
    void allocatePropertyMemory();

    // Bytes per element of a storable type; 0 for types that cannot be stored.
    static int bytesPerElement(SymbolType type);

    SymbolType type;
    char* name = nullptr;        // owned copy, or null
    int count;
    void* data = nullptr;        // owned when ownsData, else borrowed
    void* extra = nullptr;       // back-end data; null at construction, copied with the property
    int id;                      // -1 when the property is known by name
    int byteSize = 0;
    bool changed = true;
    bool reallocNeeded = false;
    bool ownsData;

protected:
    ~DeviceProperty() override;

private:
    void freeData();
};

}  // namespace LustrinEngine
