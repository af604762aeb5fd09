#pragma once
// Loads a music-video template for the app's material, works out what is
// active at each seek time, has the effect chain built for it and renders
// the frame into the app's texture; answers the template's information,
// algorithm needs and the cache of what the app handed in.
//
// One per effect manager (EffectManager::getMVController), frame thread
// only.  Results are 0 or one of the negative VQEMVControllerCode values
// (the filter's codes pass through seekMV).

#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "effect/Features/MusicVideo/parser/VQEMVRecords.h"
#include "effect/api/vqe_effect_mv_types.h"

struct vqe_external_algorithm_result;

namespace VRC {
class Texture;
}

namespace VQE {

class EffectManager;
class VQEBaseFeature;
class VQEMVFilter;
class VQEMVResourceLoader;
class VQEMVPreprocManager;

enum VQEMVControllerCode : int {
    VQE_MV_ERROR_EMPTY_PATH = -1001,
    VQE_MV_ERROR_PARSE = -1002,
    VQE_MV_ERROR_NO_INFO = -1003,
    VQE_MV_ERROR_NO_DESCRIPTOR = -1004,
    VQE_MV_ERROR_REFRESH_FEATURES = -1005,
    VQE_MV_ERROR_PAST_DURATION = -1006,
    VQE_MV_ERROR_LOAD_RESOURCES = -1007,
    VQE_MV_ERROR_BUILD_CHAIN = -1008,
};

// What the app last handed in, for getMVInfoCache.
struct vqe_mv_info_cache_st {
    std::string templatePath;
    std::vector<std::string> resourcePaths;
    std::vector<std::string> resourceTypes;
    std::vector<int> resourceFlags;
    bool hasLoadTimeout = false;
    int audioType = 0;
    int audioPointCount = 0;
    int audioPointCount2 = 0;
    float audioTimeLength = 0.f;
    int resourceCount = 0;
    std::vector<std::pair<float, float>> audioPoints;
    std::vector<std::pair<float, float>> audioPoints2;
};

class VQEMVController {
public:
    static constexpr int kInfoCacheAudioPoints = 6000;
    static constexpr int kMaxHighlightCount = 100;

    explicit VQEMVController(EffectManager* effectManager);
    ~VQEMVController();
    VQEMVController(const VQEMVController&) = delete;
    VQEMVController& operator=(const VQEMVController&) = delete;

    // ---- template, seeking, size
    int setTemplatePathAndResources(const char* path, const vqe_mv_resource_base_info_st* resources, int count);
    int seekMV(double t, const vqe_mv_input_resource_st* inputs, int count, unsigned int outputTexture);
    int setResolution(const MVResolutionSt& size);
    void setResolution(int width, int height);
    int getCurrentClipIndex(VQEBaseFeature* feature);
    std::string getMVAlgorithmResultKey(int rid, const std::string& name) const;
    void setExternalAlgorithmResult(const std::shared_ptr<vqe_external_algorithm_result>& result);
    VRC::Texture* getMultiInputTexture(int rid);
    void setLoadResourceTimeoutUs(int microseconds);
    int loadResourceTimeoutUs() const { return m_loadResourceTimeoutUs; }
    // Accepted without effect.
    void setMVDuration(double) {}
    void setTransitionDuration(double) {}
    void setMVExtraParam(const std::string&) {}
    void setMVExtraParamExternal(const std::string&) {}
    void setResourceDurations(const float*, int) {}
    void setEnableMsaa(bool) {}
    void setVariableDuration(float) {}

    // ---- information, audio, algorithms, cache
    int generateMVInfo(vqe_mv_info_st* info);
    int updateMVInfowithAudio(vqe_mv_info_st* info, const vqe_mv_audio_base_properties_info_st* points, int count,
                              int count2, int audioType, float audioTimeLength);
    int updateMVInfowithAudioCache(const vqe_mv_audio_base_properties_info_st* points, int count, int count2,
                                   int audioType, float audioTimeLength);
    void getMVInfoCache(vqe_mv_info_cache_c_st** out) const;
    void getMVAlgorithmInfo(vqe_mv_algorithm_config** out) const;
    static int getAlgorithmConfigWithPath(const std::string& path, const std::vector<std::string>& resourcePaths,
                                          vqe_mv_algorithm_config** out);
    static void releaseMVAlgoritmInfo(vqe_mv_algorithm_config** info);
    static void releaseMVInfoCache(vqe_mv_info_cache_c_st** cache);
    static bool checkoutResourceIntegrity(const std::string& path);
    void getTemplateTextRepaceInfo(vqe_mv_text_replace_info_st* info) const;

