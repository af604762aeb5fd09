#include "effect/base/RenderManagerHost.h"

#include "render_core/util/message/MessageCenter.h"

namespace VQE {

void RenderManagerHost::postRenderMessage(int type, long arg1, long arg2, const char* text) {
    VRC::MessageCenter::postMessage(type, arg1, arg2, text);
}

}  // namespace VQE
