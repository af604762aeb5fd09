#pragma once
// The renderer of a general effect: a data-driven list of passes, each a
// shader pass, a frame-grab pass or a brush pass, built into render targets,
// programs, states and quads on the first draw.  Every frame the passes'
// uniforms are refreshed, grab passes run at once, shader passes are queued
// and one engine run draws them; the last pass draws into the filter's own
// output.  Passes read each other's outputs by name.
//
// A failed build (a shader that does not load) rolls back what that attempt
// made and is retried on the next draw.  Frame thread only.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/Features/GeneralEffect/GeneralEffectParams.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "render_core/core/RenderEnums.h"
#include "render_core/core/SharePtr.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Viewport.h"

namespace VRC {
class RenderObject;
class RenderPipelineSingleAtt;
class RenderState;
class Texture;
}  // namespace VRC

struct algorithm_result_matting_st;
struct vqe_brush2d_redo_undo_st;

namespace VQE {

class Brush2DFilter;
struct Brush2DParametersSt;
class GrabFrameFilter;

class GeneralEffectFilter : public VQEFilter {
public:
    static constexpr const char* FILTER_TYPE = "GeneralEffect";
    static constexpr int32_t ORDER_KEY = 11000;

    GeneralEffectFilter();
    ~GeneralEffectFilter() override;
    // The record's "rtReuseFlag" decides whether the node may lend its output.
    void setParam(vqe_protocol_param_st* param) override;

    const char* getClassName() const override { return "GeneralEffectFilter"; }

    bool draw(VRC::CBundle& bundle) override;
    // Creates the image-sequence processors of the configuration in the
    // filter's image manager (none attached: nothing to do).
    void buildParam() override;
    void setImage2DManager(Image2DManager* manager) { m_imageManager = manager; }
    Image2DManager* getImage2DManager() const override { return m_imageManager; }
    int32_t checkResExistOrLoaded() override { return 0x100; }
    void active(bool) override {}
    void setViewport(const VRC::Viewport& viewport) override;
    // Brush passes built before the bus arrived join it here.
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    // An effect without passes hands its input on unchanged.
    void notifyAllTarget(VRC::CBundle& bundle) override;

    // Builds the pass graph once; false (nothing kept) when a shader fails.
    bool initialize(VRC::CBundle& bundle, vqe_general_effect_st* config);
    bool isReady() const { return m_ready; }
    // The pass viewport after "autoChangeViewport" for a filter of W x H.
    static VRC::Viewport getViewportAdjust(const vqe_general_effect_info_st& pass, unsigned W, unsigned H);
    VRC::Viewport getViewportAdjust(const vqe_general_effect_info_st& pass) const;

    // Loads draw parameters into a render object; false when a step is outside 2..4.
    static bool updateDrawParam(VRC::RenderObject* object, const vqe_general_effect_vrcdraw_param_st& param);
    bool setRenderObject(const std::string& pass, int32_t drawMode, const std::vector<float>& vertices,
                         int32_t vertexStep, const std::vector<float>& uvs, int32_t uvStep,
                         const std::vector<uint16_t>& indices);
    // Steps outside 1..3 answer false and change nothing.
    bool setVrcData(const std::string& pass, int32_t drawMode, const std::vector<VRC::Vec3>& vertices,
                    int32_t vertexStep, const std::vector<VRC::Vec3>& uvs, int32_t uvStep,
                    const std::vector<int32_t>& indices);
    bool setVrcAttributeData(const std::string& pass, const std::string& attribute, const std::vector<float>& data);
    bool setVrcAttributeData(const std::string& pass, const std::string& attribute,
                             const std::vector<VRC::Vec3>& data);
    bool setAttributeFromRenderCache(const std::string& pass, const std::string& key);

    bool pushCommandMove(const char* source, const char* target, const char* grabPass);
    bool pushCommandRemove(const char* name, const char* grabPass);
    bool pushCommandGrab(const char* name, const float values[6], const char* grabPass, int32_t param3);

