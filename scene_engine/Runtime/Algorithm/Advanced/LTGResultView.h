#pragma once
// The common model of the result views: a reflected, read-only object over
// one graph record.  A view holds a counted reference to its record, so a
// view (and every array or image it handed out) kept past its frame still
// reads that frame's values instead of freed memory.  A view without a
// record reads 0, false, "", empty arrays, identity, a zero rect and the
// empty image.
//
// Arrays are handed out uncopied: a typed array that borrows the record's
// vector and keeps the record alive.  Where a record keeps a field in another
// shape (a fixed array, other element type), the view converts into a fresh
// typed array.  Images wrap the record's bytes without copying them, and only
// when the bytes hold width x height x bytes per pixel.
//
// Views are made and re-pointed by the result store's buffer wrappers on the
// frame thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>
#include <vector>

#include "foundation/Math/Matrix3x3f.h"
#include "foundation/Math/Matrix4x4f.h"
#include "foundation/Math/Rect.h"
#include "foundation/Math/Vector2f.h"
#include "foundation/Math/Vector3f.h"
#include "foundation/Math/Vector4f.h"
#include "foundation/Thread/SharePtr.h"
#include "graphics_device/RenderLib/GraphicDevice/DeviceEnums.h"
#include "scene_engine/Runtime/Engine/Foundation/Image/Image.h"
#include "scene_engine/Runtime/Engine/Foundation/PrimitiveVector.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Object.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/RTTIType.h"

namespace LustrinEngine {

// Wraps `bytes` as a width x height image of the format without copying; the
// image keeps `owner` alive.  The empty image when a side is negative, the
// bytes are fewer than the image needs, or there are none.
SharePtr<Image> wrapResultImage(const std::vector<uint8_t>& bytes, int64_t width, int64_t height,
                                int bytesPerPixel, LTGPixelFormat format, RefBase* owner);

// What a view without a record reads: 0, false, "", an empty array, identity.
template <class T>
T emptyValue() {
    return T();
}
// An image property without a record gives the empty image, not null.
template <>
inline SharePtr<Image> emptyValue<SharePtr<Image>>() {
    return SharePtr<Image>(new Image());
}

template <class Record>
class LTGResultView : public Object {
public:
    using RecordType = Record;

    Record* record() const { return m_record.get(); }
    // Re-pointing to the same record keeps the reference as it is.
    void setRecord(Record* record) {
        if (record != m_record.get()) m_record = SharePtr<Record>(record);
    }

protected:
    ~LTGResultView() override = default;

    // A typed array over the record's vector, kept alive with the record.
    template <class T>
    PrimitiveVector<T> borrow(const std::vector<T>& items) const {
        return PrimitiveVector<T>::borrow(m_record, const_cast<std::vector<T>*>(&items));
    }
    // A fresh typed array converted from another shape.
    template <class T, class Source>
    static PrimitiveVector<T> converted(const Source* begin, size_t count) {
        PrimitiveVector<T> out;
        for (size_t i = 0; i < count; ++i) out.pushBack(static_cast<T>(begin[i]));
        return out;
    }
    template <class T, class Source, size_t N>
    static PrimitiveVector<T> converted(const Source (&items)[N]) {
        return converted<T>(items, N);
    }
    template <class T, class Source>
    static PrimitiveVector<T> converted(const std::vector<Source>& items) {
        return converted<T>(items.data(), items.size());
    }
    // Pairs of floats as points.
    static PrimitiveVector<Vector2f> points(const std::vector<float>& xy) {
        PrimitiveVector<Vector2f> out;
        for (size_t i = 0; i + 1 < xy.size(); i += 2) out.pushBack(Vector2f(xy[i], xy[i + 1]));
        return out;
    }
    static Rect rectOf(const float (&r)[4]) { return Rect(r[0], r[1], r[2], r[3]); }
    SharePtr<Image> image(const std::vector<uint8_t>& bytes, int64_t width, int64_t height, int bytesPerPixel,
                          LTGPixelFormat format) const {
        return wrapResultImage(bytes, width, height, bytesPerPixel, format, m_record.get());
    }

private:
    SharePtr<Record> m_record;
};

// The record a getter's view stands on, or null without a view.
template <class View>
auto recordOf(View* view) -> decltype(view->record()) {
    return view ? view->record() : nullptr;
}

}  // namespace LustrinEngine

// Declares one property's accessor: it reads `expr` from the record `r`, or
// the type's empty value without a record.
#define LTG_VIEW_ACCESSOR(name, accessor, Type, expr)      \
    Type accessor() const {                                \
        const RecordType* p = record();                    \
        if (!p) return ::LustrinEngine::emptyValue<Type>(); \
        const RecordType& r = *p;                          \
        (void)r;                                           \
        return expr;                                       \
    }

// Binds one property: a getter named "get" + name, no setter, flags 2.
#define LTG_VIEW_BIND(name, accessor, Type, expr)                                                               \
    ::LustrinEngine::Property::addProperty(::LustrinEngine::Method::createMethod(&ViewClass::accessor), nullptr, \
                                           name, ::LustrinEngine::PROPERTY_CARRIED);

// One view class from its property table.
#define LTG_DECLARE_RESULT_VIEW(Class, Record, TABLE, ...) \
    class Class : public LTGResultView<Record> {           \
        LTG_DECLARE_RTTI(Class)                            \
    public:                                                \
        Class() = default;                                 \
        TABLE(LTG_VIEW_ACCESSOR)                           \
        __VA_ARGS__                                        \
                                                           \
    protected:                                             \
        ~Class() override = default;                       \
    };

// Its reflection record: pool of 32, then the properties in table order.
#define LTG_IMPLEMENT_RESULT_VIEW(Class, TABLE, ...) \
    LTG_CLASS_RTTI(Class, Object, #Class, "LustrinEngine::" #Class, using ViewClass = Class; TABLE(LTG_VIEW_BIND) __VA_ARGS__)
