#pragma once
// Fills the feature, filter, parser and resource-loader factories once per
// process and binds the feature and effect script classes.  Called by the
// render manager's initialisation and by the app's query of the available
// features; concurrent first calls register once.
//
// Each feature family has one step that registers its type names with the
// feature factory and lets the feature class register its filters and
// parsers under the same names.  A family gets its step here when its
// feature class exists; a package that links a type without a step gets no
// feature for it.

namespace VQE {

class FeatureRegisterConfig {
public:
    static void registerFeatures();
    static bool hasRegistered();

    // "BaseFeature" (a plain VQEBaseFeature, drawn by a plain VQEFilter) and
    // the program and asset-group resource loaders.
    static void registerBaseConfig();
    // "Filter": the built-in colour filter feature and its configuration parser.
    static void registerColorFilterConfig();
    // "Face_Beauty": the built-in beauty feature and its "FaceBeauty" parser.
    static void registerBeautyConfig();
    // "SkinTone": the built-in skin-tone feature, its parser and filter.
    static void registerSkinToneConfig();
    // "Hdrnet": the built-in HDR feature, its parser and filter.
    static void registerHdrnet();
    // "BigMouth": the package feature with its pick and emplace filters.
    static void registerBigMouthConfig();
    // "GeneralEffect": the general-effect feature, its configuration parser,
    // the six filter types it builds and its script classes.
    static void registerGeneralEffectConfig();
    // "2DSticker": the first-generation 2D sticker.
    static void register2DSticker();
    // "2DStickerV2": the second-generation (cat-face) 2D sticker.
    static void register2DV2Sticker();
    // "Face2D": picked faces pasted into an animated 2D scene.
    static void registerFace2D();
    // "2DStickerV3": the third-generation 2D sticker, its filter, parser and script classes.
    static void register2DV3Sticker();
    // "FaceDistortionV3": the mesh face reshape, its parser and filter.
    static void registerFaceDistortionV3();
    static void registerFaceDistortionPomel();
    static void registerFaceDistortionV6();
    // Body box, leg and whole-body slimming filters.
    static void registerBodyDistortion();
    // "FacePartBeauty": face-part scores and similarity as script events.
    static void registerFacePartBeauty();
    // "FaceGan": edited eye crops pasted back into the frame.
    static void registerFaceGan();
    // "HairColor": hair recoloured inside the hair mask.
    static void registerHairColor();
    // "FaceDistortion": keypoint distortions of human or cat faces and the fixed morph.
    static void registerFaceDistortion();
    static void registerFaceDistortionV2();
    // "FaceReshape": the built-in reshape feature and its script class.
    static void registerFaceReshape();
    // "FaceInset": face regions cut out into render-cache textures.
    static void registerFaceInset();
    // "FaceStretch": the moving-least-squares stretch and its script class.
    static void registerFaceStretch();
    // "FaceMakeupV2" and its scene-engine form "LustrinFaceMakeupV2": the
    // makeup feature, its parser and its chain filter.
    static void registerFaceMakeupV2();
    // "Brush2D": a touch-painted brush canvas over the frame, its parser and
    // chain filter; the composer brush calls reach it.
    static void registerBrush2D();
    // "Matting": person, invisible-person, head and sky mask effects.
    static void registerMatting();
    // Script-made text textures: from the app's bitmaps and from the engine's text renderer.
    static void registerText2D();
    static void registerText2DV2();
    // "Instrument": the air drum; its sounds go to the app's instrument-audio callback.
    static void registerInstrument();
    // "Snow": flakes that settle on the frame's edges.
    static void registerSnow();
    static void registerElementDrawer();
    // "Mix" (grid and UV-atlas layouts of several inputs) and the multi-view
    // features that drive it.
    static void registerMultiview();
    // "FaceMeshLandmark": the dense face mesh drawn onto the face landmarks.
    static void registFaceMeshLandmark();
    // "ColorTransfer": the frame recoloured towards the package's reference colours.
    static void registColorTransferFeature();
};

}  // namespace VQE
