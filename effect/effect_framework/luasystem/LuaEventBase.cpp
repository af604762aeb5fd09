#include "effect/effect_framework/luasystem/LuaEventBase.h"

#include <lua.hpp>

#include <cstring>
#include <memory>
#include <tuple>

#include "effect/api/vqe_effect_touch.h"
#include "effect/effect_framework/algorithm/AlgorithmResultAvatarDrive.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultEventKinds.h"
#include "effect/effect_framework/algorithm/AlgorithmResultExpression.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFace.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceAttrs.h"
#include "effect/effect_framework/algorithm/AlgorithmResultFaceFivePart.h"
#include "effect/effect_framework/algorithm/AlgorithmResultHand.h"
#include "effect/effect_framework/algorithm/AlgorithmResultJoint.h"
#include "effect/effect_framework/algorithm/AlgorithmResultSkeleton.h"
#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"
#include "effect/effect_framework/luasystem/views/LuaDetectViews.h"
#include "effect/effect_framework/luasystem/views/LuaFaceViews.h"
#include "effect/effect_framework/luasystem/views/LuaSceneViews.h"

#include "foundation/Lua/LuaBudget.h"
#include "foundation/Lua/LuaSandbox.h"
#include "foundation/Lua/LuaScriptPath.h"
#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/CBundle.h"
#include "render_core/util/file/FileUtil.h"

