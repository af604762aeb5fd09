#pragma once
// The makeup feature's chain filter.
//
// It turns the package configuration into one part filter per part (in
// ascending zPosition), keeps one face model per "faceID" entry and one of
// the standard face, and on every frame updates the models from the
// detected faces and lets the parts draw through a two-texture ping-pong
// over the chain's input and output textures.
//
// Intensities, opacities and exclusions may be set from the app's thread:
// they are queued under m_pendingMutex and handed to the parts at the start
// of the next draw (frame thread).  Everything else runs on the frame thread
// with the GL context current.
//
// Part addresses: below package version 2 a part is named by its type;
// from version 2 on by its type followed by its zPosition ("lips_v2" and 3
// give lips_v23).  isInit, setUniform and getUniform always use the second
// form.  The first matching part answers.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "effect/Features/FaceMakeupV2/filter/FaceMakeupV2FilterInterface.h"
#include "effect/Features/FaceMakeupV2/param/FaceExtraInfo.h"
#include "effect/Features/FaceMakeupV2/param/MakeupPartType.h"
#include "effect/Features/FaceMakeupV2/parser/FaceMakeupV2Params.h"
#include "effect/effect_framework/protocol/VQEFilter.h"

struct algorithm_face_mask_entry_st;
struct algorithm_result_face_st;
struct algorithm_result_mouth_mask_info_st;
struct vqe_face_expression_st;
struct AIFaceInfoExtra;

namespace VQE {

class BackgroundV2Filter;
class BufferedTextureV2;
class FaceBaseV2Param;
class Image2DManager;
class MakeupAlgorithm;
class MakeupBaseV2Filter;

class FaceMakeupV2Filter : public VQEFilter, public FaceMakeupV2FilterInterface {
public:
    static constexpr const char* TYPE_NAME = "FaceMakeupV2";
    static constexpr int32_t RES_READY = 0x100;
    // Versions from this one on give a pupil or mouth part its image sequence.
    static constexpr double kSequenceVersion = 1.2000000476837158;

    FaceMakeupV2Filter();
    ~FaceMakeupV2Filter() override;

    const char* getClassName() const override { return "FaceMakeupV2Filter"; }

    // ---- chain filter
    void setParam(vqe_protocol_param_st* param) override;
    void buildParam() override;
    bool draw(VRC::CBundle& frame) override;
    VRC::Texture* getOutputTexture() override;
    VqeRequirement getRequirement() override;
    int32_t checkResExistOrLoaded() override { return RES_READY; }
    Image2DManager* getImage2DManager() const override;
    void setExclusive(const std::string& key, bool value) override;
    bool getExclusive(const std::string& key) override;
    // Takes effect at the next draw.
    void clearExclusive() override;
    void setRTTextureFlagMakeupV2(bool flag) override;

    // Face models of the profile and the copy filter; false when the profile
    // is unknown or the standard face cannot be read (retried next frame).
    bool initialize();
    void initFaceParam(int sdkType, int count);

    // ---- makeup interface
    void setIntensity(const std::string& key, float value) override;
    int getIntensity(const std::string& key, float& out) override;
    void setActiveIntensity(const std::string& key, float value, bool ignore) override;
    void setIntensityOpacity(const std::string& key, const std::vector<float>& perFace) override;
    int getActiveIntensity(const std::string& key, float& out) override;
    bool setHideWhenPlayEnd(const char* part, bool hide) override;
    bool playClip(const char* part, float loops) override;
    bool playClipFromTo(const char* part, int from, int to, float loops, bool reverse) override;
    bool play(const char* part) override;
    bool pause(const char* part) override;
    bool seek(const char* part, unsigned frame, int resourceType) override;
    bool show(const char* part) override;
    bool hide(const char* part) override;
    bool isInit(const char* part) override;
    bool setUniform(const char* part, const char* uniform, float value) override;
    float getUniform(const char* part, const char* uniform) override;
    bool setOptimize(bool optimize) override;
    LustrinEngine::Scene* getLTGScene() override { return nullptr; }
    void setIntensity(float value) { m_intensity = value; }

    // The image file names of a sequence: folder + path + name + "000.png" ...
    void getResourcesFilesName(const MakeupV2::vqe_resource_detail_st& resource, std::vector<std::string>& out) const;

    // ---- for tests and the feature
    const MakeupV2::face_makeup_config* getConfig() const;
    const std::vector<std::unique_ptr<MakeupBaseV2Filter>>& getParts() const { return m_parts; }
    const std::vector<std::unique_ptr<FaceBaseV2Param>>& getFaceParams() const { return m_faceParams; }
    FaceBaseV2Param* getStandardFace() const { return m_standardFace.get(); }
    bool isInitialised() const { return m_initialized; }
    // Detected face index of each face model used in the last draw.
    const std::vector<int>& getLastFaces() const { return m_lastFaces; }

protected:
    // Number of faces whose models were updated this frame.
    int updateFaceParam(const MakeupV2::face_makeup_config& config, const algorithm_result_face_st& faces,
                        const algorithm_result_mouth_mask_info_st& masks);
    bool checkSDKResultAvailable(int sdkType, const AIFaceInfoExtra* extra) const;

private:
    void addSequenceProcessor(MakeupBaseV2Filter& part, MakeupV2::makeup_base_param& record,
                              MakeupV2::ResourcesType type);
    MakeupBaseV2Filter* findPart(const char* address, bool alwaysWithZ) const;
    // Applies what other threads queued (steps of the frame taken under the lock).
    void applyPending();
    void applyGenderOpacities(const vqe_face_expression_st* attributes, int faceCount);
    // The copy of the frame made once per frame for parts that ask for it.
    VRC::SharePtr<VRC::Texture> frameCopy(VRC::SharePtr<VRC::Texture>& slot, bool fromPool);
    double packageVersion() const;

    bool m_optimize = true;
    std::vector<std::unique_ptr<FaceBaseV2Param>> m_faceParams;
    std::unique_ptr<FaceBaseV2Param> m_standardFace;
    std::vector<std::unique_ptr<MakeupBaseV2Filter>> m_parts;
    std::vector<MakeupV2::makeup_base_param*> m_partRecords;  // the record of each part, owned by the config
    std::unique_ptr<BackgroundV2Filter> m_background;
    VRC::SharePtr<VRC::Texture> m_tempTexture;
    VRC::SharePtr<VRC::Texture> m_firstTexture;
    bool m_partEnabled[MAKEUP_PART_COUNT] = {};
    std::vector<MakeupV2::face_extra_info> m_faceExtraInfo;
    float m_intensity = 0.f;
    std::map<std::string, float> m_pendingIntensities;
    std::map<std::string, float> m_pendingActiveIntensities;
    std::map<std::string, std::vector<float>> m_pendingOpacities;
    std::map<std::string, bool> m_pendingExclusives;
    bool m_pendingClearExclusive = false;
    // The last value set per key, whether still queued or already handed on.
    std::map<std::string, float> m_lastIntensities;
    std::map<std::string, float> m_lastActiveIntensities;
    std::unique_ptr<MakeupAlgorithm> m_algorithm;
    bool m_outputWritten = false;
    VRC::SharePtr<VRC::Texture> m_resultTexture;
    std::mutex m_pendingMutex;
    std::unique_ptr<Image2DManager> m_image2DManager;
    std::vector<std::pair<std::string, std::string>> m_sequenceTags;
    std::unique_ptr<algorithm_face_mask_entry_st> m_emptyMask;
    std::vector<int> m_lastFaces;
};

}  // namespace VQE
