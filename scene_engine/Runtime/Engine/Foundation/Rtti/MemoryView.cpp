#include "scene_engine/Runtime/Engine/Foundation/Rtti/MemoryView.h"

#include <cstring>

namespace LustrinEngine {

class MemoryViewRTTI : public RTTIType<MemoryView, Object, MemoryViewRTTI> {
public:
    MemoryViewRTTI() : RTTIType(Name("MemoryView"), Name("LustrinEngine::MemoryView")) {
        m_kind = RTTI_KIND_CLASS;
        m_local = true;
        m_external = true;
    }
    void bind() override { registerPool(int(sizeof(MemoryView)), 32); }
    Variant createInstance() override { return createPooledInstance<MemoryView>(this); }
};
LTG_IMPLEMENT_RTTI(MemoryView, MemoryViewRTTI, "MemoryView")

MemoryView::~MemoryView() { delete[] m_data; }

void MemoryView::set(const void* source, int size) {
    if (size < 0) size = 0;
    if (size != m_size) {
        delete[] m_data;
        m_data = size > 0 ? new unsigned char[size_t(size)]() : nullptr;
    }
    if (source && size > 0) std::memcpy(m_data, source, size_t(size));
    m_size = size;
}

}  // namespace LustrinEngine
