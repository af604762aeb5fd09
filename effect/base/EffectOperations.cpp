#include "effect/base/EffectOperations.h"

#include "foundation/log/VQELog.h"
#include "render_core/core/Viewport.h"

namespace VQE {

int EffectOperations::unavailable(const char* operation) {
    VQE_LOG(4, "EffectManager::%s: not initialised", operation);
    return -9;
}

int EffectOperations::init(void* a0, ResourceFinderFunc a1, const std::string& a2, ResourceReleaserFunc a3) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    return unavailable("init");
}

int EffectOperations::release() {
    return unavailable("release");
}

int EffectOperations::releaseAudio() {
    return unavailable("releaseAudio");
}

int EffectOperations::useNewAudioSdkApi(bool a0) {
    (void)a0;
    return unavailable("useNewAudioSdkApi");
}

int EffectOperations::getUseNewAudioSdkApi() {
    return unavailable("getUseNewAudioSdkApi");
}

int EffectOperations::enableAudioEffect(bool a0) {
    (void)a0;
    return unavailable("enableAudioEffect");
}

int EffectOperations::setAudioEffectIndex(int a0) {
    (void)a0;
    return unavailable("setAudioEffectIndex");
}

int EffectOperations::enableAudioProcessByType(int64_t a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("enableAudioProcessByType");
}

int EffectOperations::setAudioSpectrumLength(int a0) {
    (void)a0;
    return unavailable("setAudioSpectrumLength");
}

int EffectOperations::setAudioProcessParamBool(int a0, const char* a1, bool a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAudioProcessParamBool");
}

int EffectOperations::setAudioProcessParamInt(int a0, const char* a1, int a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAudioProcessParamInt");
}

int EffectOperations::setAudioProcessParamFloat(int a0, const char* a1, float a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAudioProcessParamFloat");
}

int EffectOperations::setAudioProcessParamString(int a0, const char* a1, const char* a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAudioProcessParamString");
}

int EffectOperations::setRenderApi(int32_t a0) {
    (void)a0;
    return unavailable("setRenderApi");
}

int EffectOperations::usePipelineProcessor(bool a0) {
    (void)a0;
    return unavailable("usePipelineProcessor");
}

int EffectOperations::usePipeline3Buffer(bool a0) {
    (void)a0;
    return unavailable("usePipeline3Buffer");
}

int EffectOperations::getUsePipelineProcessor() {
    return unavailable("getUsePipelineProcessor");
}

int EffectOperations::cleanPipelineProcessorTask(bool a0) {
    (void)a0;
    return unavailable("cleanPipelineProcessorTask");
}

int EffectOperations::setGLFence(bool a0) {
    (void)a0;
    return unavailable("setGLFence");
}

int EffectOperations::getAlgorithmResult(uint64_t a0) {
    (void)a0;
    return unavailable("getAlgorithmResult");
}

int EffectOperations::getAlgorithmResultFromRenderCache(const char* a0, int a1) {
    (void)a0;
    (void)a1;
    return unavailable("getAlgorithmResultFromRenderCache");
}

int EffectOperations::setDisplayMetric(int a0, int a1) {
    (void)a0;
    (void)a1;
    return unavailable("setDisplayMetric");
}

int EffectOperations::setDeviceOrientation(int32_t a0) {
    (void)a0;
    return unavailable("setDeviceOrientation");
}

int EffectOperations::setFrameDeviceOrientation(int32_t a0) {
    (void)a0;
    return unavailable("setFrameDeviceOrientation");
}

int EffectOperations::setCameraDevicePostion(int32_t a0) {
    (void)a0;
    return unavailable("setCameraDevicePostion");
}

int EffectOperations::setRenderCacheFloat(const std::string& a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("setRenderCacheFloat");
}

int EffectOperations::getRenderCacheFloat(const std::string& a0) {
    (void)a0;
    return unavailable("getRenderCacheFloat");
}

int EffectOperations::getRenderCacheIntValue(const std::string& a0) {
    (void)a0;
    return unavailable("getRenderCacheIntValue");
}

