#pragma once
// Renders one face part (its policy's polygon, drawn 1.1 x about the part
// centre) into a texture of the display size and, for blurred policies,
// softens it with three blur passes over twice the part's box. The picker
// is its own published result: a pointer to it is a PartsPickResult.
//
// Textures are named "<part name>picker", "...blur1", "...blur2" and
// "...output", made on the first pick and re-specified when the display size
// changes. Frame thread only, with the engine's context current.

#include <memory>
#include <string>

#include "effect/Features/BigMouth/PartsPick/PartsPickResult.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Viewport.h"

struct AIFaceInfoBase;

namespace VRC {
class CBundle;
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class BlurPartsTextureDrawer;
class PartsPickPolicy;
class PartsTextureDrawer;

class PartsPicker : public PartsPickResult {
public:
    static constexpr float kPartScale = 1.1f;
    static constexpr float kBlurScale = 2.0f;

    PartsPicker(int faceIndex, const std::string& partName);
    ~PartsPicker();
    PartsPicker(const PartsPicker&) = delete;
    PartsPicker& operator=(const PartsPicker&) = delete;

    // Once.
    void init(VRC::RenderEngine* engine);
    // Takes ownership and runs the policy's init.
    void setPartsPickPolicy(PartsPickPolicy* policy);
    // True when the part was drawn this frame (false for a face turned away,
    // a missing display size or a texture that could not be made).
    bool pick(const AIFaceInfoBase& face, VRC::CBundle& bundle);
    void pickParts(VRC::Texture* target);
    void blurParts();
    void blurParts(BlurPartsTextureDrawer* drawer, VRC::Texture* source, VRC::Texture* target);

    PartsPickPolicy* getPolicy() const { return m_policy.get(); }
    const std::string& getPartName() const { return m_partName; }
    VRC::Texture* getTexture(int i) const { return i >= 0 && i < 4 ? m_textures[i].get() : nullptr; }

private:
    // Makes or resizes the texture slot `i`; false when it cannot be made.
    bool ensureTexture(int i, int width, int height);

    std::unique_ptr<PartsPickPolicy> m_policy;
    VRC::SharePtr<VRC::Texture> m_textures[4];  // picker, blur1, blur2, output
    VRC::RenderEngine* m_engine = nullptr;
    int m_faceIndex;
    std::string m_partName;
    VRC::Viewport m_viewport;
    std::unique_ptr<PartsTextureDrawer> m_partsDrawer;
    std::unique_ptr<BlurPartsTextureDrawer> m_blurDrawers[3];
    bool m_initialized = false;
};

}  // namespace VQE
