#pragma once
// The base through which the effect manager, features, filters and scene entries
// run their package script ("event.lua").
//
// Loading runs the script in the effect handle's one Lua state (held by the
// LuaScriptsMgr of the effect manager, itself a LuaEventBase), keeps a private
// deep copy of the script's global table EventHandles and wraps this object as
// the script's `self`.  Attached to a bus, the object turns each event into a
// protected call of the matching EventHandles function with the event's fields.
// Script errors are logged by the protected call and never stop the frame; a
// script that runs past its instruction or memory budget (LuaBudget.h) is
// disabled.  Each call reaches only the script's own package folder.
// Everything runs on the effect handle's frame thread.
//
// The effect manager must outlive every script object of its handle: the
// objects hold references into its state and release them when destroyed.

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "effect/effect_framework/event/EventTrigger.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"
#include "effect/effect_framework/luasystem/LuaPlus.h"
#include "foundation/Lua/LuaSandbox.h"
#include "effect/effect_framework/luasystem/LuaScriptsMgr.h"
#include "effect/effect_framework/luasystem/ScriptListenerTarget.h"
#include "render_core/core/Referenced.h"
#include "render_core/core/SharePtr.h"

namespace VRC {
class CBundle;
}

struct vqe_manipulate_data_st;
struct vqe_manipulate_duet_data_st;
struct algorithm_result_face_st;
struct algorithm_result_hand_st;
struct algorithm_result_skeleton_st;
struct algorithm_result_face_attrs_st;
struct algorithm_result_face_beauty_five_part_st;
struct algorithm_result_avatar_drive_st;
struct algorithm_result_jointV2_st;
struct algorithm_result_bling_st;
struct algorithm_result_gaze_estimation_st;
struct algorithm_result_avatar3d_st;
struct algorithm_result_buildingSegParam_st;
struct algorithm_result_clothesSegParam_st;
struct algorithm_result_swapper_me_st_event;
struct algorithm_result_async_blockgan_event_st;
struct algorithm_result_object_tracking_st;
struct algorithm_result_cloth_mesh_st;
struct algorithm_result_scene_recognition_st;
struct algorithm_result_object_detect_st;
struct algorithm_result_tracking_ar_st;
struct algorithm_result_mug_st;
struct algorithm_result_teeth_st;
struct algorithm_result_nail_keypoint_st;

namespace VQE {

class LuaEventBase : public BaseLuaObject, public VQS::EventTrigger {
public:
    // Class types answered by getClassType.
    static constexpr int kClassTypeBase = 1;
    static constexpr int kClassTypeFeature = 3;
    static constexpr int kClassTypeFilter = 5;

    LuaEventBase();
    ~LuaEventBase() override;

    const char* getClassName() const override { return "LuaEventBase"; }
    virtual int getClassType() const { return kClassTypeBase; }

    // Loads `folder` + "event.lua" (folder ends with "/") into the state of
    // `effect`, the effect manager whose script manager holds the handle's state.
    // Always false (callers ignore it); success shows in hasScript().
    virtual bool initWithlua(LuaEventBase* effect, const std::string& folder);
    bool hasScript() const { return !m_luaSelf.IsNil() && !m_luaHandles.IsNil(); }

    // The field `name` of this object's handler table: false when no script is
    // loaded, the name is null or the field is nil.
    bool getLuaObject(const char* name, LuaPlus::LuaObject& out) const;
    // The execute-by rule of the handler table.
    bool checkExecuteBy() const;

    // Per-frame script callbacks (no execute-by rule).
    void onStart();
    void onDestroy();
    virtual void onEarlyUpdate(double t);
    virtual void scriptUpdate(VRC::CBundle* bundle, double t);
    virtual void scriptRenderFinished();

    // Direct calls with the execute-by rule.
    bool handleUpdate(VRC::CBundle* bundle) override;
    virtual void setInputText(const char* text, int a, int b, const char* extra);
    virtual void setKeyboardHide(bool hide);

