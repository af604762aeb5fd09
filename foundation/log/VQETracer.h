#pragma once
// One trace line per public call: "VQE::<function>( <arg>, <arg>,)" delivered
// to the log callbacks at level 4 (callback level 2), whatever the threshold,
// and never to the console.  Nothing is formatted when no callback listens.

#include <cstdio>
#include <string>
#include <type_traits>

#include "foundation/log/VQELog.h"

namespace VQEBasic {

class VQETracer {
public:
    VQETracer() {
        m_format.reserve(512);
        m_format = "VQE::%s(";
    }

    template <typename... Args>
    void rec(const char* function, Args... args) {
        VQELog* log = VQELog::GetSingleton();
        if (!log->hasLogFuncs()) return;
        form(args...);
        char* buffer = log->prepareBuf();
        if (!buffer) return;
        std::snprintf(buffer, VQELog::kBufferSize - 1, m_format.c_str(),
                      function ? function : "(null)", convert(args)...);
        log->bufExtPrint(4, buffer);
        log->releaseBuf(buffer);
    }

    // Appends one conversion per argument type, then ")".
    template <typename... Args>
    const std::string& form(Args... args) {
        (append(args), ...);
        m_format += ')';
        return m_format;
    }

private:
    template <typename T>
    void append(T) {
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            m_format += " %s,";
        } else if constexpr (std::is_pointer_v<U> || std::is_null_pointer_v<U>) {
            m_format += " %p,";
        } else if constexpr (std::is_same_v<U, float>) {
            m_format += " %.3f,";
        } else if constexpr (std::is_same_v<U, double>) {
            m_format += " %.4f,";
        } else if constexpr (std::is_same_v<U, unsigned int>) {
            m_format += " %u,";
        } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8 && std::is_signed_v<U>) {
            m_format += " %lld,";
        } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
            m_format += " %llu,";
        } else {
            static_assert(std::is_integral_v<U> || std::is_enum_v<U>, "unsupported trace argument");
            m_format += " %d,";
        }
    }

    template <typename T>
    static auto convert(T value) {
        using U = std::decay_t<T>;
        if constexpr (std::is_same_v<U, const char*> || std::is_same_v<U, char*>) {
            return static_cast<const char*>(value ? value : "(null)");
        } else if constexpr (std::is_pointer_v<U>) {
            return static_cast<const void*>(value);
        } else if constexpr (std::is_null_pointer_v<U>) {
            return static_cast<const void*>(nullptr);
        } else if constexpr (std::is_floating_point_v<U>) {
            return static_cast<double>(value);
        } else if constexpr (std::is_same_v<U, unsigned int>) {
            return value;
        } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8 && std::is_signed_v<U>) {
            return static_cast<long long>(value);
        } else if constexpr (std::is_integral_v<U> && sizeof(U) == 8) {
            return static_cast<unsigned long long>(value);
        } else {
            return static_cast<int>(value);
        }
    }

    std::string m_format;
};

}  // namespace VQEBasic
