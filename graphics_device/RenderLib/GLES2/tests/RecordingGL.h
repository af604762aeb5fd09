#pragma once
// A GL entry-point table for tests: each call is appended to a list as
// "name(arg, arg, ...)" and then, when forwarding is on, made on real GL.
// Install with RecordingGL::Scope; one recorder per process at a time.

#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

#include "graphics_device/RenderLib/GLES2/GLFunctions.h"

namespace gles_testing {

class RecordingGL {
public:
    static std::vector<std::string>& calls() {
        static std::vector<std::string> list;
        return list;
    }
    static bool& forward() {
        static bool on = true;
        return on;
    }
    // Calls whose name starts with `prefix` (e.g. "glViewport(").
    static std::vector<std::string> named(const std::string& prefix) {
        std::vector<std::string> out;
        for (const std::string& c : calls())
            if (c.compare(0, prefix.size(), prefix) == 0) out.push_back(c);
        return out;
    }
    // Calls other than the glGet* reads.
    static std::vector<std::string> writes() {
        std::vector<std::string> out;
        for (const std::string& c : calls())
            if (c.compare(0, 5, "glGet") != 0 && c.compare(0, 11, "glIsEnabled") != 0) out.push_back(c);
        return out;
    }

    struct Logger {
        const char* name;
        template <class... A>
        void operator()(A... args) const { log(name, args...); }
    };

    static const LustrinEngine::GLFunctions& table();

    struct Scope {
        explicit Scope(bool forwardToGl = true) {
            calls().clear();
            forward() = forwardToGl;
            previous = LustrinEngine::GLFunctions::install(&table());
        }
        ~Scope() { LustrinEngine::GLFunctions::install(previous); }
        const LustrinEngine::GLFunctions* previous;
    };

    template <class T>
    static void put(std::ostringstream& os, T v) {
        if constexpr (std::is_pointer_v<T>)
            os << (v ? "ptr" : "null");
        else if constexpr (std::is_floating_point_v<T>)
            os << v;
        else if constexpr (std::is_same_v<T, unsigned char>)
            os << static_cast<int>(v);
        else
            os << static_cast<long long>(v);
    }
    template <class... A>
    static void log(const char* name, A... args) {
        std::ostringstream os;
        os << name << "(";
        int i = 0;
        ((os << (i++ ? ", " : ""), put(os, args)), ...);
        os << ")";
        calls().push_back(os.str());
    }
};

}  // namespace gles_testing
