#pragma once
// The GL work of the GLES 2 and GLES 3 vertex/index buffers and sources; the
// twins differ only in the format table they pass in.  GL thread only.

#include <string>
#include <unordered_map>
#include <vector>

#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/VertexBuffer.h"
#include "render_core/core/VertexIndexSource.h"

namespace VRC::glbuffer {

// A new GL buffer on `target` holding size bytes of `data` (may be null), or 0.
unsigned create(unsigned target, unsigned elementSize, unsigned count, unsigned glUsage,
                const void* data);
// Writes `count` elements at element `first`, clipped to `capacity` elements.
void update(unsigned target, unsigned name, unsigned elementSize, unsigned capacity,
            const void* data, unsigned first, unsigned count);
void destroy(unsigned& name);

using ToGLType = unsigned (*)(DataType);
// Binds the attributes the program declares and the index buffer; the
// enabled locations are appended to `enabled`.
bool apply(std::unordered_map<std::string, AttributeBufferPair>& attributes,
           const SharePtr<IndexBuffer>& indexBuffer, Program* program, std::vector<int>& enabled,
           ToGLType toGLType);
void resume(std::vector<int>& enabled);

}  // namespace VRC::glbuffer
