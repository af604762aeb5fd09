#pragma once
// Renders one detected face, cut out of the frame along its landmarks,
// de-rotated and scaled to its box, into a texture of its own, and publishes
// the result under its handle name.  The target is created on the first pick
// at scale x the display size and keeps that size.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "effect/algorithm/FacePick/FacePickPolicy.h"
#include "effect/algorithm/FacePick/FacePickResult.h"
#include "render_core/core/Viewport.h"

struct AIFaceInfoBase;

namespace VRC {
class CBundle;
class RenderEngine;
class Texture;
}  // namespace VRC

class ResourceFinder;

namespace VQE {

class BaseDrawer;

class FacePicker {
public:
    FacePicker(int index, const std::string& name, bool wantBeautyDrawer, ResourceFinder* finder);
    ~FacePicker();
    FacePicker(const FacePicker&) = delete;
    FacePicker& operator=(const FacePicker&) = delete;

    void setTextureScale(float scale) { m_textureScale = scale; }
    void setInputTexture(VRC::Texture* texture) { m_inputTexture = texture; }
    // Once only; null policy means the built-in full-face policy.
    void init(VRC::RenderEngine* engine, FacePickPolicy* policy);
    void pick(const AIFaceInfoBase& face, VRC::CBundle& bundle);

    const FacePickResult& getResult() const { return m_result; }
    VRC::Texture* getTarget() const { return m_target; }
    FacePickPolicy* getPolicy() const { return m_policy.get(); }
    BaseDrawer* getDrawer() const { return m_drawer.get(); }

private:
    void drawFace();

    std::unique_ptr<FacePickPolicy> m_policy;
    VRC::Texture* m_target = nullptr;  // owned by the engine's texture manager
    VRC::RenderEngine* m_engine = nullptr;
    int32_t m_index;
    FacePickResult m_result;
    std::string m_name;
    VRC::Viewport m_viewport;
    std::unique_ptr<BaseDrawer> m_drawer;
    bool m_wantBeautyDrawer;
    ResourceFinder* m_finder;
    VRC::Texture* m_inputTexture = nullptr;
    float m_textureScale = 0.25f;
    bool m_initialized = false;
};

}  // namespace VQE
