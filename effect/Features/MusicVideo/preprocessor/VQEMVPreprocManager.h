#pragma once
// Prepares the inputs of the clips of the current time range before they
// render: keeps the results the app supplies, lets a server-made video stand
// in for a template resource, and expires produced textures whose window has
// passed.  One per music-video controller; frame thread only.

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/api/vqe_effect_mv_types.h"

struct vqe_external_algorithm_result;
class BaseLuaObject;

namespace VQE {

class EffectManager;
class VQEMVController;
class VQEMVBasePreprocessor;
struct MVDescriptor;
struct MVPreprocInputST;
struct MVPreprocOutput;

class VQEMVPreprocManager {
public:
    struct TextureActiveLengthInfo {
        std::string name;
        bool hasWindow = false;
        double start = 0;
        double end = 0;
    };

    VQEMVPreprocManager(VQEMVController* owner, EffectManager* effectManager);
    virtual ~VQEMVPreprocManager();
    VQEMVPreprocManager(const VQEMVPreprocManager&) = delete;
    VQEMVPreprocManager& operator=(const VQEMVPreprocManager&) = delete;

    virtual void onTemplateSetted(MVDescriptor* descriptor);
    virtual void onFeatureNeedRebuild(const MVDescriptor* descriptor, std::vector<vqe_mv_input_resource_st> inputs,
                                      double t);
    virtual void beforeMVSeek(std::vector<vqe_mv_input_resource_st> textures, double t);

    // Kept under its key; an earlier result with the same key is replaced.
    void setExternalAlgorithmResult(const std::shared_ptr<vqe_external_algorithm_result>& result);
    void restoreMVOriginEffect();
    // The path inputs (images) and JSON inputs of the external results for
    // the kept descriptor's resources, after one texture input per texture.
    void generatePreprocInputs(std::vector<std::shared_ptr<MVPreprocInputST>>& inputs,
                               const std::vector<vqe_mv_input_resource_st>& textures) const;
    void addVideoProcessorsIfNeed(const std::shared_ptr<VQEMVBasePreprocessor>& processor);
    void dispatchPreprocessReuslt(const std::vector<std::shared_ptr<MVPreprocOutput>>& outputs);

    const std::vector<vqe_mv_input_resource_st>& producedInputs() const { return m_producedInputs; }
    const std::unordered_map<std::string, TextureActiveLengthInfo>& textureWindows() const { return m_textureWindows; }
    size_t externalResultCount() const { return m_externalResults.size(); }
    const std::vector<std::shared_ptr<VQEMVBasePreprocessor>>& videoProcessors() const { return m_videoProcessors; }
    // The kept result object of a still picture's algorithm, or null.
    const BaseLuaObject* resultObject(const std::string& key) const;

    // Which server preprocessors a configuration's result type makes:
    // a mask texture for 0 and 2, a JSON answer for 2, 3 and 4.
    static bool makesServerTexture(int resultType) { return resultType == 0 || resultType == 2; }
    static bool makesServerJson(int resultType) { return resultType >= 2 && resultType <= 4; }

    // Both comparisons of a window count almost-equal values as satisfied.
    static bool windowContains(double start, double end, double t);

protected:
    void removeTexture(const std::string& name);
    // The render cache holds the address of a result object under its key:
    // publish it, and take it back before the object goes.
    void publishResult(const std::string& key, const std::shared_ptr<BaseLuaObject>& object);
    void unpublishResult(const std::string& key, const BaseLuaObject* object);
    void dropVideoProcessors();
    // An algorithm's result object: published, and kept when its input is a still picture.
    void keepAlgorithmResult(MVPreprocOutput& out);
    void dropResultObjects();

    VQEMVController* m_owner;
    EffectManager* m_effectManager;
    MVDescriptor* m_descriptor = nullptr;
    std::unordered_map<std::string, std::shared_ptr<vqe_external_algorithm_result>> m_externalResults;
    std::vector<vqe_mv_input_resource_st> m_producedInputs;
    std::vector<std::shared_ptr<VQEMVBasePreprocessor>> m_videoProcessors;
    bool m_rebuilt = false;
    std::unordered_map<std::string, TextureActiveLengthInfo> m_textureWindows;
    // Results of algorithms on still pictures: one run per template.
    std::unordered_map<std::string, std::shared_ptr<BaseLuaObject>> m_resultObjects;
};

}  // namespace VQE
