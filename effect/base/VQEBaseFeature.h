#pragma once
// The base of every effect feature.
//
// A feature is the unit a package's "Link" list names: a type name (the key of
// the feature, filter and parser factories), a folder relative to the package
// root, an order key in the chain, a render protocol (the chain node that
// draws it, owned), status bits, and the script host it inherits.  Most
// operations forward to the protocol and are silent no-ops without one;
// feature classes override what they need.
//
// Ownership: the effect container that holds a feature deletes it; built-in
// features belong to the effect manager's feature table.  Clones are owned by
// their effect too; the source keeps plain links and deletes the remaining
// clones in releaseClone.  Frame thread only.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "effect/base/VqeRequirement.h"
#include "effect/effect_framework/luasystem/LuaEventBase.h"
#include "render_core/core/Viewport.h"

struct cJSON;
struct vqe_exclusive_item_st;

namespace VRC {
class CBundle;
class RenderEngine;
class Texture;
}  // namespace VRC

namespace VQE {

class EffectContext;
class EffectInterface;
class VQEEffect;
class VQEProtocol;
struct vqe_build_in_item_st;

enum ENUM_FEATURE_STATUS : uint32_t {
    VQE_FEATURE_STATUS_INITED = 1,
    VQE_FEATURE_STATUS_LOADED = 2,
    VQE_FEATURE_STATUS_ENABLED = 4,
    VQE_FEATURE_STATUS_DESTROYED = 8,
};

enum BUILDIN_CHANGE_TYPE : int32_t {
    BUILDIN_CHANGE_TYPE_NONE = 0,
    BUILDIN_CHANGE_TYPE_LASTLOAD = 4,
};

// Answered by checkResExistOrLoaded of a feature marked for removal.
constexpr int32_t FEATURE_RES_STATE_DESTROYED = 0x100000;

class VQEBaseFeature : public LuaEventBase {
public:
    enum CloneKind { CLONE_NONE = -1, CLONE_HOOKED = 0, CLONE_OWN_PROTOCOL = 1 };

    VQEBaseFeature();
    ~VQEBaseFeature() override;
    VQEBaseFeature(const VQEBaseFeature&) = delete;
    VQEBaseFeature& operator=(const VQEBaseFeature&) = delete;

    const char* getClassName() const override { return "VQEBaseFeature"; }
    int getClassType() const override { return kClassTypeFeature; }

    // Script host set-up; also remembers the effect manager as effect interface.
    bool initWithlua(LuaEventBase* effect, const std::string& folder) override;
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;
    void scriptUpdate(VRC::CBundle* bundle, double t) override;
    void scriptRenderFinished() override;

    virtual VQEBaseFeature* clone(const std::string& relativePath, bool keepProtocol);
    virtual void releaseClone();
    virtual void removeCloneFeature(VQEBaseFeature* feature);
    virtual void setFeatureName(const std::string&) {}
    virtual bool hasMergedFeature(VQEBaseFeature*) { return false; }
    virtual void replaceFeature(VQEBaseFeature*) {}
    virtual bool mergeFeature(VQEBaseFeature*) { return false; }
    virtual void addFeatureToRemove(VQEBaseFeature*) {}
    virtual void mergeFeaturesEnd() {}
    virtual void removeFeaturesIfNeed() {}
    virtual int initWithConfig(const cJSON*) { return 0; }
    // Builds the protocol from folder + "content.json"; 0 or -1.
    virtual int initWithFile(const std::string& folder);
    virtual VQEProtocol* getRenderProtocol() { return m_protocol.get(); }
    virtual void draw(VRC::CBundle& bundle);
    virtual int32_t checkResExistOrLoaded();
    virtual void active(bool value);
    virtual void onNotifyBuildChainEnd();
    virtual void setFeatureEnable(int) {}
    virtual int getFeatureEnable() { return 0; }
    virtual int setIntensity(const float&) { return -3; }
    virtual int setIntensity(const std::string& key, float value);
    virtual int getIntensity(const std::string&, float&) { return -3; }
    virtual void setExclusive(const std::string& key, bool value);
    virtual bool getExclusive(const std::string& key);
    virtual void clearExclusive();
    virtual bool getSceneKeyExclusive(const std::string& sceneKey);
    virtual void setSceneKeyExclusive(const std::string& sceneKey, bool value);
    virtual bool getExclusivePriority(const std::string& sceneKey, int& priority);
    virtual void saveOldConfig() {}
    virtual void applyBuildInConfig(const vqe_build_in_item_st* item);
    virtual void resumeConfig();
    virtual void clearBuildIn();
    virtual void setInputTexture(VRC::Texture* texture, int index);
    virtual VRC::Texture* getOutputTexture();
    virtual VqeRequirement getRequirement();
    virtual VRC::CBundle* getRequireParam();
    virtual void attachContext(EffectContext* context);
    virtual void setViewPort(const VRC::Viewport& viewport);
    virtual VRC::Viewport getViewPort();
    virtual void setRootDir(const std::string& folder);
    virtual void showInputKeyboard(int a, int b, const std::string& text);
    virtual void hideInputKeyboard(int a, int b, const std::string& text);
    // The texts the feature shows that the app may edit (empty ones are skipped).
    virtual std::vector<std::string> getTextContent() { return {}; }
    virtual int getTextMaxCount() { return 0; }
    virtual void setLanguage(const std::string&) {}
    virtual void setStartTime(double t);
    virtual void setActiveTimeLength(double t);
    virtual void setExtraInfo(const std::string&) {}
    virtual std::string getDebugInfoString() { return std::string(); }
    virtual void tick(double t);
    virtual void stepToTimeStamp(double t);
    virtual void scriptEarlyUpdate(double t) { onEarlyUpdate(t); }
    virtual void scriptOnStart() { onStart(); }
    virtual void onPause(int kind);
    virtual void onResume(int kind);
    virtual void resetProtocol();
    virtual void loadResource() {}
    virtual const std::string& getActiveTagMark() const { return m_activeTagMark; }
    virtual void setActiveTagMark(const std::string& mark) { m_activeTagMark = mark; }

