#include "effect/base/FeatureRegisterConfig.h"

#include <mutex>

#include "effect/Features/2DSticker/Sticker2DFeature.h"
#include "effect/Features/2DStickerV2/Sticker2DV2Feature.h"
#include "effect/Features/2DStickerV3/Sticker2DV3Feature.h"
#include "effect/Features/Beauty/FaceBeautyFeature.h"
#include "effect/Features/Brush2D/Brush2DFeature.h"
#include "effect/Features/BigMouth/BigMouthFeature.h"
#include "effect/Features/BodyDistortion/BodyDistortionFeature.h"
#include "effect/Features/Face2D/Face2DFeature.h"
#include "effect/Features/FaceDistortion/FaceDistortionFeature.h"
#include "effect/Features/FaceDistortionPomel/FaceDistortionPomelFeature.h"
#include "effect/Features/FaceDistortionV2/FaceDistortionV2Feature.h"
#include "effect/Features/FaceDistortionV3/FaceDistortionV3Feature.h"
#include "effect/Features/FaceDistortionV6/FaceDistortionV6Feature.h"
#include "effect/Features/FaceGan/FaceGanFeature.h"
#include "effect/Features/FacePartBeauty/FacePartBeautyFeature.h"
#include "effect/Features/FaceReshape/FaceReshapeFeature.h"
#include "effect/Features/FaceInset/FaceInsetFeature.h"
#include "effect/Features/FaceStretch/FaceStretchFeature.h"
#include "effect/Features/FaceMakeupV2/FaceMakeupV2Feature.h"
#include "effect/Features/GeneralEffect/GeneralEffectFeature.h"
#include "effect/Features/GeneralEffect/GeneralEffectScript.h"
#include "effect/Features/GeneralEffect/HookFilter.h"
#include "effect/Features/GlobalFilter/VQEGlobalFeatureV2.h"
#include "effect/Features/HairColor/HairColorFeature.h"
#include "effect/Features/Hdrnet/HdrnetFeature.h"
#include "effect/Features/Matting/MattingFeature.h"
#include "effect/Features/Instrument/InstrumentFeature.h"
#include "effect/Features/Mix/MixFeature.h"
#include "effect/Features/MultiView/MultiViewFeature.h"
#include "effect/Features/SkinTone/SkinToneFeature.h"
#include "effect/Features/Snow/SnowFeature.h"
#include "effect/Features/ElementDrawer/ElementDrawerFeature.h"
#include "effect/Features/FaceMeshLandmark/FaceMeshLandmarkFeature.h"
#include "effect/Features/ColorTransfer/ColorTransferFeature.h"
#include "effect/Features/Text2D/Text2DFeature.h"
#include "effect/Features/Text2D/Text2DV2Feature.h"
#include "effect/base/EffectScriptInfos.h"
#include "effect/base/VQEBaseFeature.h"
#include "effect/base/VQEFeatureFactory.h"
#include "effect/effect_framework/protocol/VQEFilter.h"
#include "effect/effect_framework/protocol/VQEFilterFactory.h"
#include "effect/effect_framework/res/AssetGroupResourceLoader.h"
#include "effect/effect_framework/res/ProgramResourceLoader.h"
#include "render_core/core/Texture.h"

namespace VQE {

namespace {
std::mutex s_registerMutex;
bool s_hasRegistered = false;
}  // namespace

void FeatureRegisterConfig::registerFeatures() {
    std::lock_guard<std::mutex> lock(s_registerMutex);
    if (s_hasRegistered) return;
    // Scripts receive features and effects as `self`: their classes are bound
    // before the first package script runs.
    registerEffectScriptClasses();
    registerBaseConfig();
    registerColorFilterConfig();
    registerBeautyConfig();
    registerSkinToneConfig();
    registerGeneralEffectConfig();
    register2DSticker();
    register2DV2Sticker();
    registerFace2D();
    register2DV3Sticker();
    registerFaceDistortionV3();
    registerFaceDistortionPomel();
    registerFaceDistortionV6();
    registerBigMouthConfig();
    registerBodyDistortion();
    registerFacePartBeauty();
    registerFaceGan();
    registerHairColor();
    registerFaceDistortion();
    registerFaceDistortionV2();
    registerFaceReshape();
    registerFaceInset();
    registerFaceStretch();
    registerFaceMakeupV2();
    registerBrush2D();
    registerMatting();
    registerText2D();
    registerText2DV2();
    registerInstrument();
    registerSnow();
    registerHdrnet();
    registerElementDrawer();
    registerMultiview();
    registFaceMeshLandmark();
    registColorTransferFeature();
    s_hasRegistered = true;
}

bool FeatureRegisterConfig::hasRegistered() {
    std::lock_guard<std::mutex> lock(s_registerMutex);
    return s_hasRegistered;
}

void FeatureRegisterConfig::registerBaseConfig() {
    VQEFeatureFactory::registerFeature("BaseFeature", []() -> VQEBaseFeature* { return new VQEBaseFeature(); });
    ProgramResourceLoader::registerLoader();
    AssetGroupResourceLoader::registerLoader();
    VQEFilterFactory::registerFilter("BaseFeature", []() -> VQEFilter* { return new VQEFilter(); });
}

void FeatureRegisterConfig::registerColorFilterConfig() {
    VQEFeatureFactory::registerFeature(VQEGlobalFeatureV2::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new VQEGlobalFeatureV2(); });
    VQEGlobalFeatureV2::registerFeature();
}

