#include "effect/effect_framework/luasystem/BaseLuaObject.h"

namespace VQE {
namespace script {
void forgetBorrowedObject(BaseLuaObject* obj);
}  // namespace script
}  // namespace VQE

BaseLuaObject::~BaseLuaObject() {
    if (m_lentToScripts) VQE::script::forgetBorrowedObject(this);
}

uint64_t BaseLuaObject::hashClassName(const char* name) {
    uint64_t h = 14695981039346656037ull;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(name); p && *p; ++p) {
        h ^= *p;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t BaseLuaObject::GetClassNameHash() const { return hashClassName(getClassName()); }