    const std::string& getType() const { return m_type; }
    const std::string& getRootDir() const { return m_rootDir; }
    // Takes ownership; the previous protocol is deleted.
    void attachProtocol(VQEProtocol* protocol);
    void addTarget(VQEBaseFeature* target);
    void addTarget(VQEBaseFeature* target, int index);
    void removeTarget(VQEBaseFeature* target);
    void removeAllTargets();
    void setFaceIndex(const std::vector<int32_t>& faces);
    const std::vector<int32_t>& getFaceIndex() const { return m_faceIndex; }
    int32_t getOrderKey() const { return m_orderKey; }
    void setOrderKey(int32_t key) { m_orderKey = key; }
    int32_t getMinorOrderKey() const { return m_minorOrderKey; }
    void setMinorOrderKey(int32_t key) { m_minorOrderKey = key; }
    void setShareMode(bool share) { m_shareMode = share; }
    bool getShareMode() const { return m_shareMode; }
    int32_t getChangeType() const { return m_changeType; }
    // Values outside 0..4 are logged and stored as 4.
    void setChangeType(int32_t type);
    // Sets or clears one status bit; false when nothing changed.
    bool setFeatureStatus(ENUM_FEATURE_STATUS bit, bool on);
    uint32_t getFeatureStatus() const { return m_status; }
    const vqe_build_in_item_st* getBuildInConfig() const { return m_buildInConfig.get(); }
    double getTimeStamp();
    int32_t getDisplayWidth();
    int32_t getDisplayHeight();
    void removeFromEffect();
    void forceInitProtocol();
    std::vector<vqe_exclusive_item_st> getExclusiveItems();
    bool findExclusiveSceneItem(const std::string& sceneKey, vqe_exclusive_item_st& out);
    EffectInterface* getAttatchedEffectManager() const { return m_effectManager; }
    void setEffectManager(EffectInterface* manager) { m_effectManager = manager; }

    // Links set by the effect container and the factory.
    const std::string& getRelativePath() const { return m_relativePath; }
    void setRelativePath(const std::string& path) { m_relativePath = path; }
    std::string getAbsolutePath() const { return m_rootDir + m_relativePath; }
    VQEEffect* getEffect() const { return m_ownerEffect; }
    void setEffect(VQEEffect* effect) { m_ownerEffect = effect; }
    EffectInterface* getEffectInterface() const { return m_effectInterface; }
    void setEffectInterface(EffectInterface* effect) { m_effectInterface = effect; }
    EffectContext* getContext() const { return m_context; }
    int getCloneKind() const { return m_cloneKind; }
    VQEBaseFeature* getCloneSource() const { return m_cloneSource; }
    const std::vector<VQEBaseFeature*>& getClones() const { return m_clones; }

protected:
    void raiseFeatureEvent();

    std::string m_rootDir;
    std::unique_ptr<vqe_build_in_item_st> m_buildInConfig;
    int32_t m_orderKey = 10;
    int32_t m_minorOrderKey = 0;
    std::string m_type = "BaseFeature";
    std::unique_ptr<VQEProtocol> m_protocol;
    VRC::RenderEngine* m_renderEngine = nullptr;
    EffectContext* m_context = nullptr;
    std::vector<int32_t> m_faceIndex;
    uint32_t m_status = 0;
    std::string m_relativePath;
    std::vector<VQEBaseFeature*> m_clones;
    VQEBaseFeature* m_cloneSource = nullptr;
    VQEEffect* m_ownerEffect = nullptr;
    int32_t m_changeType = BUILDIN_CHANGE_TYPE_LASTLOAD;
    bool m_flag = false;
    bool m_shareMode = false;
    int32_t m_cloneKind = CLONE_NONE;
    EffectInterface* m_effectManager = nullptr;
    std::string m_activeTagMark;
    EffectInterface* m_effectInterface = nullptr;
};

}  // namespace VQE