void FeatureRegisterConfig::registerBeautyConfig() {
    VQEFeatureFactory::registerFeature(FaceBeautyFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceBeautyFeature(); });
    FaceBeautyFeature::registerFeature();
}

void FeatureRegisterConfig::registerHdrnet() {
    VQEFeatureFactory::registerFeature(HdrnetFeature::FEATURE_TYPE, []() -> VQEBaseFeature* { return new HdrnetFeature(); });
    HdrnetFeature::registerFeature();
}

void FeatureRegisterConfig::registerMultiview() {
    for (const char* name : {MultiViewFeature::FEATURE_TYPE, MultiViewFeature::LUA_FEATURE_TYPE})
        VQEFeatureFactory::registerFeature(name, []() -> VQEBaseFeature* { return new VQEMultiViewLuaFeature(); });
    VQEFeatureFactory::registerFeature(MixFeature::FEATURE_TYPE, []() -> VQEBaseFeature* { return new MixFeature(); });
    MultiViewFeature::registerFeature();
    MixFeature::registerFeature();
}

void FeatureRegisterConfig::registerSkinToneConfig() {
    VQEFeatureFactory::registerFeature(SkinToneFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new SkinToneFeature(); });
    SkinToneFeature::registerFeature();
}

void FeatureRegisterConfig::registerGeneralEffectConfig() {
    VQEFeatureFactory::registerFeature(GeneralEffectFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new GeneralEffectFeature(); });
    GeneralEffectFeature::registerFeature();
    HookFilter::registerMaker();
    registerGeneralEffectScriptClasses();
    registerGeneralEffectFeatureScriptClass();
}

void FeatureRegisterConfig::register2DSticker() {
    VQEFeatureFactory::registerFeature(Sticker2DFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Sticker2DFeature(); });
    Sticker2DFeature::registerFeature();
}

void FeatureRegisterConfig::register2DV2Sticker() {
    VQEFeatureFactory::registerFeature(Sticker2DV2Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Sticker2DV2Feature(); });
    Sticker2DV2Feature::registerFeature();
}

void FeatureRegisterConfig::registerFace2D() {
    VQEFeatureFactory::registerFeature(Face2DFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Face2DFeature(); });
    Face2DFeature::registerFeature();
}

void FeatureRegisterConfig::register2DV3Sticker() {
    VQEFeatureFactory::registerFeature(Sticker2DV3Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Sticker2DV3Feature(); });
    Sticker2DV3Feature::registerFeature();
    Sticker2DV3Feature::registerScriptClass();
}

void FeatureRegisterConfig::registerBigMouthConfig() {
    VQEFeatureFactory::registerFeature(BigMouthFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new BigMouthFeature(); });
    BigMouthFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceDistortionV3() {
    VQEFeatureFactory::registerFeature(FaceDistortionV3Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceDistortionV3Feature(); });
    FaceDistortionV3Feature::registerFeature();
}

void FeatureRegisterConfig::registerFaceDistortionPomel() {
    VQEFeatureFactory::registerFeature(FaceDistortionPomelFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceDistortionPomelFeature(); });
    FaceDistortionPomelFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceDistortionV6() {
    VQEFeatureFactory::registerFeature(FaceDistortionV6Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceDistortionV6Feature(); });
    FaceDistortionV6Feature::registerFeature();
}

