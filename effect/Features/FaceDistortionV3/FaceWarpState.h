#pragma once
// The render state the face-mesh filters draw with: their program, the frame
// they sample ("inputImageTexture") and the frame size in pixels ("texWidth",
// "texHeight").

#include <cstdint>
#include <string>
#include <vector>

#include "render_core/core/SharePtr.h"

namespace VRC {
class ProgramManager;
class RenderObject;
class RenderState;
class Texture;
}  // namespace VRC

namespace VQE {
namespace face_warp {

// The program made (or found) under `programName`, sampling `frame`, for a
// w x h frame; null when the program cannot be made, with the log line
// "<owner>: <kind> program could not be made; faces are left as they are".
VRC::SharePtr<VRC::RenderState> createState(VRC::ProgramManager* programs, const std::string& programName,
                                            const char* vertexShader, const char* fragmentShader,
                                            VRC::Texture* frame, int width, int height, const char* owner,
                                            const char* kind);

// The texture the state samples; nothing without a state.
void setFrame(VRC::RenderState* state, VRC::Texture* frame);
// The frame size the state's positions are in.
void setFrameSize(VRC::RenderState* state, float width, float height);

// A triangle list over `indices` whose vertices are uploaded later.
VRC::SharePtr<VRC::RenderObject> createIndexedMesh(const std::vector<uint16_t>& indices);

}  // namespace face_warp
}  // namespace VQE
