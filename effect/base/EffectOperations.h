#pragma once
// The operations the public C functions call on an effect instance, one per
// exported entry point.  Operations that act answer a result code (0 success
// or a negative code); queries answer their value (text, number, record or
// pointer).  The base logs for each one and answers -9 ("not initialised"),
// or for a query the empty value (0, null, empty text, a zero record); the
// effect manager overrides the operations whose subsystem it has.  Operations that a chain node or a queued request also reaches
// (feature-table hooks, time stamp, scene-engine choices, built-in resource
// setters, attachFeature) are declared once, on EffectInterface and
// AsynMsgTarget, and not repeated here.

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "effect/base/ResourceFinder.h"
#include "effect/base/VqeRequirement.h"

struct VQEError;
struct algorithm_internal_result_st;
struct VqeAlgorithmArrayExtParam;
namespace VRC {
class Texture;
class Viewport;
}  // namespace VRC
namespace VQS {
class LuaFaceInfo;
}

// The public C brush records, passed through unread.
struct vqe_brush2d_param_st;
struct vqe_brush2d_redo_undo_st;

namespace VQE {

class SegMaskInfo;
class AlgorithmSystemInterface;
class RenderManager;
class VQEBaseFeature;
struct ProcessInfo;
struct vqe_effect_remark_st;
struct vqe_base_effect_info_st;
struct vqe_src_texture_st;
struct vqe_algorithm_param_st;

class EffectOperations {
public:
    virtual ~EffectOperations() = default;

    // How many operations of this table the concrete instance overrides (diagnostic).
    static constexpr int kOperationCount = 182;

