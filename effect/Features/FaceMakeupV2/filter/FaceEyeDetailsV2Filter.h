#pragma once
// Eye and mouth-area retouching under a three-channel region mask: blue
// brightens the eye against its local average, red lightens the eye pouch
// and green the nasolabial folds by adding back the difference to a
// blurred, downscaled copy of the frame.  All faces are drawn in one pass.
// "eye_detail" blurs at a fixed 324 x 576; "eye_detail_pomel"
// (FaceEyeDetailsV3Filter) sizes its copy by the frame's aspect ratio and its
// blur step by the face size.

#include <deque>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/MakeupBaseV2Filter.h"
#include "render_core/core/Mat4.h"
#include "render_core/core/Vec2.h"

namespace VRC {
class Program;
}

namespace VQE {

class FaceEyeDetailsV2Filter : public MakeupBaseV2Filter {
public:
    FaceEyeDetailsV2Filter();
    ~FaceEyeDetailsV2Filter() override;

    bool initialize(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param,
                    FaceBaseV2Param* face) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face,
              BufferedTextureV2* buffer, int faceIndex) override;
    bool draw(const VRC::CBundle& frame, const MakeupV2::makeup_base_param* param, const FaceList& faces,
              int faceCount, BufferedTextureV2* buffer) override;
    bool getIntensityIsZeroFlag(int zPosition, int faceCount) override;
    bool checkExclusiveFlag(int zPosition) override;
    void setActiveIntensity(const std::string& name, float value) override;

    // Blur commands pushed so far (each frame that needs the blurred copy
    // pushes its passes).
    int getBlurPassCount() const { return m_blurPasses; }

    static const char* const kVertex;
    static const char* const kFragment;
    static const char* const kBlurVertex;

protected:
    // Whether pouch or fold removal asks for the blurred copy; lookups of
    // absent keys create them with 0.
    bool needsBlur();
    // The mesh of faces 0 .. count - 1 (one face when single).
    bool buildMesh(const FaceList* faces, FaceBaseV2Param* single, int count, int positionKind, int uvKind);
    void pushMain(BufferedTextureV2& buffer);
    void pushCommand(const VRC::SharePtr<VRC::RenderCommand>& command);
    // The blurred copy's passes: the frame through `scale` first when there
    // is one (scaled is what that pass draws into), then both blur passes.
    void pushBlur(const VRC::SharePtr<VRC::Texture>& input, const VRC::SharePtr<VRC::RenderCommand>& scale,
                  VRC::Texture* scaled);
    // Per-vertex opacities of count faces of perFace vertices, one array
    // (attribute name) per table key prefix.
    void uploadOpacities(std::initializer_list<std::pair<const char*, const std::string*>> arrays, int count,
                         int perFace);
    // The opacity attributes' names, made once.
    static const std::string kPouchOpacity, kFoldsOpacity, kEyeDetailOpacity, kOverallOpacity;
    // Draws the retouch mesh through the main pipeline.
    void renderMain();
    // Writes the three effect values from the tables (scaled for pouch and
    // folds) and, for the overall key, the active value into `intensity`.
    void writeEffectUniforms(bool active, float pouchFoldScale, bool overallKey);
    // The package's effect values stand in for those the app has not set;
    // marks the part initialised.
    void finishInit(const MakeupV2::makeup_base_param& param);
    // uMVPMatrix from the face's detection size.
    void updateMvp(const FaceBaseV2Param& face);
    bool buildCommon(const MakeupV2::makeup_base_param* param, FaceBaseV2Param* face, bool withIntensity,
                     const char* fragment);
    // A table key: the prefix and the part's z position. Made once per
    // prefix and position, since every frame looks the keys up many times.
    const std::string& key(const char* prefix) const;
    bool isPlaceholder(const std::string& name) const { return m_placeholders.count(name) != 0; }

    VRC::Mat4 m_mvpMatrix;
    VRC::Mat4 m_stMatrix;
    VRC::SharePtr<VRC::Program> m_program;
    VRC::SharePtr<VRC::RenderCommand> m_blur1Command;
    VRC::SharePtr<VRC::RenderCommand> m_blur2Command;
    VRC::SharePtr<VRC::Texture> m_blurTexture1;
    VRC::SharePtr<VRC::Texture> m_blurTexture2;
    VRC::SharePtr<VRC::VertexIndexSource> m_quad;
    VRC::SharePtr<VRC::Texture> m_maskTexture;
    std::vector<VRC::Vec2> m_positions;
    std::vector<VRC::Vec2> m_uvs;
    std::vector<uint16_t> m_indices;
    std::vector<float> m_opacity;
    int m_blurPasses = 0;
    // Active entries the blur decision created with 0 and the app never set:
    // they stay in the table but must not override the built-in values.
    std::set<std::string> m_placeholders;
    // Keys made so far (references stay valid as it grows), for m_keysZ.
    mutable std::deque<std::pair<const char*, std::string>> m_keys;
    mutable int32_t m_keysZ = 0;
};

}  // namespace VQE
