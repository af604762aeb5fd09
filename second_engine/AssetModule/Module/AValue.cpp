#include "second_engine/AssetModule/Module/YMArchive.h"

#include <cstring>

namespace YM {

AValue::AValue(const std::string& text) { SetString(text.c_str()); }

AValue::AValue(const AValue& other) { CopyFrom(other); }

AValue::AValue(AValue&& other) noexcept : m_type(other.m_type), m_payload(other.m_payload) {
    other.m_type = Null;
    other.m_payload.u64 = 0;
}

AValue& AValue::operator=(const AValue& other) {
    if (this != &other) {
        AValue copy(other);
        *this = std::move(copy);
    }
    return *this;
}

AValue& AValue::operator=(AValue&& other) noexcept {
    if (this != &other) {
        Free();
        m_type = other.m_type;
        m_payload = other.m_payload;
        other.m_type = Null;
        other.m_payload.u64 = 0;
    }
    return *this;
}

AValue::~AValue() { Free(); }

void AValue::Free() {
    switch (m_type) {
        case String: delete[] m_payload.str; break;
        case Object: delete m_payload.obj; break;
        case Array: delete m_payload.arr; break;
        default: break;
    }
    m_type = Null;
    m_payload.u64 = 0;
}

void AValue::CopyFrom(const AValue& other) {
    m_type = other.m_type;
    switch (other.m_type) {
        case String: {
            size_t n = std::strlen(other.m_payload.str);
            m_payload.str = new char[n + 1];
            std::memcpy(m_payload.str, other.m_payload.str, n + 1);
            break;
        }
        case Object: m_payload.obj = new Members(*other.m_payload.obj); break;
        case Array: m_payload.arr = new Elements(*other.m_payload.arr); break;
        default: m_payload = other.m_payload; break;
    }
}

void AValue::ChangeType(enValueType type) {
    if (type == m_type) return;
    Free();
    m_type = type;
    if (type == Object) m_payload.obj = new Members();
    if (type == Array) m_payload.arr = new Elements();
}

void AValue::SetString(const char* text) {
    if (!text) text = "";
    size_t n = std::strlen(text);
    char* copy = new char[n + 1];
    std::memcpy(copy, text, n + 1);
    Free();
    m_type = String;
    m_payload.str = copy;
}

void AValue::SetBool(bool value) { ChangeType(Bool); m_payload.u64 = 0; m_payload.b = value; }
void AValue::SetDouble(double value) { ChangeType(Number); m_payload.f64 = value; }
void AValue::SetUInt64(uint64_t value) { ChangeType(UInt64); m_payload.u64 = value; }
void AValue::SetInt64(int64_t value) { ChangeType(Int64); m_payload.i64 = value; }
void AValue::SetUInt32(uint32_t value) { ChangeType(UInt32); m_payload.u64 = 0; m_payload.u32 = value; }
void AValue::SetInt32(int32_t value) { ChangeType(Int32); m_payload.u64 = 0; m_payload.i32 = value; }

void AValue::SetMember(const std::string& key, const AValue& value) {
    ChangeType(Object);
    m_payload.obj->emplace_back(key, value);
}

void AValue::SetMember(const std::string& key, AValue&& value) {
    ChangeType(Object);
    m_payload.obj->emplace_back(key, std::move(value));
}

void AValue::Push(const AValue& value) {
    ChangeType(Array);
    m_payload.arr->push_back(value);
}

void AValue::Push(AValue&& value) {
    ChangeType(Array);
    m_payload.arr->push_back(std::move(value));
}

const AValue* AValue::Find(const char* key) const {
    if (m_type != Object || !key) return nullptr;
    for (const Member& m : *m_payload.obj)
        if (m.first == key) return &m.second;
    return nullptr;
}

float AValue::GetNumber() const {
    switch (m_type) {
        case UInt64: return float(m_payload.u64);
        case Int64: return float(m_payload.i64);
        case Number: return float(m_payload.f64);
        case UInt32: return float(m_payload.u32);
        case Int32: return float(m_payload.i32);
        default: return 0.0f;
    }
}

int32_t AValue::GetInteger() const {
    switch (m_type) {
        case UInt64: case Int64: return int32_t(uint32_t(m_payload.u64 & 0xffffffffu));
        case UInt32: return int32_t(m_payload.u32);
        case Int32: return m_payload.i32;
        case Number: {
            double d = m_payload.f64;
            // Truncation toward zero; values outside i32 (and NaN) have no
            // defined conversion, so they saturate (NaN gives 0).
            if (!(d == d)) return 0;
            if (d >= 2147483647.0) return INT32_MAX;
            if (d <= -2147483648.0) return INT32_MIN;
            return int32_t(d);
        }
        default: return 0;
    }
}

const char* AValue::GetString() const { return m_type == String ? m_payload.str : ""; }
bool AValue::GetBool() const { return m_type == Bool && m_payload.b; }
double AValue::GetDouble() const { return m_type == Number ? m_payload.f64 : 0.0; }
uint64_t AValue::GetUInt64() const { return m_type == UInt64 ? m_payload.u64 : 0; }

const AValue::Members& AValue::GetMembers() const {
    static const Members empty;
    return m_type == Object ? *m_payload.obj : empty;
}

const AValue::Elements& AValue::GetElements() const {
    static const Elements empty;
    return m_type == Array ? *m_payload.arr : empty;
}

uint64_t AValue::GetMemoryUsage() const {
    uint64_t total = sizeof(AValue);
    if (m_type == String) total += std::strlen(m_payload.str) + 1;
    if (m_type == Object) {
        total += sizeof(Members) + m_payload.obj->capacity() * sizeof(Member);
        for (const Member& m : *m_payload.obj) total += m.first.size() + m.second.GetMemoryUsage() - sizeof(AValue);
    }
    if (m_type == Array) {
        total += sizeof(Elements) + m_payload.arr->capacity() * sizeof(AValue);
        for (const AValue& v : *m_payload.arr) total += v.GetMemoryUsage() - sizeof(AValue);
    }
    return total;
}

void AValue::Serialize(Archive& ar, AContext& ctx) const {
    io::Put<uint8_t>(ar, uint8_t(m_type));
    switch (m_type) {
        case UInt64: case Int64: case Number: io::Put<uint64_t>(ar, m_payload.u64); break;
        case UInt32: case Int32: io::Put<uint32_t>(ar, m_payload.u32); break;
        case Bool: io::Put<uint8_t>(ar, m_payload.b ? 1 : 0); break;
        case String: {
            uint32_t n = uint32_t(std::strlen(m_payload.str));
            io::Put<uint32_t>(ar, n);
            io::PutBytes(ar, m_payload.str, n);
            break;
        }
        case Object:
            io::Put<uint32_t>(ar, uint32_t(m_payload.obj->size()));
            for (const Member& m : *m_payload.obj) {
                io::PutString(ar, m.first);
                m.second.Serialize(ar, ctx);
            }
            break;
        case Array:
            io::Put<uint32_t>(ar, uint32_t(m_payload.arr->size()));
            for (const AValue& v : *m_payload.arr) v.Serialize(ar, ctx);
            break;
        default:
            LogSystem::OutputToConsole(LogSystem::Error, "AValue Serialize Error: Invalid Type[%u]!", unsigned(m_type));
            break;
    }
}

void AValue::Deserialize(Archive& ar, AContext& ctx) {
    Free();
    if (ar.IsError()) return;
    const uint8_t tag = io::Get<uint8_t>(ar);
    if (tag < UInt64 || tag > Array) {
        LogSystem::OutputToConsole(LogSystem::Error, "AValue Deserialize Error: Invalid Type[%u]!", unsigned(tag));
        return;
    }
    ChangeType(enValueType(tag));
    switch (m_type) {
        case UInt64: case Int64: case Number: m_payload.u64 = io::Get<uint64_t>(ar); break;
        case UInt32: case Int32: m_payload.u32 = io::Get<uint32_t>(ar); break;
        case Bool: m_payload.b = io::Get<uint8_t>(ar) != 0; break;
        case String: SetString(io::GetString(ar).c_str()); break;
        case Object: {
            if (!ctx.Enter(ar, "AValue")) return;
            // Each member needs its key length and a value tag at least.
            uint32_t n = io::GetCount(ar, 5, "AValue object member");
            m_payload.obj->reserve(n);
            for (uint32_t i = 0; i < n && !ar.IsError(); ++i) {
                std::string key = io::GetString(ar);
                AValue value;
                value.Deserialize(ar, ctx);
                m_payload.obj->emplace_back(std::move(key), std::move(value));
            }
            ctx.Leave();
            break;
        }
        case Array: {
            if (!ctx.Enter(ar, "AValue")) return;
            uint32_t n = io::GetCount(ar, 1, "AValue array element");
            m_payload.arr->resize(n);
            for (AValue& v : *m_payload.arr) {
                if (ar.IsError()) break;
                v.Deserialize(ar, ctx);
            }
            ctx.Leave();
            break;
        }
        default: break;
    }
}

}  // namespace YM
