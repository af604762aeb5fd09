#pragma once
// The feature behind a general-effect package ("GeneralEffect").
//
// It owns one filter, built from the package by the filter type the
// configuration names (shader passes, a frame grab, a histogram grab, a
// put-algorithm, a CPU-algorithm grab or a pixel loop), and is the one door
// through which the effect manager, the C interface, queued app messages and
// package scripts reach it: uniforms and draw data of named passes, named
// float intensities with composer exclusion, commands for the grab filters,
// pixel read-back and the script callbacks.  Every operation finds the
// filter class it needs by a checked cast and answers false (or its
// documented code) when the filter is absent or of another class.
//
// Intensities are kept by their full name ("pass/stage/uniform") so they
// survive a rebuilt filter: a new filter gets every stored value that is not
// excluded.  Frame thread; the direct C-interface path is serialised with the
// frame by the effect manager's lock.  No lock of its own.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "effect/base/Brush2DInterface.h"
#include "effect/base/VQEBaseFeature.h"
#include "render_core/core/Mat3.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"
#include "render_core/core/Vec4.h"

struct VqeAlgorithmArrayExtParam;
struct vqe_brush2d_param_st;
struct vqe_brush2d_redo_undo_st;

namespace VRC {
class Texture;
}

namespace VQE {

class GeneralEffectFilter;


class GeneralEffectFeature : public VQEBaseFeature, public Brush2DInterface {
public:
    static constexpr const char* FEATURE_TYPE = "GeneralEffect";
    static constexpr int32_t RES_PROTOCOL_CHANGED = 0x10000;
    static constexpr int ENABLE_READY = 256;
    static constexpr int ENABLE_FAILED = 4096;

    GeneralEffectFeature();
    ~GeneralEffectFeature() override;

    const char* getClassName() const override { return "GeneralEffectFeature"; }

    // The parser, then the six filter creators.
    static void registerFeature();

    // ---- life cycle
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    void scriptUpdate(VRC::CBundle* bundle, double t) override;
    void scriptEarlyUpdate(double t) override;
    void scriptOnStart() override;
    // Only a package folder configures a general effect.
    int initWithConfig(const cJSON*) override { return -1; }
    int initWithFile(const std::string& folder) override;
    int32_t checkResExistOrLoaded() override;
    // 1 loads the package when there is no filter yet.  Answers 256 when a
    // filter exists afterwards, else 4096 (and the stored value drops to 0).
    int setFeatureEnableResult(int enable);
    void setFeatureEnable(int enable) override { setFeatureEnableResult(enable); }
    int getFeatureEnable() override { return m_featureEnable; }
    // The filter is discarded at the next resource check.
    void resetProtocol() override;
    void setFeatureGeneralStatus(bool on);

    // ---- intensities ("pass/stage/uniform"; a stage with an f is the fragment list)
    int setIntensity(const std::string& name, float value) override;
    int getIntensity(const std::string& name, float& value) override;
    void setExclusive(const std::string& name, bool excluded) override;
    void clearExclusive() override;
    const std::map<std::string, float>& storedIntensities() const { return m_intensities; }
    // Splits at the last two slashes; false unless it gives three parts.
    static bool splitIntensityName(const std::string& name, std::string& pass, std::string& stage,
                                   std::string& uniform);

    // ---- uniforms and draw data (general-effect filter only)
    bool setUniformRenderCache(const std::string& pass, int isFragment, const std::string& name,
                               const std::string& key);
    bool setUniformInt(const std::string& pass, int isFragment, const std::string& name, int32_t value);
    bool setUniformFloat(const std::string& pass, int isFragment, const std::string& name, float value);
    bool getUniformFloat(const std::string& pass, int isFragment, const std::string& name, float& out);
    bool setUniformVec2(const std::string& pass, int isFragment, const std::string& name, float x, float y);
    bool setUniformVec3(const std::string& pass, int isFragment, const std::string& name, float x, float y,
                        float z);
    bool setUniformVec4(const std::string& pass, int isFragment, const std::string& name, float x, float y,
                        float z, float w);
    bool setUniformMat3(const std::string& pass, int isFragment, const std::string& name, const VRC::Mat3& value);
    bool setUniformImagePath(const std::string& pass, int isFragment, const std::string& name,
                             const std::string& path);
    bool setUniformInputEffectIndex(const std::string& pass, int isFragment, const std::string& name,
                                    int32_t index);
    bool setUniformLocalInput(const std::string& pass, int isFragment, const std::string& name);
    bool setUniformTextureStar(const std::string& pass, int isFragment, const std::string& name,
                               VRC::Texture* texture);
    bool setAttributeFromRenderCache(const std::string& pass, const std::string& key);
    // Both answer false whatever the filter did (callers rely on it).
    bool setVrcData(const std::string& pass, int32_t drawMode, const std::vector<VRC::Vec3>& vertices,
                    int32_t vertexStep, const std::vector<VRC::Vec3>& uvs, int32_t uvStep,
                    const std::vector<int32_t>& indices);
    bool setVrcAttributeData(const std::string& pass, const std::string& attribute, const std::vector<float>& data);
    bool setVrcAttributeData(const std::string& pass, const std::string& attribute,
                             const std::vector<VRC::Vec3>& data);
    bool setRenderObject(const std::string& pass, int32_t drawMode, const std::vector<float>& vertices,
                         int32_t vertexStep, const std::vector<float>& uvs, int32_t uvStep,
                         const std::vector<uint16_t>& indices);
    // Points become (x, y, 0); with fewer uv sets than points the uvs are
    // spread over the points by index (set k mod S to the k-th index).
    // False for no points, no uv sets (S = 0) or no filter.
    bool setRenderObjectByVertexVec2(const std::string& pass, int32_t drawMode, const std::vector<VRC::Vec2>& points,
                                     int32_t vertexStep, const std::vector<float>& uvs, int32_t uvStep,
                                     const std::vector<uint16_t>& indices);
    static bool spreadUvsByIndex(size_t vertexCount, const std::vector<float>& uvs, int32_t uvStep,
                                 const std::vector<int32_t>& indices, std::vector<float>& out);

