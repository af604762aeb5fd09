#pragma once
// A render entity of the GLES devices: one pass (pipeline, render state,
// geometry and uniform values) and a label.  handle_RenderEntity_t points at
// an EntityGLES.

#include <string>

#include "graphics_device/RenderLib/GLES2/GLES2Records.h"

namespace LustrinEngine {

class EntityGLES {
public:
    virtual ~EntityGLES() = default;

    PassGLES2* pass = nullptr;  // owned through the device (createPass / deleteEntity)
    std::string label;
};

inline EntityGLES* entityOf(handle_RenderEntity_t* handle) { return reinterpret_cast<EntityGLES*>(handle); }

}  // namespace LustrinEngine