    virtual int init(void* a0, ResourceFinderFunc a1, const std::string& a2, ResourceReleaserFunc a3);
    virtual int release();
    virtual int releaseAudio();
    virtual int enableAudioEffect(bool a0);
    virtual int setAudioEffectIndex(int a0);
    virtual int enableAudioProcessByType(int64_t a0, bool a1);
    virtual int setAudioSpectrumLength(int a0);
    virtual int setAudioProcessParamBool(int a0, const char* a1, bool a2);
    virtual int setAudioProcessParamInt(int a0, const char* a1, int a2);
    virtual int setAudioProcessParamFloat(int a0, const char* a1, float a2);
    virtual int setAudioProcessParamString(int a0, const char* a1, const char* a2);
    virtual int setRenderApi(int32_t a0);
    virtual int usePipelineProcessor(bool a0);
    virtual int usePipeline3Buffer(bool a0);
    virtual bool getUsePipelineProcessor();
    virtual int cleanPipelineProcessorTask(bool a0);
    virtual int setGLFence(bool a0);
    // The internal result record of the requirement bits (low 64 bits), or null.
    virtual algorithm_internal_result_st* getAlgorithmResult(uint64_t a0);
    // The render cache's general data under the music-video result key, or null.
    virtual void* getAlgorithmResultFromRenderCache(const char* a0, int a1);
    virtual int setDisplayMetric(int a0, int a1);
    virtual int setDeviceOrientation(int32_t a0);
    virtual int setFrameDeviceOrientation(int32_t a0);
    virtual int setCameraDevicePostion(int32_t a0);
    virtual int getCurrentClipIndex(VQE::VQEBaseFeature* a0);
    virtual std::string getMVAlgorithmResultKey(int a0, const std::string& a1);
    virtual int addFeature(const char* a0, uint64_t* a1);
    virtual int getFeature(const char* a0, uint64_t* a1);
    virtual int detachFeature(uint64_t a0);
    virtual int updateReshapeFace(uint64_t a0, float a1);
    virtual int updateReshapeFace(uint64_t a0, float a1, float a2);
    // Writes at most a2 bytes (text and terminator) into a1.
    virtual int getInfoString(uint64_t a0, char* a1, size_t a2);
    virtual int setColorFilterV2(uint64_t a0, const std::string& a1, const std::string& a2, float a3, bool a4);
    virtual int setColorFilterV2(uint64_t a0, const std::string& a1, bool a2);
    virtual int setColorFilterWithIntensityV3(uint64_t a0, const std::string& a1, float a2, bool a3);
    virtual int setColorFilterWithIntensityV3(uint64_t a0, const std::string& a1, const std::string& a2, float a3, float a4, float a5, bool a6);
    virtual int getColorFilterIntensityV3(uint64_t a0, const std::string& a1, float* a2);
    virtual int setAmbientDarkStatus(bool a0);
    virtual bool getAmbientDarkStatus();
    virtual int setEffect(std::string& a0, unsigned int a1, int a2, bool a3, const std::string& a4, VQEError* a5);
    virtual int setEffect(const char* a0, bool a1, VQEError* a2);
    virtual int updateEffect(float a0);
    virtual int updateIntensity(int a0, float a1);
    virtual int setClientState(int32_t a0);
    virtual int getClientState();
    // The summary of the loaded effect (an all-zero record when there is none).
    virtual const vqe_effect_remark_st& getRemark() const;
    // The low 64 bits of the requirement in force.
    virtual uint64_t getRequirment() const;
    virtual VqeRequirement getNewRequirment() const;
    virtual int setAlgorithmChangeMsg(int a0, bool a1);
    virtual int getAlgorithmChangeMsg(int a0);
    virtual int getFaceDetectResult(vqe_base_effect_info_st* a0);
    virtual int getHandDetectResult(vqe_base_effect_info_st* a0);
    virtual int getHandDetectRoiResult(vqe_base_effect_info_st* a0);
    virtual int getSkeletonDetectResult(vqe_base_effect_info_st* a0);
    virtual int getCatFaceDetectResult(vqe_base_effect_info_st* a0);
    virtual int getExpressionResult(vqe_base_effect_info_st* a0);
    virtual int getFaceAttrsResult(vqe_base_effect_info_st* a0);
    virtual int getTarselDetectResult(vqe_base_effect_info_st* a0);
    virtual int getSceneRecognitionDetectResult(vqe_base_effect_info_st* a0);
    virtual int getAvatarDriveResult(vqe_base_effect_info_st* a0);
    virtual int getMicrophoneAttentionResult(vqe_base_effect_info_st* a0);
    virtual int getBlingDetectResult(vqe_base_effect_info_st* a0);
    virtual int getYornDetectResult(vqe_base_effect_info_st* a0);
    virtual int getPortraitMattingDetectResult(vqe_base_effect_info_st* a0);
    virtual int getSkySegDetectResult(vqe_base_effect_info_st* a0);
    virtual int getMugDetectResult(vqe_base_effect_info_st* a0);
    virtual int getHeadSegDetectResult(vqe_base_effect_info_st* a0);
    virtual int getHairColorDetectResult(vqe_base_effect_info_st* a0);
    virtual int getFaceFittingDetectResult(vqe_base_effect_info_st* a0);
    virtual int getFaceMouthSegResult(vqe_base_effect_info_st* a0);
    virtual int getFaceTeethSegResult(vqe_base_effect_info_st* a0);
    virtual int getFaceRestSegResult(vqe_base_effect_info_st* a0);
    virtual int algorithmBuffer(int a0, int a1, const unsigned char* a2, int32_t a3, double a4, float a5, float a6);
    virtual int algorithmMultiTexture(vqe_src_texture_st* a0, unsigned int a1, vqe_algorithm_param_st* a2);
    virtual int setAlgorithmReplayMode(int32_t a0, const char* a1);
    virtual int getAlgorithmReplayMode();
    virtual int loadAlgorithm(VqeRequirement a0);
    virtual int setEffectTimeDomain(double a0, double a1);
    virtual double getEffectEndTime() const;
    virtual int processTexture(unsigned int a0, void* a1, unsigned int a2, void* a3, double a4, VQE::ProcessInfo* a5);
    virtual int processTexture(unsigned int a0, void* a1, unsigned int a2, void* a3, int32_t a4, vqe_base_effect_info_st* a5);
    virtual int setMaxMemCache(unsigned int a0);
    virtual int cleanCache();
    virtual int setTexCachePath(const char* a0);
    virtual int setTexCacheMaxMemSize(unsigned int a0);
    virtual int setTexCacheMaxCacheSize(unsigned int a0);
    virtual int getTexCacheTotalMemSize();
    virtual int getTexCacheTotalCacheSize();
    virtual int setTexCachePreloadNum(int a0);
    virtual int getTexCachePreloadNum();
    virtual int refreshAlgorithm(VqeRequirement a0, bool a1);
    virtual int externRefreshAlgorithm(VqeRequirement a0, bool a1);
    virtual int externRefreshExtraAlgorithm(VqeRequirement a0, bool a1);
    virtual int getAlgorithmSize(int* a0, int* a1);
    virtual int setExternalAlgorithm(VqeRequirement a0);
    virtual int setAlgorithmParamInt(const char* a0, const char* a1, int a2);
    virtual int setAlgorithmParamFloat(const char* a0, const char* a1, float a2);
    virtual int setAlgorithmParamStr(const char* a0, const char* a1, const char* a2);
    virtual int setRebuildChainFlag(bool a0);
    virtual int setRTTextureFlag(bool a0);
    virtual int setFlushFlag(int32_t a0);
    virtual int getRTTextureFlag();
    virtual int setBgmEnable(bool a0);
    virtual int setBgmDataSource(const char* a0);
    virtual int setComposerEnable(bool a0);
    virtual int getComposerEnable(bool& a0);
    virtual int setComposerOrderType(int a0);
    virtual int getComposerOrderType(int& a0);
    virtual int setComposerEffectNodes(const std::vector<std::string>& a0);
    virtual int setComposerEffectNodes_with_tags(const std::vector<std::string>& a0, const std::vector<std::string>& a1);
    virtual int getComposerEffectNodes(std::vector<std::string>& a0);
    virtual int getComposerEffectNodeMap(std::map<std::string, std::string>& a0);
    virtual int dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& a0);
    virtual int dumpComposerEffectMode(bool& a0, int& a1);
    virtual int reloadComposerEffectNodes(const std::vector<std::string>& a0);
    virtual int reloadComposerEffectNodes_with_tags(const std::vector<std::string>& a0, const std::vector<std::string>& a1);
    virtual int updateComposerEffectNode(const std::string& a0, const std::string& a1, float a2);
    virtual int updateComposerMultipleEffectNodes(const std::vector<std::string>& a0, const std::vector<std::string>& a1, const std::vector<float>& a2);
    virtual int getComposerEffectNodeValue(const std::string& a0, const std::string& a1, float& a2);
    virtual int setComposerBrush2DFilterEnable(const std::string& a0, bool a1);
    virtual int setComposerBrush2DFilterParam(const std::string& a0, const vqe_brush2d_param_st* a1);
    virtual int getComposerBrush2DFilterParam(const std::string& a0, vqe_brush2d_param_st* a1);
    virtual int clearComposerBrush2DFilterStrokes(const std::string& a0);
    virtual int undoComposerBrush2DFilterStroke(const std::string& a0);
    virtual int redoComposerBrush2DFilterStroke(const std::string& a0);
    virtual int getComposerBrush2DFilterStrokes(const std::string& a0, vqe_brush2d_redo_undo_st* a1);
    virtual int setComposerBrush2DFilterStrokes(const std::string& a0, vqe_brush2d_redo_undo_st* a1, bool a2);
    virtual int setComposerBrush2DStrokesAlpha(const std::string& a0, float* a1, int64_t a2);
    virtual int getComposerBrush2DOverlapped(const std::string& a0, float* a1, bool& a2);
    virtual int onPause(int a0);
    virtual int onResume(int a0);
    virtual int setAudioMuteState(bool a0);
    virtual bool getAudioMuteState();
    virtual int processIMU(double* a0, int a1, double* a2, int a3, double* a4, int a5, double a6);
    virtual int processAcc(double a0, double a1, double a2, double a3);
    virtual int processGry(double a0, double a1, double a2, double a3);
    virtual int processGra(double a0, double a1, double a2, double a3);
    virtual int processWRb(double* a0, int a1, double a2);
    virtual int processTouchEvent(float a0, float a1);
    virtual int processPanEvent(float a0, float a1, float a2);
    virtual int processScaleEvent(float a0, float a1);
    virtual int processRotationEvent(float a0, float a1);
    virtual int processTouchDownEvent();
    virtual int processTouchUpEvent();
    virtual int getAlgorithmExecuteTime(const std::bitset<128>& a0);
    virtual float getFramePerSecond();
    virtual RenderManager* getRenderManager();
    virtual int setTeethParam(float a0);
    virtual int reverseAudioWav(const char* a0, const char* a1, int a2);
    // Seconds since the previous frame.
    virtual double getDeltaTime() const;
    virtual int getCameraPosition();
    // Display height over width (0 without a display size).
    virtual double getInputAspectRatio() const;
    virtual int getOrientation();
    virtual int getFrameOrientation();
    // Writes at most a2 bytes (text and terminator) into a1.
    virtual int getResourceTag(const char* a0, char* a1, size_t a2);
    // The valid segmentation-mask record under the name, or null.
    virtual SegMaskInfo* getRenderCacheSegMaskInfo(const std::string& a0);
    virtual VQS::LuaFaceInfo* getMVRenderCacheLuaFaceInfo(int a0);
    virtual const char* getPlatform() const;
    virtual int startMonitor();
    // The monitor text, owned by the instance and valid until the next call.
    virtual const char* getMonitorContent();
    virtual int stopMonitor();
    // Sets the process-wide logger's threshold.
    virtual void setLogLevel(int32_t a0);
    virtual int swapDetectDataDec();
    virtual int swapDetectDataAdd();
    virtual int swapDetectDataTest();
    virtual AlgorithmSystemInterface* getAlgorithmSystem();
    virtual int setAlgorithmExtParam(VqeAlgorithmArrayExtParam* a0);
    virtual int setWyColorSpace(int a0);
    virtual int getTransitionDuration();
    virtual bool getMaleMakeupState();
    virtual int getMaxTextureUnits();
    virtual bool getPictureEditAppMode();
    virtual int captureTexture2Bitmap(const std::string& a0, VRC::Texture* a1, VRC::Viewport a2);
    virtual int captureBitmap(void* a0, const std::string& a1, const std::string& a2);
    // Left, top, right, bottom of the split view.
    virtual void get_double_view_rect(float rect[4]) const;
    virtual int setExternalModelnames(const std::vector<std::string>& a0, const std::vector<std::vector<std::string>>& a1);
    virtual int setExternalModelnamesWithPriority(const std::vector<std::string>& a0, const std::vector<std::vector<std::string>>& a1, const std::vector<int>& a2);
    // The app's record-time callback's value (0 without one).
    virtual double getRecordCurrentTime();
    virtual int reportStickerStaticEvents(const std::string& a0);
    virtual int reportStickerEventOrders(const std::string& a0);
    virtual int reportStickerEvent(const std::string& a0, const std::string& a1);
    virtual int setDefaultMakeupSegmentation(bool a0);
    virtual bool isDefaultMakeupSegmentation();
protected:
    // The answer of an operation whose subsystem this instance does not have.
    static int unavailable(const char* operation);
};

}  // namespace VQE
