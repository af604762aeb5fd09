#include "effect/effect_framework/luasystem/binding/ResultViewScriptClasses.h"

#include <mutex>
#include <optional>
#include <utility>

#include "effect/effect_framework/luasystem/binding/ScriptBinding.h"
#include "effect/effect_framework/luasystem/binding/ScriptRecordArray.h"
#include "effect/effect_framework/luasystem/views/LuaDetectViews.h"
#include "effect/effect_framework/luasystem/views/LuaBodyViews.h"
#include "effect/effect_framework/luasystem/views/LuaFaceViews.h"
#include "effect/effect_framework/luasystem/views/LuaKeyPoint.h"
#include "effect/effect_framework/luasystem/views/LuaSceneViews.h"
#include "effect/effect_framework/luasystem/views/ScriptArray.h"
#include "foundation/log/VQELog.h"
#include "render_core/core/Vec2.h"
#include "render_core/core/Vec3.h"

namespace VQE {
namespace script {

namespace {

// ------------------------------------------------------------ results

template <typename T>
void pushResult(lua_State* L, const T& v) {
    if constexpr (std::is_arithmetic_v<T>) {
        ScriptValue<T>::push(L, v);
    } else {
        // Values (rectangles, points, key points, vectors, arrays) are owned copies.
        pushInstance(L, scriptClassOf<T>(), new T(v), true);
    }
}

template <typename T>
void pushResult(lua_State* L, const std::optional<T>& v) {
    if (v)
        pushResult(L, *v);
    else
        lua_pushnil(L);
}

// A view method taking int indices: checks the count and kinds, then calls.
template <auto M>
struct ViewMethod;
template <class C, class R, class... A, R (C::*M)(A...) const>
struct ViewMethod<M> {
    static constexpr int kArgs = static_cast<int>(sizeof...(A));
    static int call(lua_State* L) {
        if (!checkArgCount(L, kArgs + 1, kArgs + 1)) return raiseError(L);
        C* self = getSelf<C>(L, 1);
        if (!self) return raiseError(L);
        int args[kArgs + 1] = {};
        for (int i = 0; i < kArgs; ++i)
            if (!ScriptValue<int>::get(L, i + 2, args[i])) return raiseError(L);
        invoke(L, self, args, std::index_sequence_for<A...>{});
        return 1;
    }
    template <size_t... I>
    static void invoke(lua_State* L, C* self, const int* args, std::index_sequence<I...>) {
        pushResult(L, (self->*M)(args[I]...));
    }
};
template <auto M>
int viewMethod(lua_State* L) {
    return ViewMethod<M>::call(L);
}

// A method that answers the same value whatever it is given (views without data).
template <int kMin, int kMax, class C>
int answerZero(lua_State* L) {
    if (!checkArgCount(L, kMin, kMax) || !getSelf<C>(L, 1)) return raiseError(L);
    lua_pushnumber(L, 0);
    return 1;
}
template <int kMin, int kMax, class C>
int answerFalse(lua_State* L) {
    if (!checkArgCount(L, kMin, kMax) || !getSelf<C>(L, 1)) return raiseError(L);
    lua_pushboolean(L, 0);
    return 1;
}
template <int kMin, int kMax, class C>
int answerNil(lua_State* L) {
    if (!checkArgCount(L, kMin, kMax) || !getSelf<C>(L, 1)) return raiseError(L);
    lua_pushnil(L);
    return 1;
}

// ------------------------------------------------------------ LuaFaceInfo

// getFace106Point(face): the 212 floats of the face; getFace106Point(face, point): one point.
int faceInfo106Point(lua_State* L) {
    static const char* const kPrototypes[] = {"LuaFaceInfo::getFace106Point(int)",
                                              "LuaFaceInfo::getFace106Point(int,int)"};
    const int n = lua_gettop(L);
    bool numbers = true;
    for (int i = 2; i <= n; ++i) numbers = numbers && lua_type(L, i) == LUA_TNUMBER;
    if ((n != 2 && n != 3) || !numbers) {
        pushOverloadError(L, kPrototypes, 2);
        return raiseError(L);
    }
    LuaFaceInfo* self = getSelf<LuaFaceInfo>(L, 1);
    if (!self) return raiseError(L);
    const int face = numberFromLua<int>(lua_tonumber(L, 2));
    if (n == 2)
        pushResult(L, self->getFace106Points(face));
    else
        pushResult(L, self->getFace106Point(face, numberFromLua<int>(lua_tonumber(L, 3))));
    return 1;
}

// ------------------------------------------------------------ LuaFaceBeautyScoreInfo

template <int K>
int beautyValue(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaFaceBeautyScoreInfo* self = getSelf<LuaFaceBeautyScoreInfo>(L, 1);
    int face = 0;
    if (!self || !ScriptValue<int>::get(L, 2, face)) return raiseError(L);
    lua_pushnumber(L, self->value(face, K));
    return 1;
}

// ------------------------------------------------------------ LuaGazeInfo

template <typename V, V LuaGazeInfo::Face::*F>
int gazeVector(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    LuaGazeInfo* self = getSelf<LuaGazeInfo>(L, 1);
    int i = 0;
    if (!self || !ScriptValue<int>::get(L, 2, i)) return raiseError(L);
    const LuaGazeInfo::Face* face = self->slot(i);
    if (face)
        pushResult(L, face->*F);
    else
        lua_pushnil(L);
    return 1;
}

// ------------------------------------------------------------ LuaBlingInfo

int blingRecordGet(lua_State* L) {
    LuaBlingInfo* self = getSelf<LuaBlingInfo>(L, 1);
    if (!self) return raiseError(L);
    pushInstance(L, scriptClassOf<algorithm_result_bling_st>(), new algorithm_result_bling_st(self->blingInfo), true);
    return 1;
}
int blingRecordSet(lua_State* L) {
    LuaBlingInfo* self = getSelf<LuaBlingInfo>(L, 1);
    if (!self) return raiseError(L);
    algorithm_result_bling_st* record = getSelf<algorithm_result_bling_st>(L, 2);
    if (!record) return raiseError(L);
    self->blingInfo = *record;
    return 0;
}

int blingCornersCount(lua_State* L) {
    auto* self = getSelf<algorithm_result_bling_st>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->corners_count);
    return 1;
}

// ------------------------------------------------------------ arrays

template <typename T>
int arrayGetItem(lua_State* L) {
    if (!checkArgCount(L, 2, 2)) return raiseError(L);
    ScriptArray<T>* self = getSelf<ScriptArray<T>>(L, 1);
    if (!self) return raiseError(L);
    T value{};
    // Anything but an index inside the array reads as nil.
    if (lua_type(L, 2) != LUA_TNUMBER || !self->get(numberFromLua<int>(lua_tonumber(L, 2)), value)) {
        lua_pushnil(L);
        return 1;
    }
    lua_pushnumber(L, static_cast<lua_Number>(value));
    return 1;
}

template <typename T>
int arraySetItem(lua_State* L) {
    if (!checkArgCount(L, 3, 3)) return raiseError(L);
    ScriptArray<T>* self = getSelf<ScriptArray<T>>(L, 1);
    if (!self) return raiseError(L);
    int index = 0;
    T value{};
    if (!getIntegerInRange<int>(L, 2, index, 0, static_cast<long long>(self->size()) - 1) ||
        !ScriptValue<T>::get(L, 3, value))
        return raiseError(L);
    self->set(index, value);
    return 0;
}

template <typename T>
int arraySize(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    ScriptArray<T>* self = getSelf<ScriptArray<T>>(L, 1);
    if (!self) return raiseError(L);
    lua_pushnumber(L, self->size());
    return 1;
}

// floatArray_frompointer: only an array already bounded; it answers another
// handle on the same elements.
int floatArrayFromPointer(lua_State* L) {
    if (!checkArgCount(L, 1, 1)) return raiseError(L);
    ScriptFloatArray* arr = getSelf<ScriptFloatArray>(L, 1);
    if (!arr) return raiseError(L);
    pushResult(L, *arr);
    return 1;
}

template <typename T>
int constructArray(lua_State* L) {
    // Argument 1 is the class table; then the element count.
    if (lua_gettop(L) != 2) {
        lua_pushfstring(L, "Error in %s expected %d..%d args, got %d", functionName(L), 1, 1, lua_gettop(L) - 1);
        return raiseError(L);
    }
    int count = 0;
    if (!getIntegerInRange<int>(L, 2, count, 0, 1 << 20)) return raiseError(L);
    auto* arr = new ScriptArray<T>(ScriptArray<T>::copyOf(nullptr, 0));
    if (count > 0) {
        std::vector<T> zeros(static_cast<size_t>(count));
        *arr = ScriptArray<T>::copyOf(zeros.data(), count);
    }
    pushInstance(L, scriptClassOf<ScriptArray<T>>(), arr, true);
    return 1;
}

template <typename T>
void registerArray(const char* typeName, const char* scriptName) {
    ClassBuilder<ScriptArray<T>>(typeName, scriptName)
        .constructor(&constructArray<T>)
        .method("__getitem", &arrayGetItem<T>)
        .method("__setitem", &arraySetItem<T>)
        .method("size", &arraySize<T>)
        .done();
}

// The swapper views carry no data: counts 0, statuses false, data nil.
template <class V>
void registerSwapperView(const char* name) {
    ClassBuilder<V>(name, name)
        .constructor()
        .template base<BaseLuaObject>()
        .method("getWidth", answerZero<1, 1, V>)
        .method("getHeight", answerZero<1, 1, V>)
        .method("getFaceCount", answerZero<1, 1, V>)
        .method("getStatus", answerZero<1, 1, V>)
        .method("getPixelFormat", answerZero<1, 1, V>)
        .method("getOriFaceCheckStatus", answerFalse<2, 2, V>)
        .method("getData", answerNil<1, 1, V>)
        .method("getFace106Point", answerNil<1, 3, V>)
        .method("getFaceRectf", answerNil<1, 2, V>)
        .done();
}

}  // namespace

LuaPlus::LuaObject adoptView(lua_State* L, BaseLuaObject* view) {
    if (!L || !view) {
        delete view;
        return LuaPlus::LuaObject();
    }
    const ScriptClass* cls = ScriptModule::instance().findClass(view->getClassName());
    void* p = (cls && cls->fromBaseLuaObject) ? cls->fromBaseLuaObject(view) : nullptr;
    if (!p) {
        VQE_LOG(6, "no script class for the view %s", view->getClassName());
        delete view;
        return LuaPlus::LuaObject();
    }
    const int top = lua_gettop(L);
    pushInstance(L, cls, p, true);
    LuaPlus::LuaObject out;
    if (!lua_isnil(L, -1)) out = LuaPlus::LuaObject(L, -1);
    lua_settop(L, top);
    return out;
}

void registerResultViewScriptClasses() {
    static std::once_flag once;
    std::call_once(once, [] {
        ScriptModule& m = ScriptModule::instance();

        // ---- values handed out by the views
        ClassBuilder<LuaKeyPoint>("LuaKeyPoint", "LuaKeyPoint")
            .constructor()
            .attribute<&LuaKeyPoint::x>("x")
            .attribute<&LuaKeyPoint::y>("y")
            .attribute<&LuaKeyPoint::is_detect>("is_detect")
            .done();
        ClassBuilder<LuaKeyPoint3D>("LuaKeyPoint3D", "LuaKeyPoint3D")
            .constructor()
            .attribute<&LuaKeyPoint3D::x>("x")
            .attribute<&LuaKeyPoint3D::y>("y")
            .attribute<&LuaKeyPoint3D::z>("z")
            .attribute<&LuaKeyPoint3D::is_detect>("is_detect")
            .done();
        ClassBuilder<vqe_rect>("vqe_rect", "vqe_rect")
            .constructor()
            .attribute<&vqe_rect::left>("left")
            .attribute<&vqe_rect::top>("top")
            .attribute<&vqe_rect::right>("right")
            .attribute<&vqe_rect::bottom>("bottom")
            .done();
        ClassBuilder<vqe_fpoint>("vqe_fpoint", "vqe_fpoint")
            .constructor()
            .attribute<&vqe_fpoint::x>("x")
            .attribute<&vqe_fpoint::y>("y")
            .done();
        ClassBuilder<vqe_face_info_st>("vqe_face_info_st", "vqe_face_info_st").done();
        ClassBuilder<FaceBeautyScore>("FaceBeautyScore", "FaceBeautyScore")
            .constructor()
            .attribute<&FaceBeautyScore::id>("id")
            .attribute<&FaceBeautyScore::left_plump>("left_plump")
            .attribute<&FaceBeautyScore::right_plump>("right_plump")
            .attribute<&FaceBeautyScore::left_double>("left_double")
            .attribute<&FaceBeautyScore::right_double>("right_double")
            .attribute<&FaceBeautyScore::face>("face")
            .attribute<&FaceBeautyScore::facelong>("facelong")
            .attribute<&FaceBeautyScore::eye>("eye")
            .attribute<&FaceBeautyScore::jaw>("jaw")
            .attribute<&FaceBeautyScore::facewidth>("facewidth")
            .attribute<&FaceBeautyScore::facesmooth>("facesmooth")
            .attribute<&FaceBeautyScore::nosewidth>("nosewidth")
            .attribute<&FaceBeautyScore::forehead>("forehead")
            .attribute<&FaceBeautyScore::chin>("chin")
            .attribute<&FaceBeautyScore::lwrinkle>("lwrinkle")
            .attribute<&FaceBeautyScore::leyebag>("leyebag")
            .attribute<&FaceBeautyScore::rwrinkle>("rwrinkle")
            .attribute<&FaceBeautyScore::reyebag>("reyebag")
            .attribute<&FaceBeautyScore::faceratio>("faceratio")
            .attribute<&FaceBeautyScore::mouthwidth>("mouthwidth")
            .attribute<&FaceBeautyScore::eyeshape>("eyeshape")
            .attribute<&FaceBeautyScore::eyedist>("eyedist")
            .attribute<&FaceBeautyScore::eyebrowdist>("eyebrowdist")
            .done();
        registerArray<float>("floatArray", "floatArray");
        registerArray<uint16_t>("ushortArray", "ushortArray");
        registerArray<uint8_t>("ucharArray", "ucharArray");
        registerArray<int32_t>("intArray", "intArray");
        registerRecordArray<vqe_rect>("vqe_rectArray");
        registerRecordArray<vqe_fpoint>("vqe_fpointArray");
        m.addFunction("floatArray_frompointer", floatArrayFromPointer);
        ClassBuilder<algorithm_result_bling_st>("algorithm_result_bling_st", "algorithm_result_bling_st")
            .attribute("corners_count", blingCornersCount, nullptr)
            .done();
        // The tracking view's record copy (attribute objectTrackInfo): a plain
        // value a script may read, build and hand back.
        ClassBuilder<algorithm_result_tracking_ar_st>("algorithm_result_tracking_ar_st",
                                                      "algorithm_result_tracking_ar_st")
            .constructor()
            .attribute<&algorithm_result_tracking_ar_st::objectId>("objectId")
            .attribute<&algorithm_result_tracking_ar_st::status>("status")
            .attribute<&algorithm_result_tracking_ar_st::accuracy>("accuracy")
            .attribute<&algorithm_result_tracking_ar_st::pose>("pose")
            .attribute<&algorithm_result_tracking_ar_st::isMirrored>("isMirrored")
            .done();

        // ---- the views (made by native code; their constructors make empty views)
        ClassBuilder<LuaFaceInfo>("LuaFaceInfo", "LuaFaceInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceCount", viewMethod<&LuaFaceInfo::getFaceCount>)
            .method("getFaceInfo", viewMethod<&LuaFaceInfo::getFaceInfo>)
            .method("getFace106Point", faceInfo106Point)
            .method("getFaceRect", viewMethod<&LuaFaceInfo::getFaceRect>)
            .method("getFaceRoll", viewMethod<&LuaFaceInfo::getFaceRoll>)
            .method("getFacePitch", viewMethod<&LuaFaceInfo::getFacePitch>)
            .method("getFaceYaw", viewMethod<&LuaFaceInfo::getFaceYaw>)
            .method("getFaceID", viewMethod<&LuaFaceInfo::getFaceID>)
            .method("getFaceOcclusion", viewMethod<&LuaFaceInfo::getFaceOcclusion>)
            .method("getFaceAction", viewMethod<&LuaFaceInfo::getFaceAction>)
            .done();
        ClassBuilder<LuaHandInfo>("LuaHandInfo", "LuaHandInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getHandCount", viewMethod<&LuaHandInfo::getHandCount>)
            .method("getHandKeyPoint", viewMethod<&LuaHandInfo::getHandKeyPoint>)
            .method("getHandExtensionPoints", viewMethod<&LuaHandInfo::getHandExtensionPoints>)
            .method("getHandRect", viewMethod<&LuaHandInfo::getHandRect>)
            .method("getHandId", viewMethod<&LuaHandInfo::getHandId>)
            .method("getAction", viewMethod<&LuaHandInfo::getAction>)
            .done();
        ClassBuilder<LuaSkeletonInfo>("LuaSkeletonInfo", "LuaSkeletonInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getSkeletonCount", viewMethod<&LuaSkeletonInfo::getSkeletonCount>)
            .method("getWidth", viewMethod<&LuaSkeletonInfo::getWidth>)
            .method("getHeight", viewMethod<&LuaSkeletonInfo::getHeight>)
            .method("getSkeletonKeyPoint", viewMethod<&LuaSkeletonInfo::getSkeletonKeyPoint>)
            .method("getSkeletonRect", viewMethod<&LuaSkeletonInfo::getSkeletonRect>)
            .method("getSkeletonID", viewMethod<&LuaSkeletonInfo::getSkeletonID>)
            .done();
        ClassBuilder<LuaFaceBeautyScoreInfo>("LuaFaceBeautyScoreInfo", "LuaFaceBeautyScoreInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceCount", viewMethod<&LuaFaceBeautyScoreInfo::getFaceCount>)
            .method("getLeftPlump", beautyValue<1>)
            .method("getRightPlump", beautyValue<2>)
            .method("getLeftDouble", beautyValue<3>)
            .method("getRightDouble", beautyValue<4>)
            .method("getFace", beautyValue<5>)
            .method("getFaceLong", beautyValue<6>)
            .method("getEye", beautyValue<7>)
            .method("getJaw", beautyValue<8>)
            .method("getFaceWidth", beautyValue<9>)
            .method("getFaceSmooth", beautyValue<10>)
            .method("getNoseWidth", beautyValue<11>)
            .method("getForeHead", beautyValue<12>)
            .method("getChin", beautyValue<13>)
            .method("getLWrinkle", beautyValue<14>)
            .method("getLEyebag", beautyValue<15>)
            .method("getRWrinkle", beautyValue<16>)
            .method("getREyebag", beautyValue<17>)
            .method("getFaceratio", beautyValue<18>)
            .method("getMouthwidth", beautyValue<19>)
            .method("getEyeshape", beautyValue<20>)
            .method("getEyedist", beautyValue<21>)
            .method("getEyebrowdist", beautyValue<22>)
            .method("getFaceBeautyScore", viewMethod<&LuaFaceBeautyScoreInfo::getFaceBeautyScore>)
            .done();
        ClassBuilder<LuaFaceFiveInfo>("LuaFaceFiveInfo", "LuaFaceFiveInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getBeautyID", viewMethod<&LuaFaceFiveInfo::getBeautyID>)
            .method("getFacePartScore", viewMethod<&LuaFaceFiveInfo::getFacePartScore>)
            .done();
        ClassBuilder<LuaAvatarDriveInfo>("LuaAvatarDriveInfo", "LuaAvatarDriveInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getAvatarDriveCount", viewMethod<&LuaAvatarDriveInfo::getAvatarDriveCount>)
            .method("getAvatarDriveInfoID", viewMethod<&LuaAvatarDriveInfo::getAvatarDriveInfoID>)
            .method("getAvatarDriveInfoState", viewMethod<&LuaAvatarDriveInfo::getAvatarDriveInfoState>)
            .done();
        ClassBuilder<LuaJointInfo>("LuaJointInfo", "LuaJointInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getNumber", viewMethod<&LuaJointInfo::getNumber>)
            .method("getPositionX", viewMethod<&LuaJointInfo::getPositionX>)
            .method("getPositionY", viewMethod<&LuaJointInfo::getPositionY>)
            .method("getDetect", viewMethod<&LuaJointInfo::getDetect>)
            .done();
        ClassBuilder<LuaBlingInfo>("LuaBlingInfo", "LuaBlingInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getCornersCount", viewMethod<&LuaBlingInfo::getCornersCount>)
            .method("getCornersPoint", viewMethod<&LuaBlingInfo::getCornersPoint>)
            .method("getCornersQuality", viewMethod<&LuaBlingInfo::getCornersQuality>)
            .attribute("blingInfo", blingRecordGet, blingRecordSet)
            .done();
        ClassBuilder<LuaGazeInfo>("LuaGazeInfo", "LuaGazeInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceId", viewMethod<&LuaGazeInfo::getFaceId>)
            .method("getLeftEyePos2D", gazeVector<VRC::Vec2, &LuaGazeInfo::Face::leye_pos2d>)
            .method("getRightEyePos2D", gazeVector<VRC::Vec2, &LuaGazeInfo::Face::reye_pos2d>)
            .method("getLeftEyeGaze2D", gazeVector<VRC::Vec2, &LuaGazeInfo::Face::leye_gaze2d>)
            .method("getRightEyeGaze2D", gazeVector<VRC::Vec2, &LuaGazeInfo::Face::reye_gaze2d>)
            .method("getLeftEyePos3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::leye_pos>)
            .method("getRightEyePos3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::reye_pos>)
            .method("getLeftEyeGaze3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::leye_gaze>)
            .method("getRightEyeGaze3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::reye_gaze>)
            .method("getMidEyeGaze3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::mid_gaze>)
            .method("getHeadR3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::head_r>)
            .method("getHeadT3D", gazeVector<VRC::Vec3, &LuaGazeInfo::Face::head_t>)
            .attribute<&LuaGazeInfo::face_count>("face_count")
            .attribute<&LuaGazeInfo::width>("width")
            .attribute<&LuaGazeInfo::height>("height")
            .done();
        ClassBuilder<LuaFaceExpressionInfo>("LuaFaceExpressionInfo", "LuaFaceExpressionInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceCount", viewMethod<&LuaFaceExpressionInfo::getFaceCount>)
            .method("getAge", viewMethod<&LuaFaceExpressionInfo::getAge>)
            .method("getBoyProb", viewMethod<&LuaFaceExpressionInfo::getBoyProb>)
            .method("getAttractive", viewMethod<&LuaFaceExpressionInfo::getAttractive>)
            .method("getExpressionType", viewMethod<&LuaFaceExpressionInfo::getExpressionType>)
            .done();
        ClassBuilder<LuaFacePetInfo>("LuaFacePetInfo", "LuaFacePetInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceCount", viewMethod<&LuaFacePetInfo::getFaceCount>)
            .method("getFaceType", viewMethod<&LuaFacePetInfo::getFaceType>)
            .method("getFaceRect", viewMethod<&LuaFacePetInfo::getFaceRect>)
            .method("getFaceRoll", viewMethod<&LuaFacePetInfo::getFaceRoll>)
            .method("getFacePitch", viewMethod<&LuaFacePetInfo::getFacePitch>)
            .method("getFaceYaw", viewMethod<&LuaFacePetInfo::getFaceYaw>)
            .method("getFaceID", viewMethod<&LuaFacePetInfo::getFaceID>)
            .done();
        ClassBuilder<LuaGenderInfo>("LuaGenderInfo", "LuaGenderInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("isMan", viewMethod<&LuaGenderInfo::isMan>)
            .done();
        ClassBuilder<LuaBuildingSegInfo>("LuaBuildingSegInfo", "LuaBuildingSegInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getShiftX", viewMethod<&LuaBuildingSegInfo::getShiftX>)
            .method("getShiftY", viewMethod<&LuaBuildingSegInfo::getShiftY>)
            .method("getWidth", viewMethod<&LuaBuildingSegInfo::getWidth>)
            .method("getHeight", viewMethod<&LuaBuildingSegInfo::getHeight>)
            .done();
        ClassBuilder<LuaClothesSegInfo>("LuaClothesSegInfo", "LuaClothesSegInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getShiftX", viewMethod<&LuaClothesSegInfo::getShiftX>)
            .method("getShiftY", viewMethod<&LuaClothesSegInfo::getShiftY>)
            .method("getLeft", viewMethod<&LuaClothesSegInfo::getLeft>)
            .method("getTop", viewMethod<&LuaClothesSegInfo::getTop>)
            .method("getRight", viewMethod<&LuaClothesSegInfo::getRight>)
            .method("getBottom", viewMethod<&LuaClothesSegInfo::getBottom>)
            .method("getWidth", viewMethod<&LuaClothesSegInfo::getWidth>)
            .method("getHeight", viewMethod<&LuaClothesSegInfo::getHeight>)
            .done();
        ClassBuilder<LuaSceneInfo>("LuaSceneInfo", "LuaSceneInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getResult", viewMethod<&LuaSceneInfo::getResult>)
            .method("getScene", viewMethod<&LuaSceneInfo::getScene>)
            .done();
        ClassBuilder<LuaObjectInfo>("LuaObjectInfo", "LuaObjectInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getCount", viewMethod<&LuaObjectInfo::getCount>)
            .method("getType", viewMethod<&LuaObjectInfo::getType>)
            .method("getObjectRect", viewMethod<&LuaObjectInfo::getObjectRect>)
            .done();
        ClassBuilder<LuaMugInfo>("LuaMugInfo", "LuaMugInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getMugCount", viewMethod<&LuaMugInfo::getMugCount>)
            .method("getMugRect", viewMethod<&LuaMugInfo::getMugRect>)
            .method("getPoint", viewMethod<&LuaMugInfo::getPoint>)
            .method("getProb", viewMethod<&LuaMugInfo::getProb>)
            .method("getId", viewMethod<&LuaMugInfo::getId>)
            .attribute<&LuaMugInfo::mug_count>("mug_count")
            .attribute("mugRect", recordArrayFieldGet<&LuaMugInfo::mugRect>, recordArrayFieldSet<&LuaMugInfo::mugRect>)
            .attribute("points", recordArrayFieldGet<&LuaMugInfo::points>, recordArrayFieldSet<&LuaMugInfo::points>)
            .attribute<&LuaMugInfo::probs>("probs")
            .attribute<&LuaMugInfo::ids>("ids")
            .done();
        ClassBuilder<LuaTeethInfo>("LuaTeethInfo", "LuaTeethInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getFaceCount", viewMethod<&LuaTeethInfo::getFaceCount>)
            .method("getPoint", viewMethod<&LuaTeethInfo::getPoint>)
            .method("getId", viewMethod<&LuaTeethInfo::getId>)
            .attribute<&LuaTeethInfo::face_count>("face_count")
            .attribute("points", recordArrayFieldGet<&LuaTeethInfo::points>,
                       recordArrayFieldSet<&LuaTeethInfo::points>)
            .attribute<&LuaTeethInfo::ids>("ids")
            .done();
        ClassBuilder<LuaNailInfo>("LuaNailInfo", "LuaNailInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getNailCount", viewMethod<&LuaNailInfo::getNailCount>)
            .method("getNailRect", viewMethod<&LuaNailInfo::getNailRect>)
            .method("getPoint", viewMethod<&LuaNailInfo::getPoint>)
            .method("getCls", viewMethod<&LuaNailInfo::getCls>)
            .attribute<&LuaNailInfo::nailRtNum>("nailRtNum")
            .attribute("nailRects", recordArrayFieldGet<&LuaNailInfo::nailRects>,
                       recordArrayFieldSet<&LuaNailInfo::nailRects>)
            .attribute("points", recordArrayFieldGet<&LuaNailInfo::points>, recordArrayFieldSet<&LuaNailInfo::points>)
            .attribute<&LuaNailInfo::cls>("cls")
            .done();
        ClassBuilder<LuaTrackingArInfo>("LuaTrackingArInfo", "LuaTrackingArInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getObjectId", viewMethod<&LuaTrackingArInfo::getObjectId>)
            .method("getStatus", viewMethod<&LuaTrackingArInfo::getStatus>)
            .method("getAccuracy", viewMethod<&LuaTrackingArInfo::getAccuracy>)
            .method("isMirrored", viewMethod<&LuaTrackingArInfo::isMirrored>)
            .method("getPose", viewMethod<&LuaTrackingArInfo::getPose>)
            .attribute<&LuaTrackingArInfo::objectTrackInfo>("objectTrackInfo")
            .done();
        ClassBuilder<LuaMattingInfo>("LuaMattingInfo", "LuaMattingInfo")
            .constructor()
            .base<BaseLuaObject>()
            .method("getWidth", viewMethod<&LuaMattingInfo::getWidth>)
            .method("getHeight", viewMethod<&LuaMattingInfo::getHeight>)
            .method("getData", viewMethod<&LuaMattingInfo::getData>)
            .method("getPixelFormat", viewMethod<&LuaMattingInfo::getPixelFormat>)
            .method("getResultRect", viewMethod<&LuaMattingInfo::getResultRect>)
            .done();
        registerSwapperView<LuaSwapperMeInfo>("LuaSwapperMeInfo");
        registerSwapperView<LuaSwapperMeEventInfo>("LuaSwapperMeEventInfo");
    });
}

}  // namespace script
}  // namespace VQE
