#pragma once
// Structured node parameters: records too rich for the three key-value maps.
//
// A concrete parameter derives from TemplatedStructParam over itself, which
// gives it clone (a new, uniquely owned copy of the same type) and copy
// (overwrite this object's fields with another of the same type).

#include <memory>

namespace Zask {

class BaseStructParam {
public:
    virtual std::unique_ptr<BaseStructParam> clone() const = 0;
    // Takes the other's payload; an object of another type changes nothing.
    virtual void copy(const BaseStructParam& other) = 0;
    virtual ~BaseStructParam() = default;

protected:
    BaseStructParam() = default;
    BaseStructParam(const BaseStructParam&) = default;
    BaseStructParam& operator=(const BaseStructParam&) = default;
};

template <class T>
class TemplatedStructParam : public BaseStructParam {
public:
    std::unique_ptr<BaseStructParam> clone() const override {
        return std::make_unique<T>(static_cast<const T&>(*this));
    }
    void copy(const BaseStructParam& other) override {
        if (const T* same = dynamic_cast<const T*>(&other)) {
            if (same != this) static_cast<T&>(*this) = *same;
        }
    }
};

}  // namespace Zask
