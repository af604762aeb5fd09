#pragma once
// The parsed effect package: what "config.json" (and "extra.json") of a
// package folder say.  Shared by reference count between the configuration
// cache, the current effect and the render manager.

#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/ParseDetectActionUtil.h"
#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/algorithm/AlgorithmPreProcessConfig.h"

struct vqe_exclusive_item_st {
    std::string sceneKey;
    std::vector<std::string> tagName;
    std::vector<std::string> composerKey;
    int32_t priority = 0;
    bool coexistForSamePriority = false;
};

// One feature of the package; `path` is relative to the package folder.
struct vqe_link_item_st {
    std::string type;
    std::string path;
    int32_t change_type = 0;
    int32_t zorder = 0;
    bool rtShare = false;
    std::vector<int32_t> faceIndex;
    std::vector<vqe_exclusive_item_st> exclusiveScene;
    bool defaultEnable = true;
    bool defaultLoad = true;
};

namespace VQE {
struct vqe_build_in_item_st {
    std::string type;
    bool needblend = false;
    bool enable = false;
    int32_t changeType = 0;
    int32_t zorder = -1;
};
}  // namespace VQE

// Paths are relative to the package folder.
struct vqe_bgm_st {
    std::string music_path;
    std::string version;
    int32_t actiontype = 0;
    std::string pitch_path;
    vqe_detect_action_st action;
    bool defaultEnable = false;
};

struct vqe_note_file_st {
    int32_t pitch = 0;
    std::string file;
};

struct vqe_audio_info_st {
    int32_t index = 0;
    std::string midi_path;
    std::string accompany_path;
    std::string rudo_res_dir;
    std::string rudo_desc_file;
    std::string note_dir;
    std::vector<vqe_note_file_st> note_files;
};

struct vqe_audio_cascade_st {
    bool enable = true;
    std::string config;  // absolute
};

struct vqe_audio_effect_st {
    int32_t audioEffectId = 0;
    bool formatShiftOn = false;
    bool smoothOn = false;
    int32_t processChMode = 0;
    int32_t transientDetectMode = 0;
    int32_t phaseResetMode = 0;
    int32_t phaseAdjustMethod = 0;
    int32_t windowMode = 0;
    int32_t pitchTunerMode = 0;
    int32_t blockSize = 0;
    float centtone = 0.f;
    float semitone = 0.f;
    float octave = 0.f;
    float speedRatio = 0.f;
    bool enable = true;
};

struct vqe_audio_recognize_st {
    int32_t channels = 0;
    int32_t sample_rate = 0;
    int32_t bit_sample = 0;
    int32_t audio_type = -1;
    std::string path;  // absolute folder ending in "/"
};

struct vqe_audio_rudo_aed {
    int32_t reserved[4] = {};
    float threshold = -1.f;
};

struct vqe_audio_oneset_st {
    int32_t reserved[4] = {};
    float threshold = -1.f;
};

struct vqe_audio_tone_st {
    float f0_min = -1.f;
    float f0_max = -1.f;
};

struct vqe_audio_volume_st {
    int32_t reserved[4] = {};
};
struct vqe_audio_spectrum_st {
    int32_t reserved[4] = {};
};
struct vqe_audio_beats_st {
    int32_t reserved[4] = {};
};

struct vqe_algorithm_config_st {
    std::string name;
    std::string path;  // absolute
    AlgorithmPreProcessConfig preProcess;
};

struct vqe_assigned_model_item_st {
    std::string name;
    VqeRequirement requirement;
    std::vector<std::string> modelNames;
    int32_t priority = 1;
    // Taken by the model resolution for one of its candidates.
    bool used = false;
};

struct vqe_tex_preprocess_st {
    int32_t priority = INT32_MIN;
    int32_t mode = 0;
    int32_t order = 2000;
    int32_t tex_idx = 1;
    int32_t tex_ref_idx = 0;
    bool enable = false;
};

struct vqe_dst_tex_resolution_st {
    int32_t priority = INT32_MIN;
    float scale_x = 1.f;
    float scale_y = 1.f;
    bool enable = false;
};

struct vqe_lustrin_scene_config_st {
    std::string path;
    bool asynLoad = false;
};

// The settings a switch writes into a record besides its request id and
// load-report code, as one copy.
struct vqe_effect_switch_st {
    uint32_t stickerId = 0;
    int32_t forceReload = 0;
    std::map<std::string, bool> stickerEngineSwitches;
};

struct vqe_effect_st {
    vqe_effect_st();
    virtual ~vqe_effect_st();

    std::vector<vqe_link_item_st> links;
    std::vector<std::unique_ptr<VQE::vqe_build_in_item_st>> buildIns;
    std::vector<vqe_audio_info_st> audios;
    std::string bgmPlayerType;
    std::vector<vqe_bgm_st> bgms;
    std::vector<vqe_audio_cascade_st> audioCascades;
    std::vector<vqe_audio_effect_st> audioEffects;
    std::vector<vqe_audio_recognize_st> audioRecognizes;
    std::vector<int32_t> audioElectros;
    std::vector<vqe_audio_rudo_aed> audioRudoAeds;
    std::vector<std::string> reservedListA;
    std::vector<std::string> reservedListB;
    bool reservedFlag = false;
    std::vector<vqe_audio_oneset_st> audioOnesets;
    std::vector<vqe_audio_volume_st> audioVolumes;
    std::vector<vqe_audio_tone_st> audioTones;
    std::vector<vqe_audio_spectrum_st> audioSpectrums;
    std::vector<vqe_audio_beats_st> audioBeats;
    std::vector<vqe_exclusive_item_st> exclusiveScene;
    std::string version;
    std::string name;
    // stickerId, forceReload and stickerEngineSwitches are rewritten when the app
    // switches to the same package again: other threads read them through
    // EffectConfigManager::getSwitchSettings.
    uint32_t stickerId = 0;
    int32_t facePickNum = 0;
    std::string rootPath;
    std::string reservedString;
    int32_t forceReload = 0;
    VqeRequirement requirement;
    // The switch's request id and load-report code are written by the
    // configuration manager on the app's thread and read and reported on the
    // frame thread.  The code is 1 (loading) or 0 (nothing to load) until
    // reported: -1 loaded, -2 abandoned or switched out, -3 failed, -4 the
    // empty effect loaded.  Whoever moves it below 0 sends the one report.
    // A switch rewrites both under the configuration manager's mutex, and the
    // frame side claims them together under it (claimLoadReport), so a report
    // always names the request it answers.
    std::atomic<int32_t> requestId{0};
    std::atomic<int32_t> loadState{0};
    std::map<std::string, bool> stickerEngineSwitches;
    bool waitAllLoaded = true;
    std::vector<vqe_algorithm_config_st> algorithmConfigs;
    int32_t algorithmConfigsPriority = 0;
    bool zaskConfig = false;
    std::vector<vqe_tex_preprocess_st> texPreprocess;
    vqe_dst_tex_resolution_st dstTexResolution;
    bool slamCoexist = false;
    std::vector<vqe_assigned_model_item_st> assignedModels;
    bool generalAudio = false;
    vqe_lustrin_scene_config_st lustrinScene;
};