    // ---- brush passes, by pass name: false for a name that is no brush pass.
    bool setBrush2DEnabled(const std::string& pass, bool enabled);
    bool getBrush2DEnabled(const std::string& pass, bool& enabled);
    bool setBrush2DParameters(const std::string& pass, const Brush2DParametersSt& params);
    bool getBrush2DParameters(const std::string& pass, Brush2DParametersSt& params);
    bool clearBrush2DStrokes(const std::string& pass);
    bool undoBrush2DStroke(const std::string& pass);
    bool redoBrush2DStroke(const std::string& pass);
    bool getBrush2DActiveParas(const std::string& pass, vqe_brush2d_redo_undo_st* state);
    bool setBrush2DActiveParas(const std::string& pass, const vqe_brush2d_redo_undo_st* state, bool append);
    // rgba: four values (the count is the caller's to check).
    bool setBrush2DAlpha(const std::string& pass, const float* rgba, int64_t count);
    bool getBrush2DOverlapped(const std::string& pass, const float* rect, bool& overlapped);
    // Clears `names`, then lists every brush pass in pass order.
    void getAllBrush2DFilterName(std::vector<std::string>& names) const;
    Brush2DFilter* brushFilter(const std::string& pass) const;

    void updateCacheTargetTexture() {}
    void updateEffectOutputInfo() {}
    void updateRenderTextureWithEffectInfo() {}

    // ---- uniforms
    void initUniform(VRC::CBundle& bundle, const GeneralUniformList& uniforms, VRC::RenderState* state,
                     vqe_general_effect_info_st* pass);
    void updateUniformParam(VRC::CBundle& bundle, const std::string& passName, vqe_general_effect_base_st* uniform,
                            vqe_general_effect_info_st* pass);
    VRC::Texture* getInputTexture(vqe_general_effect_base_st* uniform, vqe_general_effect_info_st* pass,
                                  VRC::CBundle& bundle);

    // The first uniform of that name in the passes of that name: the
    // fragment list when isFragment is non-zero, else the vertex list.
    vqe_general_effect_base_st* getUniform(const std::string& pass, int isFragment, const std::string& name) const;
    static bool convertUniformTextureType(vqe_general_effect_base_st* uniform, int32_t type);
    bool setUniformLocalInput(const std::string& pass, int isFragment, const std::string& name);
    bool setUniformInputEffectIndex(const std::string& pass, int isFragment, const std::string& name, int32_t index);
    bool setUniformMutilOutputIndex(const std::string& pass, int isFragment, const std::string& name, int32_t index);
    bool setUniformRenderCache(const std::string& pass, int isFragment, const std::string& name,
                               const std::string& key);
    bool setUniformInt(const std::string& pass, int isFragment, const std::string& name,
                       const std::vector<int32_t>& values);
    bool setUniformFloat(const std::string& pass, int isFragment, const std::string& name,
                         const std::vector<float>& values);
    bool setUniformVec2(const std::string& pass, int isFragment, const std::string& name,
                        const std::vector<VRC::Vec2>& values);
    bool setUniformVec3(const std::string& pass, int isFragment, const std::string& name,
                        const std::vector<VRC::Vec3>& values);
    bool setUniformVec4(const std::string& pass, int isFragment, const std::string& name,
                        const std::vector<VRC::Vec4>& values);
    bool setUniformMat3(const std::string& pass, int isFragment, const std::string& name,
                        const std::vector<VRC::Mat3>& values);
    bool getUniformFloat(const std::string& pass, int isFragment, const std::string& name, float& out) const;
    bool setUniformImagePath(const std::string& pass, int isFragment, const std::string& name,
                             const std::vector<std::string>& paths);
    bool setUniformTextureStar(const std::string& pass, int isFragment, const std::string& name,
                               VRC::Texture* texture);

