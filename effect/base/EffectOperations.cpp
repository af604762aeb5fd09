#include "effect/base/EffectOperations.h"

#include "effect/base/EffectRemark.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Viewport.h"

namespace VQE {

int EffectOperations::unavailable(const char* operation) {
    VQE_LOG(4, "EffectManager::%s: not initialised", operation);
    return -9;
}

int EffectOperations::init(void*, ResourceFinderFunc, const std::string&, ResourceReleaserFunc) {
    return unavailable("init");
}

int EffectOperations::release() {
    return unavailable("release");
}

int EffectOperations::releaseAudio() {
    return unavailable("releaseAudio");
}



int EffectOperations::enableAudioEffect(bool) {
    return unavailable("enableAudioEffect");
}

int EffectOperations::setAudioEffectIndex(int) {
    return unavailable("setAudioEffectIndex");
}

int EffectOperations::enableAudioProcessByType(int64_t, bool) {
    return unavailable("enableAudioProcessByType");
}

int EffectOperations::setAudioSpectrumLength(int) {
    return unavailable("setAudioSpectrumLength");
}

int EffectOperations::setAudioProcessParamBool(int, const char*, bool) {
    return unavailable("setAudioProcessParamBool");
}

int EffectOperations::setAudioProcessParamInt(int, const char*, int) {
    return unavailable("setAudioProcessParamInt");
}

int EffectOperations::setAudioProcessParamFloat(int, const char*, float) {
    return unavailable("setAudioProcessParamFloat");
}

int EffectOperations::setAudioProcessParamString(int, const char*, const char*) {
    return unavailable("setAudioProcessParamString");
}

int EffectOperations::setRenderApi(int32_t) {
    return unavailable("setRenderApi");
}

int EffectOperations::usePipelineProcessor(bool) {
    return unavailable("usePipelineProcessor");
}

int EffectOperations::usePipeline3Buffer(bool) {
    return unavailable("usePipeline3Buffer");
}

bool EffectOperations::getUsePipelineProcessor() {
    unavailable("getUsePipelineProcessor");
    return false;
}

int EffectOperations::cleanPipelineProcessorTask(bool) {
    return unavailable("cleanPipelineProcessorTask");
}

int EffectOperations::setGLFence(bool) {
    return unavailable("setGLFence");
}

algorithm_internal_result_st* EffectOperations::getAlgorithmResult(uint64_t) {
    unavailable("getAlgorithmResult");
    return nullptr;
}

void* EffectOperations::getAlgorithmResultFromRenderCache(const char*, int) {
    unavailable("getAlgorithmResultFromRenderCache");
    return nullptr;
}

int EffectOperations::setDisplayMetric(int, int) {
    return unavailable("setDisplayMetric");
}

int EffectOperations::setDeviceOrientation(int32_t) {
    return unavailable("setDeviceOrientation");
}

int EffectOperations::setFrameDeviceOrientation(int32_t) {
    return unavailable("setFrameDeviceOrientation");
}

int EffectOperations::setCameraDevicePostion(int32_t) {
    return unavailable("setCameraDevicePostion");
}

int EffectOperations::getCurrentClipIndex(VQE::VQEBaseFeature*) {
    return unavailable("getCurrentClipIndex");
}

std::string EffectOperations::getMVAlgorithmResultKey(int, const std::string&) {
    unavailable("getMVAlgorithmResultKey");
    return std::string();
}

int EffectOperations::addFeature(const char*, uint64_t*) {
    return unavailable("addFeature");
}

int EffectOperations::getFeature(const char*, uint64_t*) {
    return unavailable("getFeature");
}

int EffectOperations::detachFeature(uint64_t) {
    return unavailable("detachFeature");
}

int EffectOperations::updateReshapeFace(uint64_t, float) {
    return unavailable("updateReshapeFace");
}

int EffectOperations::updateReshapeFace(uint64_t, float, float) {
    return unavailable("updateReshapeFace");
}

int EffectOperations::getInfoString(uint64_t, char*, size_t) {
    return unavailable("getInfoString");
}

int EffectOperations::setColorFilterV2(uint64_t, const std::string&, const std::string&, float, bool) {
    return unavailable("setColorFilterV2");
}

int EffectOperations::setColorFilterV2(uint64_t, const std::string&, bool) {
    return unavailable("setColorFilterV2");
}

int EffectOperations::setColorFilterWithIntensityV3(uint64_t, const std::string&, float, bool) {
    return unavailable("setColorFilterWithIntensityV3");
}

int EffectOperations::setColorFilterWithIntensityV3(uint64_t, const std::string&, const std::string&, float, float, float, bool) {
    return unavailable("setColorFilterWithIntensityV3");
}

int EffectOperations::getColorFilterIntensityV3(uint64_t, const std::string&, float*) {
    return unavailable("getColorFilterIntensityV3");
}

int EffectOperations::setAmbientDarkStatus(bool) {
    return unavailable("setAmbientDarkStatus");
}

bool EffectOperations::getAmbientDarkStatus() {
    unavailable("getAmbientDarkStatus");
    return false;
}

int EffectOperations::setEffect(std::string&, unsigned int, int, bool, const std::string&, VQEError*) {
    return unavailable("setEffect");
}

int EffectOperations::setEffect(const char*, bool, VQEError*) {
    return unavailable("setEffect");
}

int EffectOperations::updateEffect(float) {
    return unavailable("updateEffect");
}

int EffectOperations::updateIntensity(int, float) {
    return unavailable("updateIntensity");
}

int EffectOperations::setClientState(int32_t) {
    return unavailable("setClientState");
}

int EffectOperations::getClientState() {
    return unavailable("getClientState");
}

const vqe_effect_remark_st& EffectOperations::getRemark() const {
    static const vqe_effect_remark_st kNone{};
    unavailable("getRemark");
    return kNone;
}

uint64_t EffectOperations::getRequirment() const {
    unavailable("getRequirment");
    return 0;
}

VqeRequirement EffectOperations::getNewRequirment() const {
    unavailable("getNewRequirment");
    return VqeRequirement();
}

int EffectOperations::setAlgorithmChangeMsg(int, bool) {
    return unavailable("setAlgorithmChangeMsg");
}

int EffectOperations::getAlgorithmChangeMsg(int) {
    return unavailable("getAlgorithmChangeMsg");
}

int EffectOperations::getFaceDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceDetectResult");
}

