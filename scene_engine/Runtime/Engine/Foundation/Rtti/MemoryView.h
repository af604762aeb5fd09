#pragma once
// An object owning a byte buffer (written as base64 "bytes" by the
// serialisers).  Local and external: shared, never copied, by deep clones.

#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

class MemoryView : public Object {
    LTG_DECLARE_RTTI(MemoryView)
public:
    MemoryView() = default;
    // A new size frees the old buffer and allocates one of that size; the
    // same size reuses it.  A null source leaves the bytes as they are.
    void set(const void* source, int size);
    int getSize() const { return m_size; }
    const unsigned char* getData() const { return m_data; }

protected:
    ~MemoryView() override;

private:
    int m_size = 0;
    unsigned char* m_data = nullptr;
};

}  // namespace LustrinEngine
