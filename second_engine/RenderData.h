#pragma once
// What a renderer hands to Pass::apply for one draw.

#include "render_core/core/Mat4.h"

namespace VRC {
class MatrixPtr;
}

namespace QuorEngine {

struct RenderContext;

struct RenderData {
    const RenderContext* context = nullptr;
    VRC::Mat4 modelMatrix = VRC::Mat4::IDENTITY;  // world matrix of the drawn object
    const VRC::MatrixPtr* skinData = nullptr;     // joint palette; null when unskinned
};

}  // namespace QuorEngine