int EffectOperations::getRenderCacheStringValue(const std::string& a0) {
    (void)a0;
    return unavailable("getRenderCacheStringValue");
}

int EffectOperations::getCurrentClipIndex(VQE::VQEBaseFeature* a0) {
    (void)a0;
    return unavailable("getCurrentClipIndex");
}

int EffectOperations::getMVAlgorithmResultKey(int a0, const std::string& a1) {
    (void)a0;
    (void)a1;
    return unavailable("getMVAlgorithmResultKey");
}

int EffectOperations::addFeature(const char* a0, uint64_t* a1) {
    (void)a0;
    (void)a1;
    return unavailable("addFeature");
}

int EffectOperations::getFeature(const char* a0, uint64_t* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getFeature");
}

int EffectOperations::detachFeature(uint64_t a0) {
    (void)a0;
    return unavailable("detachFeature");
}

int EffectOperations::updateReshapeFace(uint64_t a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("updateReshapeFace");
}

int EffectOperations::updateReshapeFace(uint64_t a0, float a1, float a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("updateReshapeFace");
}

int EffectOperations::getInfoString(uint64_t a0, char* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getInfoString");
}

int EffectOperations::setColorFilterV2(uint64_t a0, const std::string& a1, const std::string& a2, float a3, bool a4) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    return unavailable("setColorFilterV2");
}

int EffectOperations::setColorFilterV2(uint64_t a0, const std::string& a1, bool a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setColorFilterV2");
}

int EffectOperations::setColorFilterWithIntensityV3(uint64_t a0, const std::string& a1, float a2, bool a3) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    return unavailable("setColorFilterWithIntensityV3");
}

int EffectOperations::setColorFilterWithIntensityV3(uint64_t a0, const std::string& a1, const std::string& a2, float a3, float a4, float a5, bool a6) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    (void)a6;
    return unavailable("setColorFilterWithIntensityV3");
}

int EffectOperations::getColorFilterIntensityV3(uint64_t a0, const std::string& a1, float* a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("getColorFilterIntensityV3");
}

int EffectOperations::setAmbientDarkStatus(bool a0) {
    (void)a0;
    return unavailable("setAmbientDarkStatus");
}

int EffectOperations::getAmbientDarkStatus() {
    return unavailable("getAmbientDarkStatus");
}

int EffectOperations::setEffect(std::string& a0, unsigned int a1, int a2, bool a3, const std::string& a4, VQEError* a5) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    return unavailable("setEffect");
}

int EffectOperations::setEffect(const char* a0, bool a1, VQEError* a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setEffect");
}

int EffectOperations::updateEffect(float a0) {
    (void)a0;
    return unavailable("updateEffect");
}

int EffectOperations::updateIntensity(int a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("updateIntensity");
}

int EffectOperations::setClientState(int32_t a0) {
    (void)a0;
    return unavailable("setClientState");
}

int EffectOperations::getClientState() {
    return unavailable("getClientState");
}

int EffectOperations::getRemark() {
    return unavailable("getRemark");
}

int EffectOperations::getRequirment() {
    return unavailable("getRequirment");
}

int EffectOperations::getNewRequirment() {
    return unavailable("getNewRequirment");
}

int EffectOperations::setAlgorithmChangeMsg(int a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("setAlgorithmChangeMsg");
}

int EffectOperations::getAlgorithmChangeMsg(int a0) {
    (void)a0;
    return unavailable("getAlgorithmChangeMsg");
}

int EffectOperations::getFaceDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceDetectResult");
}

int EffectOperations::getHandDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getHandDetectResult");
}

int EffectOperations::getHandDetectRoiResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getHandDetectRoiResult");
}

int EffectOperations::getSkeletonDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getSkeletonDetectResult");
}

int EffectOperations::getCatFaceDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getCatFaceDetectResult");
}

int EffectOperations::getExpressionResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getExpressionResult");
}

int EffectOperations::getFaceAttrsResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceAttrsResult");
}