    // Notification handlers (see the handler table of the package script).
    bool handleFaceActionEvent(const VQS::NtfEvent<VQS::FaceActionEvent>* e) override;
    bool handleHandGestureEvent(const VQS::NtfEvent<VQS::HandGestureEvent>* e) override;
    bool handleHandDistanceEvent(const VQS::NtfEvent<VQS::HandDistanceEvent>* e) override;
    bool handleHandSeqActionEvent(const VQS::NtfEvent<VQS::HandSeqActionEvent>* e) override;
    bool handleAnimationEvent(const VQS::NtfEvent<VQS::AnimationEvent>* e) override;
    bool handleTouchEvent(const VQS::NtfEvent<VQS::TouchEvent>* e) override;
    bool handleTimerEvent(const VQS::NtfEvent<VQS::TimerEvent>* e) override;
    bool handleFeatureEvent(const VQS::NtfEvent<VQS::FeatureEvent>* e) override;
    bool handleEffectEvent(const VQS::NtfEvent<VQS::EffectEvent>* e) override;
    bool handleFaceAttributeEvent(const VQS::NtfEvent<VQS::FaceFeatureEvent>* e) override;
    bool handleFaceAgeEvent(const VQS::NtfEvent<VQS::FaceAgeEvent>* e) override;
    virtual bool handleAudioEvent(const VQS::NtfEvent<VQS::AudioEvent>* e);
    virtual bool handleClientMsgEvent(const VQS::NtfEvent<VQS::MsgEvent>* e);
    virtual bool handleNetworkResponseEvent(const VQS::NtfEvent<VQS::NetworkResponseEvent>* e);
    bool handleActionDetectStaticEvent(const VQS::NtfEvent<VQS::ActionDetectStaticEvent>* e) override;
    bool handleActionDetectSequenceEvent(const VQS::NtfEvent<VQS::ActionDetectSequenceEvent>* e) override;
    virtual bool handleRecodeVedioEvent(const VQS::NtfEvent<VQS::RecodeVedioEvent>* e);
    virtual bool handleCaptureEvent(const VQS::NtfEvent<VQS::CaptureEvent>* e);
    virtual bool handleMergeEndEvent(const VQS::NtfEvent<VQS::MergeEndEvent>* e);
    bool handleFacePetActionDetectEvent(const VQS::NtfEvent<VQS::FacePetActionDetectEvent>* e) override;
    bool handleComposerUpdateNodeEvent(const VQS::NtfEvent<VQS::ComposerNodeEvent>* e) override;
    bool handleLicensePlateDetectEvent(const VQS::NtfEvent<VQS::LicensePlateDetectEvent>* e) override;
    bool handleSnapshotDetectEvent(const VQS::NtfEvent<VQS::SnapshotDetectEvent>* e) override;
    bool handleCarDetectEvent(const VQS::NtfEvent<VQS::CarDetectEvent>* e) override;
    bool handleTransitionUpdateEvent(const VQS::NtfEvent<VQS::TransitionUpdateEvent>* e) override;
    bool handleDisplayMetricEvent(const VQS::NtfEvent<VQS::DisplayMetricEvent>* e) override;
    virtual bool handle3DDrawEvent(const VQS::NtfEvent<VQS::Sticker3DDrawEvent>* e);
    virtual bool handleMemojiEvent(const VQS::NtfEvent<VQS::MemojiEvent>* e);
    virtual bool handleMemojiResultEvent(const VQS::NtfEvent<VQS::MemojiResultEvent>* e);
    virtual bool handleRCValueChangedEvent(const VQS::NtfEvent<VQS::RCValueChangedEvent>* e);
    virtual bool handleMusicMetadataEvent(const VQS::NtfEvent<VQS::MusicMetadataEvent>* e);