    // ---- records and beats
    void setMVRecordParam(const char* json);
    std::string getMVRecordParamItem() const;
    void setMVBeatParam(const float* times, const int* values, int count);
    const std::vector<float>& getBeatTimes() const { return m_beatTimes; }
    const std::vector<int>& getBeatValues() const { return m_beatValues; }
    int getBeatNum() const { return m_beatNum; }

    // ---- state, for the filter's scripts and for tests
    VQEMVFilter* getMVFilter() { return m_filter.get(); }
    VQEMVPreprocManager* preprocManager() { return m_preprocManager.get(); }
    const MVDescriptor* descriptor() const { return m_descriptor.get(); }
    const MVDescriptor* currentTimeRangeDescriptor() const { return m_currentTimeRangeDescriptor.get(); }
    const MVTemplateSt* mvTemplate() const { return m_template.get(); }
    const std::vector<double>& timeRanges() const { return m_timeRanges; }
    int currentTimeRangeIndex() const { return m_currentTimeRangeIndex; }
    int builtTimeRangeIndex() const { return m_builtTimeRangeIndex; }
    const std::vector<MVRecordItem>& recordItems() const { return m_recordItems; }
    const std::string& templatePath() const { return m_templatePath; }
    EffectManager* effectManager() const { return m_effectManager; }
    // How many times a template folder was parsed (the template is kept per path).
    int parseCount() const { return m_parseCount; }
    // How many times a seek rebuilt the current descriptor.
    int rebuildCount() const { return m_rebuildCount; }

protected:
    // Replaceable for tests of the steps after the filter.
    std::unique_ptr<VQEMVResourceLoader> m_resourceLoader;
    std::unique_ptr<VQEMVFilter> m_filter;

private:
    void resetState();
    void generateDescriptorForCurrentTimestamp(double t);
    void processAnimation(double t);
    static void fillAlgorithmInfo(const MVDescriptor& descriptor, vqe_mv_algorithm_config** out);
    void stretchToAudio(float length, bool appendAlgorithms);
    void storeAudio(const vqe_mv_audio_base_properties_info_st* points, int count, int count2, int audioType,
                    float audioTimeLength);

    EffectManager* m_effectManager;
    int m_loadResourceTimeoutUs = 0;
    std::string m_templatePath;
    std::vector<double> m_timeRanges;
    std::unique_ptr<MVTemplateSt> m_template;
    std::unique_ptr<MVDescriptor> m_descriptor;
    std::unique_ptr<MVDescriptor> m_currentTimeRangeDescriptor;
    int m_currentTimeRangeIndex = -1;
    int m_builtTimeRangeIndex = -1;
    std::map<int, VQEBaseFeature*> m_features;
    std::vector<std::pair<float, float>> m_audioPoints;
    std::vector<std::pair<float, float>> m_audioPoints2;
    int m_audioPointCount = 0;
    int m_audioPointCount2 = 0;
    int m_audioType = 0;
    float m_audioTimeLength = 0.f;
    float m_audioValue = 0.f;
    float m_audioSeekTime = 0.f;
    float m_audioValue2 = 0.f;
    vqe_mv_info_cache_st m_infoCache;
    double m_seekTimestamp = 0;
    std::unique_ptr<VQEMVPreprocManager> m_preprocManager;
    bool m_isFirstFrame = false;
    std::chrono::steady_clock::time_point m_loadStartTime{};
    std::chrono::steady_clock::time_point m_firstFrameTime{};
    MVResolutionSt m_resolution{-1, -1};
    std::vector<MVRecordItem> m_recordItems;
    std::vector<float> m_beatTimes;
    std::vector<int> m_beatValues;
    int m_beatNum = 0;
    int m_parseCount = 0;
    int m_rebuildCount = 0;
};

// Logs the information record at level 8 under `tag`.
void printMVInfo(const char* tag, const vqe_mv_info_st* info);

// Binds the controller and the music-video filter as script classes (once).
void registerMVScriptClasses();

}  // namespace VQE