    bool copyStageEnabled() const { return m_copyEnabled; }
    VRC::Texture* copyTexture() const { return m_copyTexture.get(); }
    VRC::Texture* passOutput(const std::string& name) const;
    size_t passOutputCount() const { return m_passOutputs.size(); }
    GrabFrameFilter* grabFilter(const std::string& name) const;
    const vqe_general_effect_vrcdraw_param_st* drawOverride(const std::string& pass) const;
    float frameTime() const { return m_frameTime; }
    double frameDelta() const { return m_frameDelta; }

private:
    vqe_general_effect_st* config() const;
    void rollback();
    bool buildProgram(const vqe_general_effect_info_st& pass, VRC::RenderState* state);
    void applyBlend(VRC::RenderState* state, const vqe_general_effect_info_st& pass) const;
    VRC::Viewport passViewport(const vqe_general_effect_info_st& pass) const;
    // The render object of this frame for a shader pass; null when its draw
    // parameters cannot be loaded.
    VRC::SharePtr<VRC::RenderObject> frameObject(const vqe_general_effect_info_st& pass, bool* failed);
    void refreshUniforms(VRC::CBundle& bundle, vqe_general_effect_info_st& pass);
    template <class T>
    bool setValues(const std::string& pass, int isFragment, const std::string& name, const std::vector<T>& values);
    void createCopyStage(const vqe_general_effect_info_st& pass);
    void showImageSequence(vqe_general_effect_base_st* uniform, VRC::RenderState* state);
    void showKeyFrames(VRC::CBundle& bundle, vqe_general_effect_base_st* uniform, VRC::RenderState* state);
    VRC::Texture* mattingTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* uniform, bool initial);
    VRC::Texture* placeholder();
    // Uploads a w x h mask of `bytesPerPixel` bytes a pixel into `slot`
    // (made when missing, named `name`); a mask larger than its record's
    // `capacity` or without size is refused.  The slot's texture, or null.
    VRC::Texture* uploadMask(VRC::SharePtr<VRC::Texture>& slot, const uint8_t* data, int w, int h, size_t capacity,
                             VRC::PixelFormat format, const char* name, bool create = true);
    VRC::Texture* maskTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* uniform, bool initial);
    void showHead(VRC::CBundle& bundle, vqe_general_effect_base_st* uniform, VRC::RenderState* state);
    // The texture "algorithm_image_buffer" + key filled from the image
    // buffer the uniform's key names, or null without one.
    VRC::Texture* algorithmImageTexture(VRC::CBundle& bundle, vqe_general_effect_base_st* uniform);
    bool createBrush(const vqe_general_effect_info_st& pass);
    // Textures from the pass's render state, viewport, render, pass output.
    void renderBrush(const vqe_general_effect_info_st& pass, Brush2DFilter& brush, const VRC::Viewport& viewport);
    // Runs op on the brush of that pass under its lock; false without one.
    template <class Op>
    bool withBrush(const std::string& pass, Op op);

    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_passOutputs;
    std::map<int, VRC::SharePtr<VRC::RenderPipelineSingleAtt>> m_pipelines;
    std::map<int, VRC::SharePtr<VRC::RenderObject>> m_renderObjects;
    std::map<int, VRC::SharePtr<VRC::RenderState>> m_renderStates;
    std::map<std::string, VRC::SharePtr<VRC::RenderState>> m_namedStates;
    std::map<std::string, std::unique_ptr<GrabFrameFilter>> m_grabFilters;
    std::map<std::string, std::unique_ptr<Brush2DFilter>> m_brushFilters;
    std::map<std::string, vqe_general_effect_vrcdraw_param_st> m_drawOverrides;
    VRC::SharePtr<VRC::RenderState> m_ownState;
    VRC::SharePtr<VRC::RenderObject> m_ownObject;
    VRC::SharePtr<VRC::Texture> m_emptyTexture;
    VRC::SharePtr<VRC::Texture> m_placeholder;
    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_mattingTextures;
    // Image-buffer textures by their texture name, kept alive between frames.
    std::map<std::string, VRC::SharePtr<VRC::Texture>> m_algorithmImages;
    VRC::SharePtr<VRC::Texture> m_handTextures[2];
    VRC::SharePtr<VRC::Texture> m_headTexture;
    VRC::SharePtr<VRC::Texture> m_hairTextures[2];
    VRC::SharePtr<VRC::Texture> m_nailTexture;
    VRC::SharePtr<VRC::Texture> m_clothesTexture;
    VRC::SharePtr<VRC::Texture> m_buildingTexture;
    VRC::SharePtr<VRC::Texture> m_copyTexture;
    VRC::SharePtr<VRC::RenderPipelineSingleAtt> m_copyPipeline;
    VRC::SharePtr<VRC::RenderState> m_copyState;
    VRC::SharePtr<VRC::RenderObject> m_copyQuad;
    bool m_copyEnabled = false;
    bool m_copyDone = false;
    std::string m_copyPassName;
    std::unique_ptr<algorithm_result_matting_st> m_blankMatting;
    float m_frameTime = 0.f;
    double m_frameDelta = 0.0;
    bool m_initializedGraph = false;
    bool m_ready = false;
    Image2DManager* m_imageManager = nullptr;
};

}  // namespace VQE