    // Gestures: the kind, then x, y, dx, dy.
    virtual bool handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* e);
    virtual bool handleManipulateEventDuet(const VQS::NtfEvent<vqe_manipulate_duet_data_st>* e);
    // Detection results: the script receives a view of the result that it owns
    // (it may keep it; Lua frees it when it is collected).
    virtual bool handleFaceBeautyScoreEvent(const VQS::NtfEvent<algorithm_result_face_attrs_st>* e);
    virtual bool handleFaceInfoEvent(const VQS::NtfEvent<algorithm_result_face_st>* e);
    virtual bool handleHandInfoEvent(const VQS::NtfEvent<algorithm_result_hand_st>* e);
    // The mode, a view of each face's scores, the reset flag.
    virtual bool handleFaceFivePartEvent(const VQS::NtfEvent<algorithm_result_face_beauty_five_part_st>* e);
    virtual bool handleSkeletonInfoEvent(const VQS::NtfEvent<algorithm_result_skeleton_st>* e);
    virtual bool handleAvatarDriveInfoEvent(const VQS::NtfEvent<algorithm_result_avatar_drive_st>* e);
    virtual bool handleGenderEvent(const VQS::NtfEvent<VQS::ExpressionEvent>* e);
    virtual bool handleJointInfoEvent(const VQS::NtfEvent<algorithm_result_jointV2_st>* e);
    virtual bool handleBlingDetectEvent(const VQS::NtfEvent<algorithm_result_bling_st>* e);
    virtual bool handleGazeEstimationInfoEvent(const VQS::NtfEvent<algorithm_result_gaze_estimation_st>* e);
    virtual bool handleAvatar3DEvent(const VQS::NtfEvent<algorithm_result_avatar3d_st>* e);
    virtual bool handleBuildingSegInfoEvent(const VQS::NtfEvent<algorithm_result_buildingSegParam_st>* e);
    virtual bool handleClothesSegInfoEvent(const VQS::NtfEvent<algorithm_result_clothesSegParam_st>* e);
    // Scene recognition has two handlers; the bus keeps one per object and kind,
    // so bus notifications reach handleSceneRecognitionEvent only.
    virtual bool handleSceneInfoEvent(const VQS::NtfEvent<algorithm_result_scene_recognition_st>* e);
    virtual bool handleSceneRecognitionEvent(const VQS::NtfEvent<algorithm_result_scene_recognition_st>* e);
    virtual bool handleObjectEvent(const VQS::NtfEvent<algorithm_result_object_detect_st>* e);
    // Calls the script function "handleObjectTrackEvent".
    virtual bool handleTrackingArEvent(const VQS::NtfEvent<algorithm_result_tracking_ar_st>* e);
    virtual bool handleMugEvent(const VQS::NtfEvent<algorithm_result_mug_st>* e);
    virtual bool handleTeethEvent(const VQS::NtfEvent<algorithm_result_teeth_st>* e);
    virtual bool handleNailInfoEvent(const VQS::NtfEvent<algorithm_result_nail_keypoint_st>* e);
    // Kinds without a script function: received and answered true.
    virtual bool handleSwapperMeInfoEvent(const VQS::NtfEvent<algorithm_result_swapper_me_st_event>* e);
    virtual bool handleBlockGanAsyncEvent(const VQS::NtfEvent<algorithm_result_async_blockgan_event_st>* e);
    virtual bool handleObjectTrackingEvent(const VQS::NtfEvent<algorithm_result_object_tracking_st>* e);
    virtual bool handleClothMeshEvent(const VQS::NtfEvent<algorithm_result_cloth_mesh_st>* e);

    // Attaches the bus: the trigger hooks, then this class's own subscriptions.
    void InitEventSystem(VQS::VqeEventSystem* eventSystem) override;

    // Releases native objects that handler closures keep (see Effect_event_GC).
    virtual bool luaGC();

