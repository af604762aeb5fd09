#include "effect/Features/FaceDistortionV3/FaceWarpState.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/ProgramManager.h"
#include "render_core/core/RenderObject.h"
#include "render_core/core/RenderState.h"
#include "render_core/core/ShaderUniform.h"
#include "render_core/core/Texture.h"
#include "render_core/core/TextureState.h"
#include "render_core/core/Vec2.h"

namespace VQE {
namespace face_warp {

namespace {
constexpr const char* kFrameSampler = "inputImageTexture";
}  // namespace

VRC::SharePtr<VRC::RenderState> createState(VRC::ProgramManager* programs, const std::string& programName,
                                            const char* vertexShader, const char* fragmentShader,
                                            VRC::Texture* frame, int width, int height, const char* owner,
                                            const char* kind) {
    VRC::SharePtr<VRC::Program> program = programs->getOrCreateProgram(programName, vertexShader, fragmentShader);
    if (!program) {
        VQE_LOGE("%s: %s program could not be made; faces are left as they are", owner, kind);
        return nullptr;
    }
    VRC::SharePtr<VRC::RenderState> state(new VRC::RenderState(""));
    state->m_program = program;
    state->addUniform(VRC::TextureState::create(frame, kFrameSampler));
    state->addUniform(VRC::ShaderUniform::create("texWidth", static_cast<float>(width)));
    state->addUniform(VRC::ShaderUniform::create("texHeight", static_cast<float>(height)));
    return state;
}

void setFrame(VRC::RenderState* state, VRC::Texture* frame) {
    if (VRC::TextureState* t = state ? state->getTextureState(kFrameSampler) : nullptr) t->setTexture(frame);
}

void setFrameSize(VRC::RenderState* state, float width, float height) {
    if (!state) return;
    if (VRC::ShaderUniform* u = state->getShaderUniform("texWidth")) u->setData(width);
    if (VRC::ShaderUniform* u = state->getShaderUniform("texHeight")) u->setData(height);
}

VRC::SharePtr<VRC::RenderObject> createIndexedMesh(const std::vector<uint16_t>& indices) {
    VRC::SharePtr<VRC::RenderObject> mesh =
        VRC::RenderObject::create(std::vector<VRC::Vec2>(), std::vector<unsigned short>(), std::vector<VRC::Vec2>());
    if (!mesh) return nullptr;
    mesh->setBeginMode(VRC::BM_TRIANGLES);
    mesh->setIndexArray(indices.data(), static_cast<unsigned>(indices.size()), VRC::BU_STATIC);
    return mesh;
}

}  // namespace face_warp
}  // namespace VQE
