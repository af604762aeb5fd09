#pragma once
// A tagged value of one of sixteen kinds.  Scalars and the (unowned) pointer
// live inline; vectors, matrices, quaternions, colours, strings and lists are
// heap objects owned by the variant, so a copy never shares them.
//
// The as*() accessors check the stored kind: asking for another kind logs an
// error and yields a default value instead of reinterpreting memory.

#include <cstdint>
#include <string>
#include <vector>

namespace VRC {

class Vec2;
class Vec3;
class Vec4;
class Quat;
class Color;
class Mat3;
class Mat4;

class Variant {
public:
    enum Type : uint32_t {
        TYPE_EMPTY = 0,
        TYPE_BOOL = 1,
        TYPE_INT = 2,
        TYPE_UINT = 3,
        TYPE_FLOAT = 4,
        TYPE_DOUBLE = 5,
        TYPE_VEC2 = 6,
        TYPE_VEC3 = 7,
        TYPE_VEC4 = 8,
        TYPE_QUAT = 9,
        TYPE_COLOR = 10,
        TYPE_MAT3 = 11,
        TYPE_MAT4 = 12,
        TYPE_STRING = 13,
        TYPE_LIST = 14,
        TYPE_POINTER = 15,
    };
    using VariantList = std::vector<Variant>;

    Variant() = default;
    Variant(bool v);
    Variant(int v);
    Variant(unsigned int v);
    Variant(float v);
    Variant(double v);
    Variant(const Vec2& v);
    Variant(const Vec3& v);
    Variant(const Vec4& v);
    Variant(const Quat& v);
    Variant(const Color& v);
    Variant(const Mat3& v);
    Variant(const Mat4& v);
    Variant(const std::string& v);
    // Text is a string, not a pointer.
    Variant(const char* v);
    Variant(const VariantList& v);
    Variant(void* v);
    Variant(const Variant& o);
    Variant(Variant&& o) noexcept;
    ~Variant() { release(); }

    Variant& operator=(const Variant& o);
    Variant& operator=(Variant&& o) noexcept;

    // Deletes the owned object (kinds 6 to 14) and clears the payload; the tag stays.
    void release();
    // Gives an owned kind with no object a default one (zero vector, identity
    // quaternion or matrix, default colour, empty string or list).
    void assign();

    Type getType() const { return m_type; }
    bool isEmpty() const { return m_type == TYPE_EMPTY; }

    // Numeric kinds convert among themselves; other kinds give false / 0 / null.
    bool asBool() const;
    int asInt() const;
    unsigned int asUInt() const;
    float asFloat() const;
    double asDouble() const;
    void* asPointer() const;

    const Vec2& asVec2() const;
    const Vec3& asVec3() const;
    const Vec4& asVec4() const;
    const Quat& asQuat() const;
    const Color& asColor() const;
    const Mat3& asMat3() const;
    const Mat4& asMat4() const;
    const std::string& asString() const;
    const VariantList& asVariantList() const;
    // On a variant of another kind this gives a scratch list whose changes are lost.
    VariantList& asVariantList();

    // Different kinds are unequal; two empty variants are unequal.
    bool operator==(const Variant& o) const;
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    union Payload {
        bool b;
        int32_t i;
        uint32_t u;
        float f;
        double d;
        void* p;
    };

    bool owns() const { return m_type >= TYPE_VEC2 && m_type <= TYPE_LIST; }
    // The owned object when the kind matches and it exists, else null (and a log line).
    const void* owned(Type wanted) const;
    void copyFrom(const Variant& o);

    Type m_type = TYPE_EMPTY;
    Payload m_value{};
};

}  // namespace VRC