    // Script timers, served by the bus's timer service; expiries come back to
    // handleTimerEvent.  Both post a request and answer the post's result.
    bool addTimer(unsigned int timerId, VQS::VQE_TIMER_EVENT_TYPE type, unsigned int milliSeconds);
    bool removeTimer(unsigned int timerId, VQS::VQE_TIMER_EVENT_TYPE type, unsigned int milliSeconds);
    size_t timerCount() const { return m_timers.size(); }

    // A listener on an object that fires events: the target is kept alive while
    // the listener is registered.
    class HandleCallInfo : public VRC::Referenced {
    public:
        HandleCallInfo(LuaEventBase* owner, ScriptListenerTarget* target, int eventType, std::string handleName);
        ~HandleCallInfo() override;
        LuaEventBase* m_owner;
        ScriptListenerTarget* m_target;
        int32_t m_eventType;
        std::string m_handleName;
    };

    // Calls the script function `name` when `target` fires `eventId`; false for a
    // null target or a listener already registered with the same three values.
    bool registerHandle(ScriptListenerTarget* target, const std::string& name, int eventId);
    bool unregisterHandle(ScriptListenerTarget* target, const std::string& name, int eventId);
    void unregisterAllHandles();
    size_t handleCount() const { return m_handleCalls.size(); }
    // The callback registered on targets; user data is the HandleCallInfo.
    static void callHandle(void* record, void* eventData, int eventId);

    // False once the script mentions "getOutputTexture" or "HookFilter".
    bool getRTReuseSuitable() const { return m_rtReuseSuitable; }
    // The last face action per face slot (0..9).
    int32_t lastFaceAction(int slot) const { return slot >= 0 && slot < kFaceSlots ? m_faceActions[slot] : 0; }

    LuaScriptsMgr& scriptsMgr() { return m_scriptsMgr; }
    LuaEventBase* effect() const { return m_effect; }

protected:
    enum class ScriptCall { Absent, Excluded, Called };

    // The common handler steps: look the function up, apply the execute-by rule
    // (when asked), call it with self and the arguments.  `truth` gets the Lua
    // truth of the result.
    template <typename... Args>
    ScriptCall callScript(const char* name, bool executeBy, bool* truth, const Args&... args) {
        LuaPlus::LuaObject fn;
        if (!getLuaObject(name, fn)) return ScriptCall::Absent;
        if (executeBy && !checkExecuteBy()) return ScriptCall::Excluded;
        bool r;
        {
            LuaSandbox::ScopedPackageFolder own(scriptState(), m_scriptFolder);
            r = LuaPlus::LuaFunction(fn)(m_luaSelf, args...);
        }
        disableIfOverBudget();
        if (truth) *truth = r;
        return ScriptCall::Called;
    }
    // A handler's result: true unless the execute-by rule excluded this object.
    template <typename... Args>
    bool dispatch(const char* name, const Args&... args) {
        return callScript(name, true, nullptr, args...) != ScriptCall::Excluded;
    }
    lua_State* scriptState() const;
    // After a script call: a script that ran past its budgets is logged and
    // never called again (its handler table and self are dropped).
    void disableIfOverBudget();

    LuaPlus::LuaObject m_luaSelf;
    LuaPlus::LuaObject m_luaHandles;
    LuaEventBase* m_effect = nullptr;
    LuaScriptsMgr m_scriptsMgr;
    std::unordered_map<unsigned int, VQS::TimerReqEvent> m_timers;
    static constexpr int kFaceSlots = 10;
    int32_t m_faceActions[kFaceSlots] = {0};
    std::vector<VRC::SharePtr<HandleCallInfo>> m_handleCalls;
    bool m_rtReuseSuitable = true;
    // The package folder of the loaded script: the only folder its calls may reach.
    std::string m_scriptFolder;

private:
    template <class Op>
    void forEachOwnSubscription(Op op);
    // A result handler's steps: the views are made (by `make`, which answers
    // the arguments as a tuple) only when the script has the function and the
    // execute-by rule lets this object run it.
    template <class Make>
    bool dispatchResult(const char* name, Make make);
};

}  // namespace VQE
