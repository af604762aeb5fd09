#pragma once
// Input size an algorithm is pre-processed to, and whether it has been applied.

#include <cstdint>

struct AlgorithmPreProcessConfig {
    AlgorithmPreProcessConfig() = default;
    AlgorithmPreProcessConfig(uint32_t w, uint32_t h) : width(static_cast<int32_t>(w)), height(static_cast<int32_t>(h)) {}

    int32_t width = 128;
    int32_t height = 224;
    bool applied = true;

    // No size: (0, 0, applied).
    static const AlgorithmPreProcessConfig ZERO;
    // The named input sizes (width x height) the effect manager chooses from.
    static const AlgorithmPreProcessConfig BASE;
    static const AlgorithmPreProcessConfig FACE_240;
    static const AlgorithmPreProcessConfig SLAM;
    static const AlgorithmPreProcessConfig CAT_FACE;
    static const AlgorithmPreProcessConfig HAND;
    static const AlgorithmPreProcessConfig HUMAN_3D_FACE;
    static const AlgorithmPreProcessConfig TARSEL;
    static const AlgorithmPreProcessConfig ZV_SKELECTON;
    static const AlgorithmPreProcessConfig OBJECT;
    static const AlgorithmPreProcessConfig AVATAR_DRIVE;
    static const AlgorithmPreProcessConfig CAR_SEGMENTATION;
    static const AlgorithmPreProcessConfig LICENSE_PLATE_DETECT;
    static const AlgorithmPreProcessConfig ARSCAN;
    static const AlgorithmPreProcessConfig PRODUCT_AR;
    static const AlgorithmPreProcessConfig HDRNET;
    static const AlgorithmPreProcessConfig SKY_SEG_NEVRA;
    static const AlgorithmPreProcessConfig MEMOJI_MATCH;
    static const AlgorithmPreProcessConfig MUG;
    static const AlgorithmPreProcessConfig TRACKING_AR;
    static const AlgorithmPreProcessConfig BLING;
    static const AlgorithmPreProcessConfig GENDER_GAN;
    static const AlgorithmPreProcessConfig FEMALE_GAN;
    static const AlgorithmPreProcessConfig TEETH;
    static const AlgorithmPreProcessConfig OLDGAN;
    static const AlgorithmPreProcessConfig SKIN_UNIFIED;
    static const AlgorithmPreProcessConfig NAIL;
    static const AlgorithmPreProcessConfig EARSEG;
    static const AlgorithmPreProcessConfig SCENE_NORMAL;
    static const AlgorithmPreProcessConfig STRUCTXT;
    static const AlgorithmPreProcessConfig GROUND_SEG;
    static const AlgorithmPreProcessConfig OBJECT_TRACKING;
    static const AlgorithmPreProcessConfig LAUGH_GAN;
    static const AlgorithmPreProcessConfig MANGA;
    static const AlgorithmPreProcessConfig AVATAR_3D;
    static const AlgorithmPreProcessConfig BUILDINGSEG;
    static const AlgorithmPreProcessConfig FOOT;
    static const AlgorithmPreProcessConfig BLOCKGAN;
    static const AlgorithmPreProcessConfig BEAUTYGAN;
    static const AlgorithmPreProcessConfig BLING_HIGHLIGHT;
    static const AlgorithmPreProcessConfig SALIENCY_SEG;
    static const AlgorithmPreProcessConfig SWAPPER_ME;
    static const AlgorithmPreProcessConfig CLOTH_MESH;
    static const AlgorithmPreProcessConfig INTERACTIVE_MATTING;
    static const AlgorithmPreProcessConfig OILPAINT;

    friend bool operator==(const AlgorithmPreProcessConfig& a, const AlgorithmPreProcessConfig& b) {
        return a.width == b.width && a.height == b.height && a.applied == b.applied;
    }
};

inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::ZERO{0, 0};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BASE{128, 224};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::FACE_240{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SLAM{480, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::CAT_FACE{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::HAND{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::HUMAN_3D_FACE{180, 320};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::TARSEL{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::ZV_SKELECTON{128, 224};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::OBJECT{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::AVATAR_DRIVE{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::CAR_SEGMENTATION{480, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::LICENSE_PLATE_DETECT{480, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::ARSCAN{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::PRODUCT_AR{540, 960};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::HDRNET{128, 128};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SKY_SEG_NEVRA{240, 427};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::MEMOJI_MATCH{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::MUG{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::TRACKING_AR{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BLING{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::GENDER_GAN{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::FEMALE_GAN{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::TEETH{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::OLDGAN{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SKIN_UNIFIED{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::NAIL{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::EARSEG{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SCENE_NORMAL{128, 224};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::STRUCTXT{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::GROUND_SEG{128, 224};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::OBJECT_TRACKING{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::LAUGH_GAN{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::MANGA{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::AVATAR_3D{360, 720};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BUILDINGSEG{153, 268};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::FOOT{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BLOCKGAN{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BEAUTYGAN{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::BLING_HIGHLIGHT{360, 640};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SALIENCY_SEG{360, 360};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::SWAPPER_ME{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::CLOTH_MESH{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::INTERACTIVE_MATTING{720, 1280};
inline const AlgorithmPreProcessConfig AlgorithmPreProcessConfig::OILPAINT{720, 1080};