int EffectOperations::getTarselDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getTarselDetectResult");
}

int EffectOperations::getSceneRecognitionDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getSceneRecognitionDetectResult");
}

int EffectOperations::getAvatarDriveResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getAvatarDriveResult");
}

int EffectOperations::getMicrophoneAttentionResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getMicrophoneAttentionResult");
}

int EffectOperations::getBlingDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getBlingDetectResult");
}

int EffectOperations::getYornDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getYornDetectResult");
}

int EffectOperations::getPortraitMattingDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getPortraitMattingDetectResult");
}

int EffectOperations::getSkySegDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getSkySegDetectResult");
}

int EffectOperations::getMugDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getMugDetectResult");
}

int EffectOperations::getHeadSegDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getHeadSegDetectResult");
}

int EffectOperations::getHairColorDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getHairColorDetectResult");
}

int EffectOperations::getFaceFittingDetectResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceFittingDetectResult");
}

int EffectOperations::getFaceMouthSegResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceMouthSegResult");
}

int EffectOperations::getFaceTeethSegResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceTeethSegResult");
}

int EffectOperations::getFaceRestSegResult(vqe_base_effect_info_st* a0) {
    (void)a0;
    return unavailable("getFaceRestSegResult");
}

int EffectOperations::algorithmBuffer(int a0, int a1, const unsigned char* a2, int32_t a3, double a4, float a5, float a6) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    (void)a6;
    return unavailable("algorithmBuffer");
}

int EffectOperations::algorithmMultiTexture(vqe_src_texture_st* a0, unsigned int a1, vqe_algorithm_param_st* a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("algorithmMultiTexture");
}

int EffectOperations::setAlgorithmReplayMode(int32_t a0, const char* a1) {
    (void)a0;
    (void)a1;
    return unavailable("setAlgorithmReplayMode");
}

int EffectOperations::getAlgorithmReplayMode() {
    return unavailable("getAlgorithmReplayMode");
}

int EffectOperations::loadAlgorithm(VqeRequirement a0) {
    (void)a0;
    return unavailable("loadAlgorithm");
}

int EffectOperations::setEffectTimeDomain(double a0, double a1) {
    (void)a0;
    (void)a1;
    return unavailable("setEffectTimeDomain");
}

int EffectOperations::getEffectEndTime() {
    return unavailable("getEffectEndTime");
}

int EffectOperations::processTexture(unsigned int a0, void* a1, unsigned int a2, void* a3, double a4, VQE::ProcessInfo* a5) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    return unavailable("processTexture");
}

int EffectOperations::processTexture(unsigned int a0, void* a1, unsigned int a2, void* a3, int32_t a4, vqe_base_effect_info_st* a5) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    return unavailable("processTexture");
}

int EffectOperations::setMaxMemCache(unsigned int a0) {
    (void)a0;
    return unavailable("setMaxMemCache");
}

int EffectOperations::cleanCache() {
    return unavailable("cleanCache");
}

int EffectOperations::setTexCachePath(const char* a0) {
    (void)a0;
    return unavailable("setTexCachePath");
}

int EffectOperations::setTexCacheMaxMemSize(unsigned int a0) {
    (void)a0;
    return unavailable("setTexCacheMaxMemSize");
}

int EffectOperations::setTexCacheMaxCacheSize(unsigned int a0) {
    (void)a0;
    return unavailable("setTexCacheMaxCacheSize");
}

int EffectOperations::getTexCacheTotalMemSize() {
    return unavailable("getTexCacheTotalMemSize");
}

int EffectOperations::getTexCacheTotalCacheSize() {
    return unavailable("getTexCacheTotalCacheSize");
}

int EffectOperations::setTexCachePreloadNum(int a0) {
    (void)a0;
    return unavailable("setTexCachePreloadNum");
}

int EffectOperations::getTexCachePreloadNum() {
    return unavailable("getTexCachePreloadNum");
}

int EffectOperations::refreshAlgorithm(VqeRequirement a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("refreshAlgorithm");
}