    // ---- pixel read-back (grab frame filter only)
    bool downloadPixel();
    // Pixel (x / 4, y / 4) of the last download, 0..255; zeros without a grab filter.
    VRC::Vec4 getPixelColor(int x, int y);

    // ---- commands, routed by filter class
    bool pushCommandMove(const char* source, const char* target, const char* pass);
    bool pushCommandRemove(const char* name, const char* pass);
    bool pushCommandGrab(const char* name, float a, float b, float c, float d, float e, float f, const char* pass,
                         int32_t g);
    bool pushCommandGrabSegMaskInfo(const char* target, const char* generator, int32_t value);
    bool pushCommandHistogram(const char* name);
    bool pushCommandHistogramCalculation(const char* name, const char* fragmentShader, bool average,
                                         const VRC::Vec4& rect);
    bool pushRefHistogram(float value, uint8_t index);
    bool pushCommandGrabAlgorithm(const char* name, int32_t algorithm, int32_t param1, int32_t param2);
    bool pushCommandPutAlgorithm(const char* name, int32_t algorithm, int32_t param1, int32_t param2);
    // 0 when queued, 1 without a CPU-algorithm filter.
    int pushCommandGrabCPUAlgorithm(const std::map<std::string, std::string>& params,
                                    const VqeAlgorithmArrayExtParam& extParam);
    int pushCommandGrabCPUAlgorithmByOffset(const std::map<std::string, std::string>& params,
                                            const VqeAlgorithmArrayExtParam& extParam,
                                            const std::map<int32_t, std::vector<int32_t>>& offsets);

    // ---- brush passes.  A pass name reaches that brush pass; the empty name
    // reaches every brush pass (the operations that paint or read skip the
    // disabled ones with a warning).  False, with an error line, when the
    // filter has no brush pass.
    bool setBrush2DEnabled(const std::string& key, bool enabled) override;
    bool setBrush2DParameters(const std::string& key, const vqe_brush2d_param_st* param) override;
    bool getBrush2DParameters(const std::string& key, vqe_brush2d_param_st* param) override;
    bool clearBrush2DStrokes(const std::string& key) override;
    bool undoBrush2DStroke(const std::string& key) override;
    bool redoBrush2DStroke(const std::string& key) override;
    bool getBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state) override;
    bool setBrush2DStrokes(const std::string& key, vqe_brush2d_redo_undo_st* state, bool apply) override;
    bool setBrush2DStrokesAlpha(const std::string& key, float* alphas, int64_t count) override;
    bool getComposerBrush2DOverlapped(const std::string& key, float* point, bool& out) override;
    // Not offered: always false.
    bool getBrush2DIncBBox();

    GeneralEffectFilter* generalFilter();

private:
    int applyIntensity(const std::string& name, float value);
    // Stored, non-excluded intensities go to a freshly built filter.
    void reapplyIntensities();
    // The filter when it has brush passes, listed into `names`; else null
    // after the error line (`spacedColon`: the undo spelling of the line).
    GeneralEffectFilter* brushHost(const char* operation, std::vector<std::string>& names, bool spacedColon = false);
    // The enabled passes of `names`; each disabled one is skipped with a warning.
    std::vector<std::string> enabledBrushes(GeneralEffectFilter& filter, const std::vector<std::string>& names,
                                            const char* operation, bool firstOnly = false);
    bool applyBrushRecord(GeneralEffectFilter& filter, const std::string& pass, const vqe_brush2d_param_st& record);
    // For each of the operations that visit the enabled passes only: true when one of them succeeded.
    template <class Op>
    bool forEnabledBrushes(const std::string& key, const char* operation, Op op, bool spacedColon = false);
    template <class Op>
    bool forAllBrushes(const std::string& key, const char* operation, Op op);

    int32_t m_featureEnable = 0;
    std::map<std::string, float> m_intensities;
    bool m_resetPending = false;
};

// Binds the class for package scripts (module "Calvorine"); once per process.
void registerGeneralEffectFeatureScriptClass();

}  // namespace VQE
