#pragma once
// The point, record and parameter types of the scene engine's four face point
// generators (profiles tolvane, tolvane_new, pomel and sevik).  The point,
// control-point and vertex types are the face-distortion generators' own,
// named into each profile's namespace; only the organ records and the small
// enumerations are the engine's.
//
// Positions are pixels of the output texture, single precision.

#include <cstddef>
#include <cstdint>

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "effect/Features/FaceDistortionV3/FacePointGeometry.h"
#include "effect/Features/FaceDistortionV3/Lmfiveorgan.h"
#include "effect/Features/FaceDistortionV3/OrganValueArray.h"

namespace LustrinEngine {
namespace namespace_tolvane {

using VQE::clamp_;
using VQE::distance;
using VQE::Point2f_;
using RepresentInfo_ = VQE::RepresentInfo;
using BasicMeshVertex_ = VQE::BasicMeshVertex;
// The 19 organ floats, facesmooth last.
using Lmfiveorgan = VQE::Lmfiveorgan_st;
// One record of an offset table: landmark (truncated), dx, dy.
using OffsetRecord = VQE::face_mesh_ops::OffsetRow;

// The eye style; the calling components name the values ONE to FIVE.
enum LEYEType : int32_t { LEYE_ONE = 0, LEYE_TWO = 1, LEYE_THREE = 2, LEYE_FOUR = 3, LEYE_FIVE = 4 };
// Which of the two cheekbone and jawbone tables a generator reads.
enum LCHEEKBONEType : int32_t { LCHEEKBONE_ONE = 0, LCHEEKBONE_TWO = 1 };
enum LJAWBONEType : int32_t { LJAWBONE_ONE = 0, LJAWBONE_TWO = 1 };
// The frame's orientation in degrees.
enum eOrient_ : int32_t { eOrient_0 = 0, eOrient_90 = 90, eOrient_180 = 180, eOrient_270 = 270 };

// Sign of the across-axis of this profile's face frame; nothing changes it.
constexpr float tolvane_direc = -1.f;

static_assert(sizeof(Point2f_) == 8, "two floats");
static_assert(sizeof(RepresentInfo_) == 12, "index, dx, dy");
static_assert(sizeof(BasicMeshVertex_) == 20, "x, y, z, u, v");
static_assert(sizeof(Lmfiveorgan) == 19 * sizeof(float), "19 organ floats");
static_assert(sizeof(OffsetRecord) == 12, "index as a float, dx, dy");
static_assert(sizeof(LEYEType) == 4 && sizeof(LCHEEKBONEType) == 4 && sizeof(LJAWBONEType) == 4 &&
                  sizeof(eOrient_) == 4,
              "32-bit enumerations");

}  // namespace namespace_tolvane

namespace namespace_tolvane_new {

using namespace_tolvane::BasicMeshVertex_;
using namespace_tolvane::clamp_;
using namespace_tolvane::distance;
using namespace_tolvane::eOrient_;
using namespace_tolvane::LCHEEKBONEType;
using namespace_tolvane::LEYEType;
using namespace_tolvane::LJAWBONEType;
using namespace_tolvane::OffsetRecord;
using namespace_tolvane::Point2f_;
using namespace_tolvane::RepresentInfo_;

// tolvane's 19 floats with moveye after rotateeye, and vface (in place of
// facesmooth) and temple at the end.
struct LmfiveorganNew : VQE::OrganValueArray<LmfiveorganNew, 21> {
    float zoomeye = 0.f;
    float fareye = 0.f;
    float rotateeye = 0.f;
    float moveye = 0.f;
    float zoomnose = 0.f;
    float movnose = 0.f;
    float zoommouth = 0.f;
    float movmouth = 0.f;
    float movchin = 0.f;
    float zoomforehead = 0.f;
    float zoomface = 0.f;
    float cutface = 0.f;
    float zoomcheekbone = 0.f;
    float zoomjawbone = 0.f;
    float draglips = 0.f;
    float cornereye = 0.f;
    float smallface = 0.f;
    float lipenhance = 0.f;
    float pointychin = 0.f;
    float vface = 0.f;
    float temple = 0.f;
};
static_assert(VQE::isOrganValueArray<LmfiveorganNew>(), "a plain array of 21 floats");
static_assert(offsetof(LmfiveorganNew, temple) == 20 * sizeof(float), "entries in their fixed order");

// This profile's frame turns the other way.
constexpr float tolvane_direc = 1.f;

}  // namespace namespace_tolvane_new

namespace namespace_pomel {

using namespace_tolvane::BasicMeshVertex_;
using namespace_tolvane::clamp_;
using namespace_tolvane::distance;
using namespace_tolvane::eOrient_;
using namespace_tolvane::OffsetRecord;
using namespace_tolvane::Point2f_;
using namespace_tolvane::RepresentInfo_;

// 20 floats: moveye after rotateeye, no facesmooth, shrinkchin last.
struct Lmfiveorgan : VQE::OrganValueArray<Lmfiveorgan, 20> {
    float zoomeye = 0.f;
    float fareye = 0.f;
    float rotateeye = 0.f;
    float moveye = 0.f;
    float zoomnose = 0.f;
    float movnose = 0.f;
    float zoommouth = 0.f;
    float movmouth = 0.f;
    float movchin = 0.f;
    float zoomforehead = 0.f;
    float zoomface = 0.f;
    float cutface = 0.f;
    float zoomcheekbone = 0.f;
    float zoomjawbone = 0.f;
    float draglips = 0.f;
    float cornereye = 0.f;
    float smallface = 0.f;
    float lipenhance = 0.f;
    float pointychin = 0.f;
    float shrinkchin = 0.f;
};
static_assert(VQE::isOrganValueArray<Lmfiveorgan>(), "a plain array of 20 floats");
static_assert(offsetof(Lmfiveorgan, shrinkchin) == 19 * sizeof(float), "entries in their fixed order");

// pomel's own eye style enumeration, of the same values as tolvane's.
enum LEYEType : int32_t { LEYE_ONE = 0, LEYE_TWO = 1, LEYE_THREE = 2, LEYE_FOUR = 3, LEYE_FIVE = 4 };
static_assert(sizeof(LEYEType) == 4, "32-bit enumeration");

constexpr float direc_pomel = -1.f;

}  // namespace namespace_pomel

namespace namespace_sevik {

using namespace_tolvane::clamp_;
using namespace_tolvane::distance;
using namespace_tolvane::LEYEType;
using namespace_tolvane::OffsetRecord;
using namespace_tolvane::Point2f_;
// sevik's spellings of the control-point and vertex records.
using VQE::BasicMeshVertex;
using VQE::RepresentInfo;
// tolvane's 19 floats, facesmooth last.
using namespace_tolvane::Lmfiveorgan;

constexpr float direc = -1.f;

}  // namespace namespace_sevik
}  // namespace LustrinEngine
