#include "platform/metal/RenderState.h"

namespace platform::mtl {

DepthStencilState* DepthStencilState::create(Device* device, const DepthStencilDescriptor& descriptor) {
    if (!device) return nullptr;
    return new DepthStencilState(descriptor);
}

}  // namespace platform::mtl
