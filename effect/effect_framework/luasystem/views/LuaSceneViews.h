#pragma once
// Script views of the bling, segmentation-parameter and face-swapper results
// (see LuaFaceViews.h for the rules every view follows).

#include <cstdint>
#include <optional>

#include "effect/api/vqe_script_geometry.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBling.h"
#include "effect/effect_framework/algorithm/AlgorithmResultBuildingSeg.h"
#include "effect/effect_framework/algorithm/AlgorithmResultClothesSeg.h"
#include "effect/effect_framework/luasystem/BaseLuaObject.h"

class LuaBlingInfo : public BaseLuaObject {
public:
    LuaBlingInfo() = default;
    explicit LuaBlingInfo(const algorithm_result_bling_st& record) : blingInfo(record) {}
    const char* getClassName() const override { return "LuaBlingInfo"; }

    int getCornersCount() const { return blingInfo.corners_count; }
    std::optional<vqe_fpoint> getCornersPoint(int i) const {
        if (!inRange(i)) return std::nullopt;
        return vqe_fpoint{blingInfo.corners[i].x, blingInfo.corners[i].y};
    }
    float getCornersQuality(int i) const { return inRange(i) ? blingInfo.corners[i].quality : 0.0f; }

    algorithm_result_bling_st blingInfo;

private:
    static bool inRange(int i) { return i >= 0 && i < algorithm_result_bling_st::kMaxCorners; }
};

class LuaBuildingSegInfo : public BaseLuaObject {
public:
    LuaBuildingSegInfo() = default;
    explicit LuaBuildingSegInfo(const algorithm_result_buildingSegParam_st& p) : m_param(p) {}
    const char* getClassName() const override { return "LuaBuildingSegInfo"; }

    float getShiftX() const { return m_param.shiftX; }
    float getShiftY() const { return m_param.shiftY; }
    int getWidth() const { return m_param.width; }
    int getHeight() const { return m_param.height; }

private:
    algorithm_result_buildingSegParam_st m_param;
};

class LuaClothesSegInfo : public BaseLuaObject {
public:
    LuaClothesSegInfo() = default;
    explicit LuaClothesSegInfo(const algorithm_result_clothesSegParam_st& p) : m_param(p) {}
    const char* getClassName() const override { return "LuaClothesSegInfo"; }

    float getShiftX() const { return m_param.shiftX; }
    float getShiftY() const { return m_param.shiftY; }
    int getLeft() const { return m_param.left; }
    int getTop() const { return m_param.top; }
    int getRight() const { return m_param.right; }
    int getBottom() const { return m_param.bottom; }
    int getWidth() const { return m_param.width; }
    int getHeight() const { return m_param.height; }

private:
    algorithm_result_clothesSegParam_st m_param;
};

// The face swapper's views carry no data: every getter answers 0, false or nothing.
class LuaSwapperMeInfo : public BaseLuaObject {
public:
    const char* getClassName() const override { return "LuaSwapperMeInfo"; }
};

class LuaSwapperMeEventInfo : public BaseLuaObject {
public:
    const char* getClassName() const override { return "LuaSwapperMeEventInfo"; }
};