int EffectOperations::getHandDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getHandDetectResult");
}

int EffectOperations::getHandDetectRoiResult(vqe_base_effect_info_st*) {
    return unavailable("getHandDetectRoiResult");
}

int EffectOperations::getSkeletonDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getSkeletonDetectResult");
}

int EffectOperations::getCatFaceDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getCatFaceDetectResult");
}

int EffectOperations::getExpressionResult(vqe_base_effect_info_st*) {
    return unavailable("getExpressionResult");
}

int EffectOperations::getFaceAttrsResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceAttrsResult");
}

int EffectOperations::getTarselDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getTarselDetectResult");
}

int EffectOperations::getSceneRecognitionDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getSceneRecognitionDetectResult");
}

int EffectOperations::getAvatarDriveResult(vqe_base_effect_info_st*) {
    return unavailable("getAvatarDriveResult");
}

int EffectOperations::getMicrophoneAttentionResult(vqe_base_effect_info_st*) {
    return unavailable("getMicrophoneAttentionResult");
}

int EffectOperations::getBlingDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getBlingDetectResult");
}

int EffectOperations::getYornDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getYornDetectResult");
}

int EffectOperations::getPortraitMattingDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getPortraitMattingDetectResult");
}

int EffectOperations::getSkySegDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getSkySegDetectResult");
}

int EffectOperations::getMugDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getMugDetectResult");
}

int EffectOperations::getHeadSegDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getHeadSegDetectResult");
}

int EffectOperations::getHairColorDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getHairColorDetectResult");
}

int EffectOperations::getFaceFittingDetectResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceFittingDetectResult");
}

int EffectOperations::getFaceMouthSegResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceMouthSegResult");
}

int EffectOperations::getFaceTeethSegResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceTeethSegResult");
}

int EffectOperations::getFaceRestSegResult(vqe_base_effect_info_st*) {
    return unavailable("getFaceRestSegResult");
}

int EffectOperations::algorithmBuffer(int, int, const unsigned char*, int32_t, double, float, float) {
    return unavailable("algorithmBuffer");
}

int EffectOperations::algorithmMultiTexture(vqe_src_texture_st*, unsigned int, vqe_algorithm_param_st*) {
    return unavailable("algorithmMultiTexture");
}

int EffectOperations::setAlgorithmReplayMode(int32_t, const char*) {
    return unavailable("setAlgorithmReplayMode");
}

int EffectOperations::getAlgorithmReplayMode() {
    return unavailable("getAlgorithmReplayMode");
}