int EffectOperations::externRefreshAlgorithm(VqeRequirement a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("externRefreshAlgorithm");
}

int EffectOperations::externRefreshExtraAlgorithm(VqeRequirement a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("externRefreshExtraAlgorithm");
}

int EffectOperations::getAlgorithmSize(int* a0, int* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getAlgorithmSize");
}

int EffectOperations::setExternalAlgorithm(VqeRequirement a0) {
    (void)a0;
    return unavailable("setExternalAlgorithm");
}

int EffectOperations::setAlgorithmParamInt(const char* a0, const char* a1, int a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAlgorithmParamInt");
}

int EffectOperations::setAlgorithmParamFloat(const char* a0, const char* a1, float a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAlgorithmParamFloat");
}

int EffectOperations::setAlgorithmParamStr(const char* a0, const char* a1, const char* a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setAlgorithmParamStr");
}

int EffectOperations::setRebuildChainFlag(bool a0) {
    (void)a0;
    return unavailable("setRebuildChainFlag");
}

int EffectOperations::setRTTextureFlag(bool a0) {
    (void)a0;
    return unavailable("setRTTextureFlag");
}

int EffectOperations::setFlushFlag(int32_t a0) {
    (void)a0;
    return unavailable("setFlushFlag");
}

int EffectOperations::getRTTextureFlag() {
    return unavailable("getRTTextureFlag");
}

int EffectOperations::setBgmEnable(bool a0) {
    (void)a0;
    return unavailable("setBgmEnable");
}

int EffectOperations::setBgmDataSource(const char* a0) {
    (void)a0;
    return unavailable("setBgmDataSource");
}

int EffectOperations::setComposerEnable(bool a0) {
    (void)a0;
    return unavailable("setComposerEnable");
}

int EffectOperations::getComposerEnable(bool& a0) {
    (void)a0;
    return unavailable("getComposerEnable");
}

int EffectOperations::setComposerOrderType(int a0) {
    (void)a0;
    return unavailable("setComposerOrderType");
}

int EffectOperations::getComposerOrderType(int& a0) {
    (void)a0;
    return unavailable("getComposerOrderType");
}

int EffectOperations::setComposerEffectNodes(const std::vector<std::string>& a0) {
    (void)a0;
    return unavailable("setComposerEffectNodes");
}

int EffectOperations::setComposerEffectNodes_with_tags(const std::vector<std::string>& a0, const std::vector<std::string>& a1) {
    (void)a0;
    (void)a1;
    return unavailable("setComposerEffectNodes_with_tags");
}

int EffectOperations::getComposerEffectNodes(std::vector<std::string>& a0) {
    (void)a0;
    return unavailable("getComposerEffectNodes");
}

int EffectOperations::getComposerEffectNodeMap(std::map<std::string, std::string>& a0) {
    (void)a0;
    return unavailable("getComposerEffectNodeMap");
}

int EffectOperations::dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>& a0) {
    (void)a0;
    return unavailable("dumpComposerEffectNodes");
}

int EffectOperations::dumpComposerEffectMode(bool& a0, int& a1) {
    (void)a0;
    (void)a1;
    return unavailable("dumpComposerEffectMode");
}

int EffectOperations::reloadComposerEffectNodes(const std::vector<std::string>& a0) {
    (void)a0;
    return unavailable("reloadComposerEffectNodes");
}

int EffectOperations::reloadComposerEffectNodes_with_tags(const std::vector<std::string>& a0, const std::vector<std::string>& a1) {
    (void)a0;
    (void)a1;
    return unavailable("reloadComposerEffectNodes_with_tags");
}

int EffectOperations::updateComposerEffectNode(const std::string& a0, const std::string& a1, float a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("updateComposerEffectNode");
}

int EffectOperations::updateComposerMultipleEffectNodes(const std::vector<std::string>& a0, const std::vector<std::string>& a1, const std::vector<float>& a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("updateComposerMultipleEffectNodes");
}

