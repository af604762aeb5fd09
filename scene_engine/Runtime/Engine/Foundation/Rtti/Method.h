#pragma once
// Reflected methods: a binding of a member function, a free function taking
// the object first, or a data member, called with the object and 8 Variants.
// Only the first N Variants are used (N declared arguments); each is read as
// the parameter's type with the Variant conversions, and the result comes
// back as a Variant (nil for none).  One variadic family of templates serves
// every signature; the named forms below are aliases of it.

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "foundation/Thread/SharePtr.h"
#include "scene_engine/Runtime/Engine/Foundation/Variant.h"

namespace LustrinEngine {

class Object;

namespace method_detail {

template <class T>
struct IsSharePtr : std::false_type {};
template <class T>
struct IsSharePtr<SharePtr<T>> : std::true_type {
    using element = T;
};

// Reads a Variant as a parameter type (already decayed).
template <class T>
T fromVariant(const Variant& v) {
    if constexpr (std::is_same<T, Variant>::value) {
        return v;
    } else if constexpr (std::is_pointer<T>::value) {
        using U = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_same<U, Object>::value) {
            return v.getObject();
        } else if constexpr (std::is_convertible<U*, Object*>::value) {
            return v.template cast<U>();
        } else {
            // Not a reflected class: a Variant cannot carry it.
            return nullptr;
        }
    } else if constexpr (IsSharePtr<T>::value) {
        return T(fromVariant<typename IsSharePtr<T>::element*>(v));
    } else if constexpr (std::is_same<T, std::string>::value) {
        return v.toString();
    } else {
        return static_cast<T>(v);
    }
}

// Makes a Variant of a result.
template <class R>
Variant toVariant(R&& r) {
    using T = std::decay_t<R>;
    if constexpr (std::is_pointer<T>::value) {
        using U = std::remove_cv_t<std::remove_pointer_t<T>>;
        if constexpr (std::is_convertible<U*, Object*>::value) {
            return Variant(const_cast<Object*>(static_cast<const Object*>(r)));
        } else {
            return Variant();
        }
    } else if constexpr (IsSharePtr<T>::value) {
        return toVariant(r.get());
    } else {
        return Variant(std::forward<R>(r));
    }
}

}  // namespace method_detail

class Method {
public:
    struct ArgType {
        bool constRef = false;
        RTTI* type = nullptr;
        std::string name;
    };
    struct Signature {
        std::string name;
        std::vector<std::string> argNames;
    };

    // The nil Variant passed for argument positions beyond the declared ones.
    static const Variant DefaultVariant;

    virtual ~Method() = default;
    // The record of the class the method belongs to.
    virtual RTTI* getRTTI() const = 0;
    virtual Variant call(Object* object, const Variant& a0 = DefaultVariant, const Variant& a1 = DefaultVariant,
                         const Variant& a2 = DefaultVariant, const Variant& a3 = DefaultVariant,
                         const Variant& a4 = DefaultVariant, const Variant& a5 = DefaultVariant,
                         const Variant& a6 = DefaultVariant, const Variant& a7 = DefaultVariant) = 0;

    bool isConst() const { return m_const; }
    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    RTTI* getResultType() const { return m_resultType; }
    bool isResultConst() const { return m_resultConst; }
    bool isResultReference() const { return m_resultReference; }
    const std::vector<ArgType>& getArgs() const { return m_args; }
    std::vector<ArgType>& getArgs() { return m_args; }
    const std::vector<Variant>& getDefaultValues() const { return m_defaults; }

    template <class... Names>
    static Signature sig(const char* name, Names... argNames) {
        static_assert(sizeof...(Names) <= 8, "at most 8 arguments");
        return Signature{name, {std::string(argNames)...}};
    }

    template <class F>
    static Method* createMethod(F f);
    template <class C, class M>
    static Method* createMethodVar(M C::*member);
    template <class C, class M>
    static Method* createMethodVarR(M C::*member);

    // Binds a callable under the signature's name on its class's record;
    // a null callable binds nothing.  Default values fill trailing arguments.
    template <class F>
    static void bind(const Signature& s, F f) {
        bindWith(s, createMethod(f), {});
    }
    template <class F>
    static void bind(const Signature& s, F f, const Variant& d0) {
        bindWith(s, createMethod(f), {d0});
    }
    template <class F>
    static void bind(const Signature& s, F f, const Variant& d0, const Variant& d1) {
        bindWith(s, createMethod(f), {d0, d1});
    }
    template <class F>
    static void bind(const Signature& s, F f, const Variant& d0, const Variant& d1, const Variant& d2) {
        bindWith(s, createMethod(f), {d0, d1, d2});
    }
    static void addMethod(const Signature& s, Method* method);

protected:
    template <class R, class... A>
    void describe(bool isConstCallable) {
        static_assert(sizeof...(A) <= 8, "at most 8 arguments");
        m_const = isConstCallable;
        if constexpr (!std::is_void<R>::value) m_resultType = RTTIOf<R>();
        m_resultConst = std::is_const<std::remove_reference_t<R>>::value;
        m_resultReference = std::is_reference<R>::value;
        m_args = {ArgType{std::is_lvalue_reference<A>::value && std::is_const<std::remove_reference_t<A>>::value,
                          RTTIOf<A>(), std::string()}...};
    }

private:
    static void bindWith(const Signature& s, Method* method, std::initializer_list<Variant> defaults);