namespace VQE {

namespace {

// Globals shared by all scripts of a state, defined again before every load.
const char* const kPreludeChunk =
    "function clone(object)\n"
    "  local lookup = {}\n"
    "  local function copy(o)\n"
    "    if type(o) ~= 'table' then return o end\n"
    "    if lookup[o] then return lookup[o] end\n"
    "    local new = {}\n"
    "    lookup[o] = new\n"
    "    for k, v in pairs(o) do new[copy(k)] = copy(v) end\n"
    "    local mt = getmetatable(o)\n"
    "    if type(mt) == 'table' then setmetatable(new, mt) end\n"
    "    return new\n"
    "  end\n"
    "  return copy(object)\n"
    "end\n"
    "MathBit = {}\n"
    "function MathBit.__andBit(l, r) if l == 1 and r == 1 then return 1 end return 0 end\n"
    "function MathBit.__orBit(l, r) if l == 1 or r == 1 then return 1 end return 0 end\n"
    "function MathBit.__xorBit(l, r) if l + r == 1 then return 1 end return 0 end\n"
    "function MathBit.__base(left, right, op)\n"
    "  if left < right then left, right = right, left end\n"
    "  local res, shift = 0, 1\n"
    "  while left ~= 0 do\n"
    "    res = res + op(left % 2, right % 2) * shift\n"
    "    shift = shift * 2\n"
    "    left = math.modf(left / 2)\n"
    "    right = math.modf(right / 2)\n"
    "  end\n"
    "  return res\n"
    "end\n"
    "function MathBit.andOp(l, r) return MathBit.__base(l, r, MathBit.__andBit) end\n"
    "function MathBit.orOp(l, r) return MathBit.__base(l, r, MathBit.__orBit) end\n"
    "function MathBit.xorOp(l, r) return MathBit.__base(l, r, MathBit.__xorBit) end\n"
    "function MathBit.notOp(x) return -x - 1 end\n"
    "function MathBit.lShiftOp(x, n) return x * 2 ^ n end\n"
    "function MathBit.rShiftOp(x, n) return math.floor(x / 2 ^ n) end\n"
    "function MathBit.test()\n"
    "  print(MathBit.andOp(65, 63), 65 % 64, MathBit.orOp(5678, 6789), MathBit.xorOp(13579, 2468),\n"
    "        MathBit.rShiftOp(16, 3), MathBit.notOp(-4))\n"
    "end\n"
    "MathBit.test()\n";

// Fixed text fields travel up to their terminating zero, never past the field.
template <size_t N>
std::string text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

}  // namespace

LuaEventBase::LuaEventBase() = default;

template <class Op>
void LuaEventBase::forEachOwnSubscription(Op op) {
    op(&LuaEventBase::handleAudioEvent);
    op(&LuaEventBase::handleClientMsgEvent);
    op(&LuaEventBase::handleNetworkResponseEvent);
    op(&LuaEventBase::handleRecodeVedioEvent);
    op(&LuaEventBase::handleCaptureEvent);
    op(&LuaEventBase::handleGenderEvent);
    op(&LuaEventBase::handleFaceInfoEvent);
    op(&LuaEventBase::handleHandInfoEvent);
    op(&LuaEventBase::handleSkeletonInfoEvent);
    op(&LuaEventBase::handleSceneInfoEvent);
    op(&LuaEventBase::handleFaceBeautyScoreEvent);
    op(&LuaEventBase::handleManipulateEvent);
    op(&LuaEventBase::handleManipulateEventDuet);
    op(&LuaEventBase::handleObjectEvent);
    op(&LuaEventBase::handleJointInfoEvent);
    op(&LuaEventBase::handleFaceFivePartEvent);
    op(&LuaEventBase::handleTrackingArEvent);
    op(&LuaEventBase::handleGazeEstimationInfoEvent);
    op(&LuaEventBase::handleBlingDetectEvent);
    op(&LuaEventBase::handleMugEvent);
    op(&LuaEventBase::handleTeethEvent);
    op(&LuaEventBase::handleNailInfoEvent);
    op(&LuaEventBase::handleBuildingSegInfoEvent);
    op(&LuaEventBase::handleMusicMetadataEvent);
    op(&LuaEventBase::handleRCValueChangedEvent);
    op(&LuaEventBase::handleClothesSegInfoEvent);
    // Replaces the scene subscription above: one handler per object and kind.
    op(&LuaEventBase::handleSceneRecognitionEvent);
    op(&LuaEventBase::handleObjectTrackingEvent);
    op(&LuaEventBase::handleSwapperMeInfoEvent);
    op(&LuaEventBase::handleBlockGanAsyncEvent);
    op(&LuaEventBase::handleClothMeshEvent);
}

template <class Make>
bool LuaEventBase::dispatchResult(const char* name, Make make) {
    LuaPlus::LuaObject fn;
    if (!getLuaObject(name, fn)) return true;
    if (!checkExecuteBy()) return false;
    auto args = make(scriptState());
    std::apply([&](const auto&... a) { callScript(name, false, nullptr, a...); }, args);
    return true;
}

namespace {
struct Subscribe {
    LuaEventBase* self;
    template <class N>
    void operator()(bool (LuaEventBase::*fn)(const N*)) const {
        self->addConsumerFunc(fn);
    }
};
struct Unsubscribe {
    LuaEventBase* self;
    template <class N>
    void operator()(bool (LuaEventBase::*fn)(const N*)) const {
        self->removeConsumerFunc(fn);
    }
};
}  // namespace

LuaEventBase::~LuaEventBase() {
    // Scripts may have kept `self`; they must not reach this object any more.
    if (lua_State* L = m_luaSelf.GetState()) script::detachObject(L, this);
    unregisterAllHandles();
    luaGC();
    if (lua_State* L = m_luaHandles.GetState()) {
        m_luaHandles.Reset();
        m_luaSelf.Reset();
        lua_gc(L, LUA_GCCOLLECT, 0);
    }
    m_luaSelf.Reset();
    if (m_eventSystem) {
        for (auto& entry : m_timers) {
            VQS::TimerReqEvent removal = entry.second;
            removal.isReqAdd = false;
            reqEvent(VQS::ReqEvent<VQS::TimerReqEvent>(removal, VQS::EVENT_QUEUE_LAYER_2));
        }
        forEachOwnSubscription(Unsubscribe{this});
        removeConsumerFunc(&LuaEventBase::handle3DDrawEvent);
    }
}

lua_State* LuaEventBase::scriptState() const { return m_effect ? m_effect->m_scriptsMgr.getState() : nullptr; }

void LuaEventBase::disableIfOverBudget() {
    lua_State* L = scriptState();
    std::string why;
    if (!L || !LuaBudget::takeOverBudget(L, &why)) return;
    VQE_LOG(6, "script of %s (%s) disabled: %s", getClassName(), m_scriptFolder.c_str(), why.c_str());
    m_luaHandles.Reset();
    m_luaSelf.Reset();
    lua_gc(L, LUA_GCCOLLECT, 0);
}

bool LuaEventBase::initWithlua(LuaEventBase* effect, const std::string& folder) {
    std::memset(m_faceActions, 0, sizeof(m_faceActions));
    m_effect = effect;
    if (!effect) return false;

    // Opened, then verified: the file read is the one inside the folder, even
    // if a link is swapped in after any earlier look at the name.
    std::string path = folder + "event.lua";
    std::string script;
    if (!LuaScriptPath::readText(folder, path, &script)) {
        VQE_LOG(3, "Parser: lua file %s read null !!!!", path.c_str());
        return false;
    }
    // The folder reaches the script as a quoted literal: a folder name can never
    // end the string early and inject code.  The ";" keeps a script that starts
    // with "(" from being parsed as a call of that string.
    script = "local foloerPath =" + LuaSandbox::quoteLuaString(folder) + ";" + script;
    if (script.find("getOutputTexture") != std::string::npos || script.find("HookFilter") != std::string::npos)
        m_rtReuseSuitable = false;

    LuaScriptsMgr& mgr = effect->m_scriptsMgr;
    if (!mgr.getState()) mgr.Init();
    mgr.addPackageFolder(folder);
    m_scriptFolder = folder;
    if (!mgr.DoString(kPreludeChunk)) return false;

    std::string chunk = LuaScriptPath::chunkName(folder, true) + "event.lua";
    bool loaded;
    {
        LuaSandbox::ScopedPackageFolder own(mgr.getState(), folder);
        loaded = mgr.DoBuffer(script.data(), script.size(), chunk.c_str());
    }
    std::string why;
    if (LuaBudget::takeOverBudget(mgr.getState(), &why)) {
        VQE_LOG(6, "script %sevent.lua refused: %s", folder.c_str(), why.c_str());
        loaded = false;
    }

    std::string name = std::string(getClassName()) + std::to_string(reinterpret_cast<uint64_t>(this));
    bool cloned = false;
    if (loaded) {
        cloned = mgr.DoString((name + "=clone(EventHandles)").c_str());
        if (cloned) m_luaHandles = LuaPlus::LuaState::GetGlobal(mgr.getState(), name.c_str());
    }
    mgr.DoString((name + "=nil").c_str());
    mgr.DoString("EventHandles=nil");
    if (loaded && cloned) m_luaSelf = mgr.getLuaObject(this);
    return false;
}

bool LuaEventBase::getLuaObject(const char* name, LuaPlus::LuaObject& out) const {
    if (!name || m_luaHandles.IsNil() || m_luaSelf.IsNil()) return false;
    out = m_luaHandles.Get(name);
    return !out.IsNil();
}

bool LuaEventBase::checkExecuteBy() const {
    if (m_luaHandles.IsNil()) return true;
    LuaPlus::LuaObject by = m_luaHandles.Get("executeBy");
    if (!by.IsString()) return true;
    bool isFilter = getClassType() == kClassTypeFilter;
    return by.ToString() == "filter" ? isFilter : !isFilter;
}

// ------------------------------------------------------------ frame callbacks

void LuaEventBase::onStart() { callScript("onStart", false, nullptr); }
void LuaEventBase::onDestroy() { callScript("onDestroy", false, nullptr); }
void LuaEventBase::onEarlyUpdate(double t) { callScript("onEarlyUpdate", false, nullptr, t); }
void LuaEventBase::scriptUpdate(VRC::CBundle*, double t) { callScript("onUpdate", false, nullptr, t); }
void LuaEventBase::scriptRenderFinished() { callScript("onRenderFinished", false, nullptr); }

bool LuaEventBase::handleUpdate(VRC::CBundle* bundle) {
    double stamp = bundle ? bundle->GetDouble("effect_frame_time_stamp") : 0.0;
    return dispatch("handleUpdate", stamp);
}

void LuaEventBase::setInputText(const char* text, int a, int b, const char* extra) {
    dispatch("handleInputText", text ? text : "", a, b, extra ? extra : "");
}

void LuaEventBase::setKeyboardHide(bool hide) { dispatch("setKeyboardHide", hide); }

// ------------------------------------------------------------ notifications

bool LuaEventBase::handleFaceActionEvent(const VQS::NtfEvent<VQS::FaceActionEvent>* e) {
    const VQS::FaceActionEvent& d = e->data();
    if (d.faceIndex >= 0 && d.faceIndex < kFaceSlots) m_faceActions[d.faceIndex] = static_cast<int32_t>(d.actionId);
    return dispatch("handleFaceActionEvent", static_cast<int>(d.faceIndex), static_cast<unsigned>(d.actionId),
                    static_cast<unsigned>(d.extActionId));
}

bool LuaEventBase::handleHandGestureEvent(const VQS::NtfEvent<VQS::HandGestureEvent>* e) {
    return dispatch("handleHandGestureEvent", static_cast<int>(e->data().handIndex),
                    static_cast<unsigned>(e->data().actionId));
}

bool LuaEventBase::handleHandDistanceEvent(const VQS::NtfEvent<VQS::HandDistanceEvent>* e) {
    return dispatch("handleHandDistanceEvent", static_cast<int>(e->data().handIndex), e->data().distance);
}

bool LuaEventBase::handleHandSeqActionEvent(const VQS::NtfEvent<VQS::HandSeqActionEvent>* e) {
    return dispatch("handleHandSeqActionEvent", static_cast<int>(e->data().handIndex),
                    static_cast<unsigned>(e->data().actionId));
}

bool LuaEventBase::handleAnimationEvent(const VQS::NtfEvent<VQS::AnimationEvent>* e) {
    const VQS::AnimationEvent& d = e->data();
    return dispatch("handleAnimationEvent", text(d.entityName), text(d.animationClipName),
                    static_cast<int>(d.eventCode));
}

bool LuaEventBase::handleTouchEvent(const VQS::NtfEvent<VQS::TouchEvent>* e) {
    const VQS::TouchEvent& d = e->data();
    bool truth = false;
    ScriptCall call = callScript("handleTouchEvent", true, &truth, static_cast<int>(d.eventCode), d.screenPosX,
                                 d.screenPosY);
    if (call == ScriptCall::Absent) return true;
    if (call == ScriptCall::Excluded) return false;
    return truth;
}

bool LuaEventBase::handleTimerEvent(const VQS::NtfEvent<VQS::TimerEvent>* e) {
    return dispatch("handleTimerEvent", static_cast<unsigned>(e->data().timerId),
                    static_cast<unsigned>(e->data().milliSeconds));
}

bool LuaEventBase::handleFeatureEvent(const VQS::NtfEvent<VQS::FeatureEvent>* e) {
    return dispatch("handleFeatureEvent", text(e->data().featureTag), static_cast<int>(e->data().eventCode));
}

bool LuaEventBase::handleEffectEvent(const VQS::NtfEvent<VQS::EffectEvent>* e) {
    return dispatch("handleEffectEvent", static_cast<int>(e->data().eventCode));
}

bool LuaEventBase::handleFaceAttributeEvent(const VQS::NtfEvent<VQS::FaceFeatureEvent>* e) {
    const VQS::FaceFeatureEvent& d = e->data();
    return dispatch("handleFaceAttributeEvent", static_cast<int>(d.faceIndex), static_cast<int>(d.faceId),
                    d.smileScore);
}

bool LuaEventBase::handleFaceAgeEvent(const VQS::NtfEvent<VQS::FaceAgeEvent>* e) {
    const VQS::FaceAgeEvent& d = e->data();
    return dispatch("handleFaceAgeEvent", static_cast<int>(d.faceCount), static_cast<int>(d.faceIndex),
                    static_cast<int>(d.faceId), d.age);
}

bool LuaEventBase::handleAudioEvent(const VQS::NtfEvent<VQS::AudioEvent>* e) {
    return dispatch("handleAudioEvent", static_cast<int>(e->data().audioIndex), static_cast<int>(e->data().eventCode));
}

bool LuaEventBase::handleClientMsgEvent(const VQS::NtfEvent<VQS::MsgEvent>* e) {
    const VQS::MsgEvent& d = e->data();
    return dispatch("handleClientMsgEvent", static_cast<unsigned>(d.msgID), static_cast<int>(d.arg1),
                    static_cast<int>(d.arg2), text(d.arg3));
}

bool LuaEventBase::handleNetworkResponseEvent(const VQS::NtfEvent<VQS::NetworkResponseEvent>*) { return true; }

bool LuaEventBase::handleActionDetectStaticEvent(const VQS::NtfEvent<VQS::ActionDetectStaticEvent>* e) {
    const VQS::ActionDetectStaticEvent& d = e->data();
    return dispatch("handleActionDetectStaticEvent", static_cast<unsigned>(d.actionDetectResult),
                    static_cast<int>(d.index), static_cast<int>(d.ID));
}

bool LuaEventBase::handleActionDetectSequenceEvent(const VQS::NtfEvent<VQS::ActionDetectSequenceEvent>* e) {
    const VQS::ActionDetectSequenceEvent& d = e->data();
    return dispatch("handleActionDetectSequenceEvent", static_cast<unsigned>(d.actionDetectResult),
                    static_cast<int>(d.index), static_cast<int>(d.ID));
}

bool LuaEventBase::handleRecodeVedioEvent(const VQS::NtfEvent<VQS::RecodeVedioEvent>* e) {
    return dispatch("handleRecodeVedioEvent", static_cast<int>(e->data().eventCode));
}

bool LuaEventBase::handleCaptureEvent(const VQS::NtfEvent<VQS::CaptureEvent>* e) {
    return dispatch("handleCaptureEvent", static_cast<int>(e->data().eventCode));
}

bool LuaEventBase::handleMergeEndEvent(const VQS::NtfEvent<VQS::MergeEndEvent>*) {
    return dispatch("handleMergeEndEvent");
}

bool LuaEventBase::handleFacePetActionDetectEvent(const VQS::NtfEvent<VQS::FacePetActionDetectEvent>* e) {
    const VQS::FacePetActionDetectEvent& d = e->data();
    return dispatch("handleFacePetActionDetectEvent", static_cast<int>(d.faceIndex), static_cast<int>(d.faceId),
                    static_cast<unsigned>(d.facePetActionDetectResult));
}

bool LuaEventBase::handleComposerUpdateNodeEvent(const VQS::NtfEvent<VQS::ComposerNodeEvent>* e) {
    const VQS::ComposerNodeEvent& d = e->data();
    return dispatch("handleComposerUpdateNodeEvent", text(d.path), text(d.tag), d.value);
}

bool LuaEventBase::handleLicensePlateDetectEvent(const VQS::NtfEvent<VQS::LicensePlateDetectEvent>* e) {
    const VQS::LicensePlateDetectEvent& d = e->data();
    return dispatch("handleLicensePlateDetectEvent", static_cast<int>(d.regionCount),
                    static_cast<unsigned>(d.LicensePlateDetectResult));
}

bool LuaEventBase::handleSnapshotDetectEvent(const VQS::NtfEvent<VQS::SnapshotDetectEvent>* e) {
    return dispatch("handleSnapshotDetectEvent", static_cast<bool>(e->data().snapshotDetectResult));
}

bool LuaEventBase::handleCarDetectEvent(const VQS::NtfEvent<VQS::CarDetectEvent>* e) {
    const VQS::CarDetectEvent& d = e->data();
    return dispatch("handleCarDetectEvent", static_cast<int>(d.carCount), static_cast<unsigned>(d.CarDetectResult));
}

bool LuaEventBase::handleTransitionUpdateEvent(const VQS::NtfEvent<VQS::TransitionUpdateEvent>* e) {
    return dispatch("handleTransitionUpdateEvent", e->data().duration);
}

bool LuaEventBase::handleDisplayMetricEvent(const VQS::NtfEvent<VQS::DisplayMetricEvent>* e) {
    return dispatch("handleDisplayMetricEvent", static_cast<int>(e->data().displayWidth),
                    static_cast<int>(e->data().displayHeight));
}

bool LuaEventBase::handle3DDrawEvent(const VQS::NtfEvent<VQS::Sticker3DDrawEvent>*) {
    // The draw information has no bound class: scripts receive nil for it.
    return dispatch("handle3DDrawEvent", nullptr);
}

bool LuaEventBase::handleMemojiEvent(const VQS::NtfEvent<VQS::MemojiEvent>* e) {
    return dispatch("handleMemojiEvent", static_cast<int>(e->data().value));
}

bool LuaEventBase::handleMemojiResultEvent(const VQS::NtfEvent<VQS::MemojiResultEvent>* e) {
    return dispatch("handleMemojiResultEvent", text(e->data().text));
}

bool LuaEventBase::handleRCValueChangedEvent(const VQS::NtfEvent<VQS::RCValueChangedEvent>* e) {
    const VQS::RCValueChangedEvent& d = e->data();
    return dispatch("handleRCValueChangedEvent", text(d.key), static_cast<int>(d.type), static_cast<int>(d.status));
}

bool LuaEventBase::handleMusicMetadataEvent(const VQS::NtfEvent<VQS::MusicMetadataEvent>* e) {
    return dispatch("handleMusicMetadataEvent", static_cast<int>(e->data().eventCode));
}

// ------------------------------------------------------------ gestures and results

bool LuaEventBase::handleManipulateEvent(const VQS::NtfEvent<vqe_manipulate_data_st>* e) {
    const vqe_manipulate_data_st& d = e->data();
    return dispatch("handleManipulateEvent", static_cast<int>(d.type), d.x, d.y, d.dx, d.dy);
}

bool LuaEventBase::handleManipulateEventDuet(const VQS::NtfEvent<vqe_manipulate_duet_data_st>* e) {
    const vqe_manipulate_duet_data_st& d = e->data();
    return dispatch("handleManipulateEventDuet", static_cast<int>(d.type), d.x, d.y, d.dx, d.dy);
}

namespace {
// The record's own view, owned by the script state.
template <class Record>
std::tuple<LuaPlus::LuaObject> viewOf(lua_State* L, const Record& record) {
    auto& r = const_cast<Record&>(record);  // generateLuaObject only reads the record
    return {script::adoptView(L, static_cast<BaseLuaObject*>(r.generateLuaObject()))};
}
}  // namespace

bool LuaEventBase::handleFaceBeautyScoreEvent(const VQS::NtfEvent<algorithm_result_face_attrs_st>* e) {
    return dispatchResult("handleFaceBeautyScoreEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleFaceInfoEvent(const VQS::NtfEvent<algorithm_result_face_st>* e) {
    return dispatchResult("handleFaceInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleHandInfoEvent(const VQS::NtfEvent<algorithm_result_hand_st>* e) {
    return dispatchResult("handleHandInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleFaceFivePartEvent(const VQS::NtfEvent<algorithm_result_face_beauty_five_part_st>* e) {
    return dispatchResult("handleFaceFivePartEvent", [e](lua_State* L) {
        const algorithm_result_face_beauty_five_part_st& d = e->data();
        return std::make_tuple(static_cast<int>(d.mode), std::get<0>(viewOf(L, d.first_face)),
                               std::get<0>(viewOf(L, d.second_face)), static_cast<int>(d.reset));
    });
}

bool LuaEventBase::handleSkeletonInfoEvent(const VQS::NtfEvent<algorithm_result_skeleton_st>* e) {
    return dispatchResult("handleSkeletonInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleAvatarDriveInfoEvent(const VQS::NtfEvent<algorithm_result_avatar_drive_st>* e) {
    return dispatchResult("handleAvatarDriveInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleGenderEvent(const VQS::NtfEvent<VQS::ExpressionEvent>* e) {
    return dispatchResult("handleGenderEvent", [e](lua_State* L) {
        return std::make_tuple(script::adoptView(L, new LuaGenderInfo(e->data())));
    });
}

bool LuaEventBase::handleJointInfoEvent(const VQS::NtfEvent<algorithm_result_jointV2_st>* e) {
    return dispatchResult("handleJointInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleBlingDetectEvent(const VQS::NtfEvent<algorithm_result_bling_st>* e) {
    return dispatchResult("handleBlingDetectEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleGazeEstimationInfoEvent(const VQS::NtfEvent<algorithm_result_gaze_estimation_st>* e) {
    return dispatchResult("handleGazeEstimationInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleAvatar3DEvent(const VQS::NtfEvent<algorithm_result_avatar3d_st>*) { return true; }

bool LuaEventBase::handleBuildingSegInfoEvent(const VQS::NtfEvent<algorithm_result_buildingSegParam_st>* e) {
    return dispatchResult("handleBuildingSegInfoEvent", [e](lua_State* L) {
        return std::make_tuple(script::adoptView(L, new LuaBuildingSegInfo(e->data())));
    });
}

bool LuaEventBase::handleClothesSegInfoEvent(const VQS::NtfEvent<algorithm_result_clothesSegParam_st>* e) {
    return dispatchResult("handleClothesSegInfoEvent", [e](lua_State* L) {
        return std::make_tuple(script::adoptView(L, new LuaClothesSegInfo(e->data())));
    });
}

bool LuaEventBase::handleSceneInfoEvent(const VQS::NtfEvent<algorithm_result_scene_recognition_st>* e) {
    return dispatchResult("handleSceneInfoEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleSceneRecognitionEvent(const VQS::NtfEvent<algorithm_result_scene_recognition_st>* e) {
    return dispatchResult("handleSceneRecognitionEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleObjectEvent(const VQS::NtfEvent<algorithm_result_object_detect_st>* e) {
    return dispatchResult("handleObjectEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleTrackingArEvent(const VQS::NtfEvent<algorithm_result_tracking_ar_st>* e) {
    return dispatchResult("handleObjectTrackEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleMugEvent(const VQS::NtfEvent<algorithm_result_mug_st>* e) {
    return dispatchResult("handleMugEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleTeethEvent(const VQS::NtfEvent<algorithm_result_teeth_st>* e) {
    return dispatchResult("handleTeethEvent", [e](lua_State* L) { return viewOf(L, e->data()); });
}

bool LuaEventBase::handleNailInfoEvent(const VQS::NtfEvent<algorithm_result_nail_keypoint_st>* e) {
    return dispatchResult("handleNailInfoEvent", [e](lua_State* L) {
        return std::make_tuple(script::adoptView(L, new LuaNailInfo(e->data())));
    });
}

bool LuaEventBase::handleSwapperMeInfoEvent(const VQS::NtfEvent<algorithm_result_swapper_me_st_event>*) {
    return true;
}
bool LuaEventBase::handleBlockGanAsyncEvent(const VQS::NtfEvent<algorithm_result_async_blockgan_event_st>*) {
    return true;
}
bool LuaEventBase::handleObjectTrackingEvent(const VQS::NtfEvent<algorithm_result_object_tracking_st>*) {
    return true;
}
bool LuaEventBase::handleClothMeshEvent(const VQS::NtfEvent<algorithm_result_cloth_mesh_st>*) { return true; }

// ------------------------------------------------------------ bus, timers, gc

void LuaEventBase::InitEventSystem(VQS::VqeEventSystem* eventSystem) {
    VQS::EventTrigger::InitEventSystem(eventSystem);
    if (eventSystem) forEachOwnSubscription(Subscribe{this});
}

bool LuaEventBase::luaGC() {
    lua_State* L = m_luaHandles.GetState();
    if (m_luaHandles.IsNil() || !m_effect || !L) return false;
    LuaPlus::LuaObject gc = LuaPlus::LuaState::GetGlobal(L, "Effect_event_GC");
    if (!gc.IsFunction()) {
        LuaScriptsMgr::installEventGc(L);
        gc = LuaPlus::LuaState::GetGlobal(L, "Effect_event_GC");
    }
    LuaPlus::LuaFunction call(gc);
    call(m_luaHandles);
    return true;
}

bool LuaEventBase::addTimer(unsigned int timerId, VQS::VQE_TIMER_EVENT_TYPE type, unsigned int milliSeconds) {
    VQS::TimerReqEvent request{};
    request.event.timerId = timerId;
    request.event.timerType = type;
    request.event.milliSeconds = milliSeconds;
    request.isReqAdd = true;
    m_timers.emplace(timerId, request);  // keeps the first request of an id
    return reqEvent(VQS::ReqEvent<VQS::TimerReqEvent>(request, VQS::EVENT_QUEUE_LAYER_2));
}

bool LuaEventBase::removeTimer(unsigned int timerId, VQS::VQE_TIMER_EVENT_TYPE type, unsigned int milliSeconds) {
    m_timers.erase(timerId);
    VQS::TimerReqEvent request{};
    request.event.timerId = timerId;
    request.event.timerType = type;
    request.event.milliSeconds = milliSeconds;
    request.isReqAdd = false;
    return reqEvent(VQS::ReqEvent<VQS::TimerReqEvent>(request, VQS::EVENT_QUEUE_LAYER_2));
}

// ------------------------------------------------------------ listeners

LuaEventBase::HandleCallInfo::HandleCallInfo(LuaEventBase* owner, ScriptListenerTarget* target, int eventType,
                                             std::string handleName)
    : m_owner(owner), m_target(target), m_eventType(eventType), m_handleName(std::move(handleName)) {
    if (m_target) m_target->retainTarget();
}

LuaEventBase::HandleCallInfo::~HandleCallInfo() {
    if (m_target) m_target->releaseTarget();
}

bool LuaEventBase::registerHandle(ScriptListenerTarget* target, const std::string& name, int eventId) {
    if (!target) return false;
    for (const auto& call : m_handleCalls)
        if (call->m_target == target && call->m_handleName == name && call->m_eventType == eventId) return false;
    VRC::SharePtr<HandleCallInfo> call(new HandleCallInfo(this, target, eventId, name));
    m_handleCalls.push_back(call);
    target->addListener(eventId, &LuaEventBase::callHandle, call.get());
    return true;
}

bool LuaEventBase::unregisterHandle(ScriptListenerTarget* target, const std::string& name, int eventId) {
    if (!target) return false;
    for (auto it = m_handleCalls.begin(); it != m_handleCalls.end(); ++it) {
        HandleCallInfo* call = it->get();
        if (call->m_target == target && call->m_handleName == name && call->m_eventType == eventId) {
            target->removeListener(eventId, &LuaEventBase::callHandle, call);
            m_handleCalls.erase(it);
            return true;
        }
    }
    return false;
}

void LuaEventBase::unregisterAllHandles() {
    // Taken out first: a target released here may fire nothing more into this list.
    std::vector<VRC::SharePtr<HandleCallInfo>> calls;
    calls.swap(m_handleCalls);
    for (const auto& call : calls) call->m_target->removeListener(call->m_eventType, &LuaEventBase::callHandle, call.get());
}

void LuaEventBase::callHandle(void* record, void* eventData, int eventId) {
    auto* call = static_cast<HandleCallInfo*>(record);
    if (!call || !call->m_owner) return;
    LuaEventBase* owner = call->m_owner;
    // Kept alive for the call: the script may unregister this very listener.
    VRC::SharePtr<HandleCallInfo> keep(call);
    owner->callScript(call->m_handleName.c_str(), true, nullptr, eventData, eventId);
}

}  // namespace VQE