int EffectOperations::getComposerEffectNodeValue(const std::string& a0, const std::string& a1, float& a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("getComposerEffectNodeValue");
}

int EffectOperations::setComposerBrush2DFilterEnable(const std::string& a0, bool a1) {
    (void)a0;
    (void)a1;
    return unavailable("setComposerBrush2DFilterEnable");
}

int EffectOperations::setComposerBrush2DFilterParam(const std::string& a0, const vqe_brush2d_param_st* a1) {
    (void)a0;
    (void)a1;
    return unavailable("setComposerBrush2DFilterParam");
}

int EffectOperations::getComposerBrush2DFilterParam(const std::string& a0, vqe_brush2d_param_st* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getComposerBrush2DFilterParam");
}

int EffectOperations::clearComposerBrush2DFilterStrokes(const std::string& a0) {
    (void)a0;
    return unavailable("clearComposerBrush2DFilterStrokes");
}

int EffectOperations::undoComposerBrush2DFilterStroke(const std::string& a0) {
    (void)a0;
    return unavailable("undoComposerBrush2DFilterStroke");
}

int EffectOperations::redoComposerBrush2DFilterStroke(const std::string& a0) {
    (void)a0;
    return unavailable("redoComposerBrush2DFilterStroke");
}

int EffectOperations::getComposerBrush2DFilterStrokes(const std::string& a0, vqe_brush2d_redo_undo_st* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getComposerBrush2DFilterStrokes");
}

int EffectOperations::setComposerBrush2DFilterStrokes(const std::string& a0, vqe_brush2d_redo_undo_st* a1, bool a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setComposerBrush2DFilterStrokes");
}

int EffectOperations::setComposerBrush2DStrokesAlpha(const std::string& a0, float* a1, int64_t a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setComposerBrush2DStrokesAlpha");
}

int EffectOperations::getComposerBrush2DOverlapped(const std::string& a0, float* a1, bool& a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("getComposerBrush2DOverlapped");
}

int EffectOperations::onPause(int a0) {
    (void)a0;
    return unavailable("onPause");
}

int EffectOperations::onResume(int a0) {
    (void)a0;
    return unavailable("onResume");
}

int EffectOperations::setAudioMuteState(bool a0) {
    (void)a0;
    return unavailable("setAudioMuteState");
}

int EffectOperations::getAudioMuteState() {
    return unavailable("getAudioMuteState");
}

int EffectOperations::processIMU(double* a0, int a1, double* a2, int a3, double* a4, int a5, double a6) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    (void)a4;
    (void)a5;
    (void)a6;
    return unavailable("processIMU");
}

int EffectOperations::processAcc(double a0, double a1, double a2, double a3) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    return unavailable("processAcc");
}

int EffectOperations::processGry(double a0, double a1, double a2, double a3) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    return unavailable("processGry");
}

int EffectOperations::processGra(double a0, double a1, double a2, double a3) {
    (void)a0;
    (void)a1;
    (void)a2;
    (void)a3;
    return unavailable("processGra");
}

int EffectOperations::processWRb(double* a0, int a1, double a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("processWRb");
}

int EffectOperations::processTouchEvent(float a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("processTouchEvent");
}

int EffectOperations::processPanEvent(float a0, float a1, float a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("processPanEvent");
}

int EffectOperations::processScaleEvent(float a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("processScaleEvent");
}

int EffectOperations::processRotationEvent(float a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("processRotationEvent");
}

int EffectOperations::processTouchDownEvent() {
    return unavailable("processTouchDownEvent");
}

int EffectOperations::processTouchUpEvent() {
    return unavailable("processTouchUpEvent");
}

int EffectOperations::getAlgorithmExecuteTime(const std::bitset<128>& a0) {
    (void)a0;
    return unavailable("getAlgorithmExecuteTime");
}

int EffectOperations::getFramePerSecond() {
    return unavailable("getFramePerSecond");
}

int EffectOperations::getRenderManager() {
    return unavailable("getRenderManager");
}