int EffectOperations::loadAlgorithm(VqeRequirement) {
    return unavailable("loadAlgorithm");
}

int EffectOperations::setEffectTimeDomain(double, double) {
    return unavailable("setEffectTimeDomain");
}

double EffectOperations::getEffectEndTime() const {
    unavailable("getEffectEndTime");
    return 0.0;
}

int EffectOperations::processTexture(unsigned int, void*, unsigned int, void*, double, VQE::ProcessInfo*) {
    return unavailable("processTexture");
}

int EffectOperations::processTexture(unsigned int, void*, unsigned int, void*, int32_t, vqe_base_effect_info_st*) {
    return unavailable("processTexture");
}

int EffectOperations::setMaxMemCache(unsigned int) {
    return unavailable("setMaxMemCache");
}

int EffectOperations::cleanCache() {
    return unavailable("cleanCache");
}

int EffectOperations::setTexCachePath(const char*) {
    return unavailable("setTexCachePath");
}

int EffectOperations::setTexCacheMaxMemSize(unsigned int) {
    return unavailable("setTexCacheMaxMemSize");
}

int EffectOperations::setTexCacheMaxCacheSize(unsigned int) {
    return unavailable("setTexCacheMaxCacheSize");
}

int EffectOperations::getTexCacheTotalMemSize() {
    return unavailable("getTexCacheTotalMemSize");
}

int EffectOperations::getTexCacheTotalCacheSize() {
    return unavailable("getTexCacheTotalCacheSize");
}

int EffectOperations::setTexCachePreloadNum(int) {
    return unavailable("setTexCachePreloadNum");
}

int EffectOperations::getTexCachePreloadNum() {
    return unavailable("getTexCachePreloadNum");
}

int EffectOperations::refreshAlgorithm(VqeRequirement, bool) {
    return unavailable("refreshAlgorithm");
}

int EffectOperations::externRefreshAlgorithm(VqeRequirement, bool) {
    return unavailable("externRefreshAlgorithm");
}

int EffectOperations::externRefreshExtraAlgorithm(VqeRequirement, bool) {
    return unavailable("externRefreshExtraAlgorithm");
}

int EffectOperations::getAlgorithmSize(int*, int*) {
    return unavailable("getAlgorithmSize");
}

int EffectOperations::setExternalAlgorithm(VqeRequirement) {
    return unavailable("setExternalAlgorithm");
}

int EffectOperations::setAlgorithmParamInt(const char*, const char*, int) {
    return unavailable("setAlgorithmParamInt");
}

int EffectOperations::setAlgorithmParamFloat(const char*, const char*, float) {
    return unavailable("setAlgorithmParamFloat");
}

int EffectOperations::setAlgorithmParamStr(const char*, const char*, const char*) {
    return unavailable("setAlgorithmParamStr");
}

int EffectOperations::setRebuildChainFlag(bool) {
    return unavailable("setRebuildChainFlag");
}

int EffectOperations::setRTTextureFlag(bool) {
    return unavailable("setRTTextureFlag");
}

int EffectOperations::setFlushFlag(int32_t) {
    return unavailable("setFlushFlag");
}

int EffectOperations::getRTTextureFlag() {
    return unavailable("getRTTextureFlag");
}

int EffectOperations::setBgmEnable(bool) {
    return unavailable("setBgmEnable");
}

int EffectOperations::setBgmDataSource(const char*) {
    return unavailable("setBgmDataSource");
}

int EffectOperations::setComposerEnable(bool) {
    return unavailable("setComposerEnable");
}

int EffectOperations::getComposerEnable(bool&) {
    return unavailable("getComposerEnable");
}

int EffectOperations::setComposerOrderType(int) {
    return unavailable("setComposerOrderType");
}

int EffectOperations::getComposerOrderType(int&) {
    return unavailable("getComposerOrderType");
}

int EffectOperations::setComposerEffectNodes(const std::vector<std::string>&) {
    return unavailable("setComposerEffectNodes");
}

int EffectOperations::setComposerEffectNodes_with_tags(const std::vector<std::string>&, const std::vector<std::string>&) {
    return unavailable("setComposerEffectNodes_with_tags");
}

int EffectOperations::getComposerEffectNodes(std::vector<std::string>&) {
    return unavailable("getComposerEffectNodes");
}

int EffectOperations::getComposerEffectNodeMap(std::map<std::string, std::string>&) {
    return unavailable("getComposerEffectNodeMap");
}