    bool m_const = false;
    std::string m_name;
    RTTI* m_resultType = nullptr;
    bool m_resultConst = false;
    bool m_resultReference = false;
    std::vector<ArgType> m_args;
    std::vector<Variant> m_defaults;
};

// Member function with N arguments; Const for a const member function.
template <class C, class R, bool Const, class... A>
class MemberMethod : public Method {
public:
    using Fn = std::conditional_t<Const, R (C::*)(A...) const, R (C::*)(A...)>;
    explicit MemberMethod(Fn fn) : m_fn(fn) { this->template describe<R, A...>(Const); }
    RTTI* getRTTI() const override { return RTTIOf<C>(); }
    Variant call(Object* object, const Variant& a0, const Variant& a1, const Variant& a2, const Variant& a3,
                 const Variant& a4, const Variant& a5, const Variant& a6, const Variant& a7) override {
        if (!object) return Variant();
        const Variant* args[8] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7};
        C* self = static_cast<C*>(object);
        return invoke(self, args, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    Variant invoke(C* self, const Variant* const* args, std::index_sequence<I...>) {
        if constexpr (std::is_void<R>::value) {
            (self->*m_fn)(method_detail::fromVariant<std::decay_t<A>>(*args[I])...);
            return Variant();
        } else {
            (void)args;
            return method_detail::toVariant((self->*m_fn)(method_detail::fromVariant<std::decay_t<A>>(*args[I])...));
        }
    }
    Fn m_fn;
};

// Free function whose first parameter is the object (Obj may be const C).
template <class Obj, class R, class... A>
class FreeMethod : public Method {
public:
    using C = std::remove_const_t<Obj>;
    using Fn = R (*)(Obj*, A...);
    explicit FreeMethod(Fn fn) : m_fn(fn) { this->template describe<R, A...>(std::is_const<Obj>::value); }
    RTTI* getRTTI() const override { return RTTIOf<C>(); }
    Variant call(Object* object, const Variant& a0, const Variant& a1, const Variant& a2, const Variant& a3,
                 const Variant& a4, const Variant& a5, const Variant& a6, const Variant& a7) override {
        if (!object) return Variant();
        const Variant* args[8] = {&a0, &a1, &a2, &a3, &a4, &a5, &a6, &a7};
        return invoke(static_cast<C*>(object), args, std::index_sequence_for<A...>{});
    }

private:
    template <size_t... I>
    Variant invoke(C* self, const Variant* const* args, std::index_sequence<I...>) {
        if constexpr (std::is_void<R>::value) {
            m_fn(self, method_detail::fromVariant<std::decay_t<A>>(*args[I])...);
            return Variant();
        } else {
            (void)args;
            return method_detail::toVariant(m_fn(self, method_detail::fromVariant<std::decay_t<A>>(*args[I])...));
        }
    }
    Fn m_fn;
};

// Data member: the setter stores a0, the getter reads the member.
template <class C, class M>
class MethodVar : public Method {
public:
    explicit MethodVar(M C::*member) : m_member(member) { this->template describe<void, const M&>(false); }
    RTTI* getRTTI() const override { return RTTIOf<C>(); }
    Variant call(Object* object, const Variant& a0, const Variant&, const Variant&, const Variant&, const Variant&,
                 const Variant&, const Variant&, const Variant&) override {
        if (object) static_cast<C*>(object)->*m_member = method_detail::fromVariant<M>(a0);
        return Variant();
    }

private:
    M C::*m_member;
};

template <class C, class M>
class MethodVarR : public Method {
public:
    explicit MethodVarR(M C::*member) : m_member(member) { this->template describe<M>(true); }
    RTTI* getRTTI() const override { return RTTIOf<C>(); }
    Variant call(Object* object, const Variant&, const Variant&, const Variant&, const Variant&, const Variant&,
                 const Variant&, const Variant&, const Variant&) override {
        if (!object) return Variant();
        return method_detail::toVariant(static_cast<C*>(object)->*m_member);
    }

private:
    M C::*m_member;
};

// The named binding forms (N arguments; R result; C const object; F free function).
template <class C> using Method0 = MemberMethod<C, void, false>;
template <class C, class A0> using Method1 = MemberMethod<C, void, false, A0>;
template <class C, class A0, class A1> using Method2 = MemberMethod<C, void, false, A0, A1>;
template <class C, class A0, class A1, class A2> using Method3 = MemberMethod<C, void, false, A0, A1, A2>;
template <class C, class A0, class A1, class A2, class A3>
using Method4 = MemberMethod<C, void, false, A0, A1, A2, A3>;
template <class C, class A0, class A1, class A2, class A3, class A4>
using Method5 = MemberMethod<C, void, false, A0, A1, A2, A3, A4>;
template <class C, class A0, class A1, class A2, class A3, class A4, class A5>
using Method6 = MemberMethod<C, void, false, A0, A1, A2, A3, A4, A5>;
template <class C, class A0, class A1, class A2, class A3, class A4, class A5, class A6>
using Method7 = MemberMethod<C, void, false, A0, A1, A2, A3, A4, A5, A6>;
template <class C, class A0, class A1, class A2, class A3, class A4, class A5, class A6, class A7>
using Method8 = MemberMethod<C, void, false, A0, A1, A2, A3, A4, A5, A6, A7>;
template <class C, class R> using Method0R = MemberMethod<C, R, false>;
template <class C, class R, class A0> using Method1R = MemberMethod<C, R, false, A0>;
template <class C, class R, class A0, class A1> using Method2R = MemberMethod<C, R, false, A0, A1>;
template <class C, class R, class A0, class A1, class A2> using Method3R = MemberMethod<C, R, false, A0, A1, A2>;
template <class C, class R, class A0, class A1, class A2, class A3>
using Method4R = MemberMethod<C, R, false, A0, A1, A2, A3>;
template <class C, class R, class A0, class A1, class A2, class A3, class A4>
using Method5R = MemberMethod<C, R, false, A0, A1, A2, A3, A4>;
template <class C, class R, class A0, class A1, class A2, class A3, class A4, class A5>
using Method6R = MemberMethod<C, R, false, A0, A1, A2, A3, A4, A5>;
template <class C, class R, class A0, class A1, class A2, class A3, class A4, class A5, class A6>
using Method7R = MemberMethod<C, R, false, A0, A1, A2, A3, A4, A5, A6>;
template <class C, class R> using Method0RC = MemberMethod<C, R, true>;
template <class C, class R, class A0> using Method1RC = MemberMethod<C, R, true, A0>;
template <class C, class R, class A0, class A1> using Method2RC = MemberMethod<C, R, true, A0, A1>;
template <class C, class R, class A0, class A1, class A2> using Method3RC = MemberMethod<C, R, true, A0, A1, A2>;
template <class C, class A0> using Method1C = MemberMethod<C, void, true, A0>;
template <class C, class A0> using Method1F = FreeMethod<C, void, A0>;
template <class C, class A0, class A1> using Method2F = FreeMethod<C, void, A0, A1>;
template <class C, class A0, class A1, class A2, class A3> using Method4F = FreeMethod<C, void, A0, A1, A2, A3>;
template <class C, class R, class A0> using Method1RF = FreeMethod<C, R, A0>;
template <class C, class R, class A0, class A1> using Method2RF = FreeMethod<C, R, A0, A1>;
template <class C, class R> using Method0RCF = FreeMethod<const C, R>;

namespace method_detail {
template <class F>
struct Factory;
template <class C, class R, class... A>
struct Factory<R (C::*)(A...)> {
    static Method* make(R (C::*f)(A...)) { return f ? new MemberMethod<C, R, false, A...>(f) : nullptr; }
};
template <class C, class R, class... A>
struct Factory<R (C::*)(A...) const> {
    static Method* make(R (C::*f)(A...) const) { return f ? new MemberMethod<C, R, true, A...>(f) : nullptr; }
};
template <class Obj, class R, class... A>
struct Factory<R (*)(Obj*, A...)> {
    static Method* make(R (*f)(Obj*, A...)) { return f ? new FreeMethod<Obj, R, A...>(f) : nullptr; }
};
}  // namespace method_detail

template <class F>
Method* Method::createMethod(F f) {
    if constexpr (std::is_same<F, std::nullptr_t>::value) {
        return nullptr;
    } else {
        return method_detail::Factory<F>::make(f);
    }
}

template <class C, class M>
Method* Method::createMethodVar(M C::*member) {
    return member ? new MethodVar<C, M>(member) : nullptr;
}

template <class C, class M>
Method* Method::createMethodVarR(M C::*member) {
    return member ? new MethodVarR<C, M>(member) : nullptr;
}

}  // namespace LustrinEngine