int EffectOperations::setMusicBeatType(int a0) {
    (void)a0;
    return unavailable("setMusicBeatType");
}

int EffectOperations::setTeethParam(float a0) {
    (void)a0;
    return unavailable("setTeethParam");
}

int EffectOperations::processMusicBeatData() {
    return unavailable("processMusicBeatData");
}

int EffectOperations::getMusicBeatFilePath() {
    return unavailable("getMusicBeatFilePath");
}

int EffectOperations::setMusicBeatFilePath(const char* a0) {
    (void)a0;
    return unavailable("setMusicBeatFilePath");
}

int EffectOperations::setMusicBeatStep(int a0) {
    (void)a0;
    return unavailable("setMusicBeatStep");
}

int EffectOperations::getMusicBeatIntensity(float a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("getMusicBeatIntensity");
}

int EffectOperations::getMusicBeatDuration(float a0, float a1) {
    (void)a0;
    (void)a1;
    return unavailable("getMusicBeatDuration");
}

int EffectOperations::setMusicBeatRadius(float a0) {
    (void)a0;
    return unavailable("setMusicBeatRadius");
}

int EffectOperations::setMusicBeatOffset(float a0) {
    (void)a0;
    return unavailable("setMusicBeatOffset");
}

int EffectOperations::getMusicBeatMaxPitch() {
    return unavailable("getMusicBeatMaxPitch");
}

int EffectOperations::getMusicBeatMinPitch() {
    return unavailable("getMusicBeatMinPitch");
}

int EffectOperations::getMusicBeatCurPitch(float a0) {
    (void)a0;
    return unavailable("getMusicBeatCurPitch");
}

int EffectOperations::checkMusicBeatEmpty() {
    return unavailable("checkMusicBeatEmpty");
}

int EffectOperations::getMusicCurrentTime() {
    return unavailable("getMusicCurrentTime");
}

int EffectOperations::getMusicMetadata(const std::string& a0) {
    (void)a0;
    return unavailable("getMusicMetadata");
}

int EffectOperations::reverseAudioWav(const char* a0, const char* a1, int a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("reverseAudioWav");
}

int EffectOperations::getDeltaTime() {
    return unavailable("getDeltaTime");
}

int EffectOperations::getCameraPosition() {
    return unavailable("getCameraPosition");
}

int EffectOperations::getInputAspectRatio() {
    return unavailable("getInputAspectRatio");
}

int EffectOperations::getOrientation() {
    return unavailable("getOrientation");
}

int EffectOperations::getFrameOrientation() {
    return unavailable("getFrameOrientation");
}

int EffectOperations::getResourceTag(const char* a0, char* a1) {
    (void)a0;
    (void)a1;
    return unavailable("getResourceTag");
}

int EffectOperations::getFontStatus() {
    return unavailable("getFontStatus");
}

int EffectOperations::getSRTStatus() {
    return unavailable("getSRTStatus");
}

int EffectOperations::createRenderCacheTexture(const std::string& a0, int a1, int a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("createRenderCacheTexture");
}

int EffectOperations::setRenderCacheTexture(const std::string& a0, const std::string& a1) {
    (void)a0;
    (void)a1;
    return unavailable("setRenderCacheTexture");
}

int EffectOperations::getRenderCacheSegMaskInfo(const std::string& a0) {
    (void)a0;
    return unavailable("getRenderCacheSegMaskInfo");
}

int EffectOperations::getMVRenderCacheLuaFaceInfo(int a0) {
    (void)a0;
    return unavailable("getMVRenderCacheLuaFaceInfo");
}

int EffectOperations::getRenderCacheSize(char* a0) {
    (void)a0;
    return unavailable("getRenderCacheSize");
}

int EffectOperations::swapSRTIndex() {
    return unavailable("swapSRTIndex");
}

int EffectOperations::getSRTData() {
    return unavailable("getSRTData");
}

int EffectOperations::getFontPath(std::string& a0, int& a1) {
    (void)a0;
    (void)a1;
    return unavailable("getFontPath");
}