int EffectOperations::dumpComposerEffectNodes(std::vector<std::pair<std::string, std::string>>&) {
    return unavailable("dumpComposerEffectNodes");
}

int EffectOperations::dumpComposerEffectMode(bool&, int&) {
    return unavailable("dumpComposerEffectMode");
}

int EffectOperations::reloadComposerEffectNodes(const std::vector<std::string>&) {
    return unavailable("reloadComposerEffectNodes");
}

int EffectOperations::reloadComposerEffectNodes_with_tags(const std::vector<std::string>&, const std::vector<std::string>&) {
    return unavailable("reloadComposerEffectNodes_with_tags");
}

int EffectOperations::updateComposerEffectNode(const std::string&, const std::string&, float) {
    return unavailable("updateComposerEffectNode");
}

int EffectOperations::updateComposerMultipleEffectNodes(const std::vector<std::string>&, const std::vector<std::string>&, const std::vector<float>&) {
    return unavailable("updateComposerMultipleEffectNodes");
}

int EffectOperations::getComposerEffectNodeValue(const std::string&, const std::string&, float&) {
    return unavailable("getComposerEffectNodeValue");
}

int EffectOperations::setComposerBrush2DFilterEnable(const std::string&, bool) {
    return unavailable("setComposerBrush2DFilterEnable");
}

int EffectOperations::setComposerBrush2DFilterParam(const std::string&, const vqe_brush2d_param_st*) {
    return unavailable("setComposerBrush2DFilterParam");
}

int EffectOperations::getComposerBrush2DFilterParam(const std::string&, vqe_brush2d_param_st*) {
    return unavailable("getComposerBrush2DFilterParam");
}

int EffectOperations::clearComposerBrush2DFilterStrokes(const std::string&) {
    return unavailable("clearComposerBrush2DFilterStrokes");
}

int EffectOperations::undoComposerBrush2DFilterStroke(const std::string&) {
    return unavailable("undoComposerBrush2DFilterStroke");
}

int EffectOperations::redoComposerBrush2DFilterStroke(const std::string&) {
    return unavailable("redoComposerBrush2DFilterStroke");
}

int EffectOperations::getComposerBrush2DFilterStrokes(const std::string&, vqe_brush2d_redo_undo_st*) {
    return unavailable("getComposerBrush2DFilterStrokes");
}

int EffectOperations::setComposerBrush2DFilterStrokes(const std::string&, vqe_brush2d_redo_undo_st*, bool) {
    return unavailable("setComposerBrush2DFilterStrokes");
}

int EffectOperations::setComposerBrush2DStrokesAlpha(const std::string&, float*, int64_t) {
    return unavailable("setComposerBrush2DStrokesAlpha");
}

int EffectOperations::getComposerBrush2DOverlapped(const std::string&, float*, bool&) {
    return unavailable("getComposerBrush2DOverlapped");
}

int EffectOperations::onPause(int) {
    return unavailable("onPause");
}

int EffectOperations::onResume(int) {
    return unavailable("onResume");
}

int EffectOperations::setAudioMuteState(bool) {
    return unavailable("setAudioMuteState");
}

bool EffectOperations::getAudioMuteState() {
    unavailable("getAudioMuteState");
    return false;
}

int EffectOperations::processIMU(double*, int, double*, int, double*, int, double) {
    return unavailable("processIMU");
}

int EffectOperations::processAcc(double, double, double, double) {
    return unavailable("processAcc");
}

int EffectOperations::processGry(double, double, double, double) {
    return unavailable("processGry");
}

int EffectOperations::processGra(double, double, double, double) {
    return unavailable("processGra");
}

int EffectOperations::processWRb(double*, int, double) {
    return unavailable("processWRb");
}

int EffectOperations::processTouchEvent(float, float) {
    return unavailable("processTouchEvent");
}

int EffectOperations::processPanEvent(float, float, float) {
    return unavailable("processPanEvent");
}

int EffectOperations::processScaleEvent(float, float) {
    return unavailable("processScaleEvent");
}

int EffectOperations::processRotationEvent(float, float) {
    return unavailable("processRotationEvent");
}

int EffectOperations::processTouchDownEvent() {
    return unavailable("processTouchDownEvent");
}

int EffectOperations::processTouchUpEvent() {
    return unavailable("processTouchUpEvent");
}

int EffectOperations::getAlgorithmExecuteTime(const std::bitset<128>&) {
    return unavailable("getAlgorithmExecuteTime");
}

