#include "graphics_device/RenderLib/GLES2/tests/RecordingGL.h"

namespace gles_testing {
namespace {

using LustrinEngine::GLFunctions;

// Reads answer zero when not forwarding, so recorded-only runs stay defined.
template <class R>
R quiet() {
    if constexpr (std::is_void_v<R>)
        return;
    else
        return R{};
}

#define CALV_GL_RECORDER(ret, name, params, args)                          \
    ret rec_##name params {                                                \
        RecordingGL::Logger{#name} args;                         \
        if (RecordingGL::forward()) return GLFunctions::defaults().name args; \
        return quiet<ret>();                                               \
    }
CALV_GL_FUNCTIONS(CALV_GL_RECORDER)
#undef CALV_GL_RECORDER

GLFunctions makeTable() {
    GLFunctions t;
#define CALV_GL_FILL(ret, name, params, args) t.name = &rec_##name;
    CALV_GL_FUNCTIONS(CALV_GL_FILL)
#undef CALV_GL_FILL
    return t;
}

}  // namespace

const GLFunctions& RecordingGL::table() {
    static const GLFunctions t = makeTable();
    return t;
}

}  // namespace gles_testing