int EffectOperations::getFontPath() {
    return unavailable("getFontPath");
}

int EffectOperations::getFontFaceIndex() {
    return unavailable("getFontFaceIndex");
}

int EffectOperations::getPlatform() {
    return unavailable("getPlatform");
}

int EffectOperations::startMonitor() {
    return unavailable("startMonitor");
}

int EffectOperations::getMonitorContent() {
    return unavailable("getMonitorContent");
}

int EffectOperations::stopMonitor() {
    return unavailable("stopMonitor");
}

int EffectOperations::setLogLevel(int32_t a0) {
    (void)a0;
    return unavailable("setLogLevel");
}

int EffectOperations::swapDetectDataDec() {
    return unavailable("swapDetectDataDec");
}

int EffectOperations::swapDetectDataAdd() {
    return unavailable("swapDetectDataAdd");
}

int EffectOperations::swapDetectDataTest() {
    return unavailable("swapDetectDataTest");
}

int EffectOperations::getAlgorithmSystem() {
    return unavailable("getAlgorithmSystem");
}

int EffectOperations::setAlgorithmExtParam(VqeAlgorithmArrayExtParam* a0) {
    (void)a0;
    return unavailable("setAlgorithmExtParam");
}

int EffectOperations::setWyColorSpace(int a0) {
    (void)a0;
    return unavailable("setWyColorSpace");
}

int EffectOperations::getTransitionDuration() {
    return unavailable("getTransitionDuration");
}

int EffectOperations::getInputText() {
    return unavailable("getInputText");
}

int EffectOperations::getMaleMakeupState() {
    return unavailable("getMaleMakeupState");
}

int EffectOperations::getMaxTextureUnits() {
    return unavailable("getMaxTextureUnits");
}

int EffectOperations::getJNLocalEditParam(char* a0, int a1) {
    (void)a0;
    (void)a1;
    return unavailable("getJNLocalEditParam");
}

int EffectOperations::getPictureEditAppMode() {
    return unavailable("getPictureEditAppMode");
}

int EffectOperations::getCurDstTexture() {
    return unavailable("getCurDstTexture");
}

int EffectOperations::getCurSrcTexture() {
    return unavailable("getCurSrcTexture");
}

int EffectOperations::captureTexture2Bitmap(const std::string& a0, VRC::Texture* a1, VRC::Viewport a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("captureTexture2Bitmap");
}

int EffectOperations::captureBitmap(void* a0, const std::string& a1, const std::string& a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("captureBitmap");
}

int EffectOperations::get_double_view_rect() {
    return unavailable("get_double_view_rect");
}

int EffectOperations::setExternalModelnames(const std::vector<std::string>& a0, const std::vector<std::vector<std::string>>& a1) {
    (void)a0;
    (void)a1;
    return unavailable("setExternalModelnames");
}

int EffectOperations::setExternalModelnamesWithPriority(const std::vector<std::string>& a0, const std::vector<std::vector<std::string>>& a1, const std::vector<int>& a2) {
    (void)a0;
    (void)a1;
    (void)a2;
    return unavailable("setExternalModelnamesWithPriority");
}

int EffectOperations::getRecordCurrentTime() {
    return unavailable("getRecordCurrentTime");
}

int EffectOperations::reportStickerStaticEvents(const std::string& a0) {
    (void)a0;
    return unavailable("reportStickerStaticEvents");
}

int EffectOperations::reportStickerEventOrders(const std::string& a0) {
    (void)a0;
    return unavailable("reportStickerEventOrders");
}

int EffectOperations::reportStickerEvent(const std::string& a0, const std::string& a1) {
    (void)a0;
    (void)a1;
    return unavailable("reportStickerEvent");
}

int EffectOperations::setDefaultMakeupSegmentation(bool a0) {
    (void)a0;
    return unavailable("setDefaultMakeupSegmentation");
}

int EffectOperations::isDefaultMakeupSegmentation() {
    return unavailable("isDefaultMakeupSegmentation");
}
}  // namespace VQE