float EffectOperations::getFramePerSecond() {
    unavailable("getFramePerSecond");
    return 0.0f;
}

RenderManager* EffectOperations::getRenderManager() {
    unavailable("getRenderManager");
    return nullptr;
}


int EffectOperations::setTeethParam(float) {
    return unavailable("setTeethParam");
}















// Audio reversal is not part of this engine; the call is accepted.
int EffectOperations::reverseAudioWav(const char*, const char*, int) { return 0; }

double EffectOperations::getDeltaTime() const {
    unavailable("getDeltaTime");
    return 0.0;
}

int EffectOperations::getCameraPosition() {
    return unavailable("getCameraPosition");
}

double EffectOperations::getInputAspectRatio() const {
    unavailable("getInputAspectRatio");
    return 0.0;
}

int EffectOperations::getOrientation() {
    return unavailable("getOrientation");
}

int EffectOperations::getFrameOrientation() {
    return unavailable("getFrameOrientation");
}

int EffectOperations::getResourceTag(const char*, char*, size_t) {
    return unavailable("getResourceTag");
}

SegMaskInfo* EffectOperations::getRenderCacheSegMaskInfo(const std::string&) {
    unavailable("getRenderCacheSegMaskInfo");
    return nullptr;
}

VQS::LuaFaceInfo* EffectOperations::getMVRenderCacheLuaFaceInfo(int) {
    unavailable("getMVRenderCacheLuaFaceInfo");
    return nullptr;
}

const char* EffectOperations::getPlatform() const {
    unavailable("getPlatform");
    return "";
}

int EffectOperations::startMonitor() {
    return unavailable("startMonitor");
}

const char* EffectOperations::getMonitorContent() {
    unavailable("getMonitorContent");
    return "";
}

int EffectOperations::stopMonitor() {
    return unavailable("stopMonitor");
}

void EffectOperations::setLogLevel(int32_t) {
    unavailable("setLogLevel");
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

AlgorithmSystemInterface* EffectOperations::getAlgorithmSystem() {
    unavailable("getAlgorithmSystem");
    return nullptr;
}

int EffectOperations::setAlgorithmExtParam(VqeAlgorithmArrayExtParam*) {
    return unavailable("setAlgorithmExtParam");
}

int EffectOperations::setWyColorSpace(int) {
    return unavailable("setWyColorSpace");
}

int EffectOperations::getTransitionDuration() {
    return unavailable("getTransitionDuration");
}

bool EffectOperations::getMaleMakeupState() {
    unavailable("getMaleMakeupState");
    return false;
}

int EffectOperations::getMaxTextureUnits() {
    return unavailable("getMaxTextureUnits");
}

bool EffectOperations::getPictureEditAppMode() {
    unavailable("getPictureEditAppMode");
    return false;
}

int EffectOperations::captureTexture2Bitmap(const std::string&, VRC::Texture*, VRC::Viewport) {
    return unavailable("captureTexture2Bitmap");
}

int EffectOperations::captureBitmap(void*, const std::string&, const std::string&) {
    return unavailable("captureBitmap");
}

void EffectOperations::get_double_view_rect(float rect[4]) const {
    unavailable("get_double_view_rect");
    for (int i = 0; i < 4; ++i) rect[i] = 0.0f;
}

int EffectOperations::setExternalModelnames(const std::vector<std::string>&, const std::vector<std::vector<std::string>>&) {
    return unavailable("setExternalModelnames");
}

int EffectOperations::setExternalModelnamesWithPriority(const std::vector<std::string>&, const std::vector<std::vector<std::string>>&, const std::vector<int>&) {
    return unavailable("setExternalModelnamesWithPriority");
}

double EffectOperations::getRecordCurrentTime() {
    unavailable("getRecordCurrentTime");
    return 0.0;
}

int EffectOperations::reportStickerStaticEvents(const std::string&) {
    return unavailable("reportStickerStaticEvents");
}

int EffectOperations::reportStickerEventOrders(const std::string&) {
    return unavailable("reportStickerEventOrders");
}

int EffectOperations::reportStickerEvent(const std::string&, const std::string&) {
    return unavailable("reportStickerEvent");
}

int EffectOperations::setDefaultMakeupSegmentation(bool) {
    return unavailable("setDefaultMakeupSegmentation");
}

bool EffectOperations::isDefaultMakeupSegmentation() {
    unavailable("isDefaultMakeupSegmentation");
    return false;
}
}  // namespace VQE