void FeatureRegisterConfig::registerBodyDistortion() {
    VQEFeatureFactory::registerFeature(BodyDistortionFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new BodyDistortionFeature(); });
    BodyDistortionFeature::registerFeature();
}

void FeatureRegisterConfig::registerFacePartBeauty() {
    VQEFeatureFactory::registerFeature(FacePartBeautyFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FacePartBeautyFeature(); });
    FacePartBeautyFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceGan() {
    VQEFeatureFactory::registerFeature(FaceGanFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceGanFeature(); });
    FaceGanFeature::registerFeature();
}

void FeatureRegisterConfig::registerHairColor() {
    VQEFeatureFactory::registerFeature(HairColorFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new HairColorFeature(); });
    HairColorFeature::registerFeature();
}

void FeatureRegisterConfig::registerMatting() {
    VQEFeatureFactory::registerFeature(MattingFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new MattingFeature(); });
    MattingFeature::registerFeature();
    MattingFeature::registerScriptClass();
}

void FeatureRegisterConfig::registerFaceDistortion() {
    VQEFeatureFactory::registerFeature(FaceDistortionFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceDistortionFeature(); });
    FaceDistortionFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceReshape() {
    VQEFeatureFactory::registerFeature(FaceReshapeFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceReshapeFeature(); });
    FaceReshapeFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceInset() {
    VQEFeatureFactory::registerFeature(FaceInsetFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceInsetFeature(); });
    FaceInsetFeature::registerFeature();
}

void FeatureRegisterConfig::registerFaceStretch() {
    VQEFeatureFactory::registerFeature(FaceStretchFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceStretchFeature(); });
    FaceStretchFeature::registerFeature();
    FaceStretchFeature::registerScriptClass();
}

void FeatureRegisterConfig::registerFaceMakeupV2() {
    VQEFeatureFactory::registerFeature(FaceMakeupV2Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceMakeupV2Feature(false); });
    VQEFeatureFactory::registerFeature(FaceMakeupV2Feature::LUSTRIN_FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceMakeupV2Feature(true); });
    FaceMakeupV2Feature::registerFeature();
}

void FeatureRegisterConfig::registerFaceDistortionV2() {
    VQEFeatureFactory::registerFeature(FaceDistortionV2Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceDistortionV2Feature(); });
    FaceDistortionV2Feature::registerFeature();
}

void FeatureRegisterConfig::registerBrush2D() {
    VQEFeatureFactory::registerFeature(Brush2DFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Brush2DFeature(); });
    Brush2DFeature::registerFeature();
}

void FeatureRegisterConfig::registerText2D() {
    VQEFeatureFactory::registerFeature(Text2DFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Text2DFeature(); });
    Text2DFeature::registerFeature();
    Text2DFeature::registerScriptClass();
}

void FeatureRegisterConfig::registerText2DV2() {
    VQEFeatureFactory::registerFeature(Text2DV2Feature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new Text2DV2Feature(); });
    Text2DV2Feature::registerFeature();
    Text2DV2Feature::registerScriptClass();
}

void FeatureRegisterConfig::registerInstrument() {
    VQEFeatureFactory::registerFeature(InstrumentFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new InstrumentFeature(); });
    InstrumentFeature::registerFeature();
    InstrumentFeature::registerScriptClass();
}

void FeatureRegisterConfig::registerSnow() {
    VQEFeatureFactory::registerFeature(SnowFeature::FEATURE_TYPE, []() -> VQEBaseFeature* { return new SnowFeature(); });
    SnowFeature::registerFeature();
}

void FeatureRegisterConfig::registerElementDrawer() {
    VQEFeatureFactory::registerFeature(ElementDrawerFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new ElementDrawerFeature(); });
    ElementDrawerFeature::registerFeature();
    ElementDrawerFeature::registerScriptClass();
}

void FeatureRegisterConfig::registFaceMeshLandmark() {
    VQEFeatureFactory::registerFeature(FaceMeshLandmarkFeature::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new FaceMeshLandmarkFeature(); });
    FaceMeshLandmarkFeature::registerFeature();
}

void FeatureRegisterConfig::registColorTransferFeature() {
    VQEFeatureFactory::registerFeature(ColorTransferFeatureEffect::FEATURE_TYPE,
                                       []() -> VQEBaseFeature* { return new ColorTransferFeatureEffect(); });
    ColorTransferFeatureEffect::registerFeature();
}

}  // namespace VQE
