#pragma once
// The offset tables the engine's face point generators read, under each
// profile's names.  Wherever a profile's table holds the rows of a table the
// face-distortion generators already have, the name refers to that one copy;
// only the 18-row eye shape three of the tolvane family and pomel's eye
// shape six and eye zoom six are data of their own.
//
// A record moves landmark `index` by s (a H + b N) at strength s, H and N the
// profile's face frame.

#include "effect/Features/FaceDistortionV3/FaceMeshOps.h"
#include "effect/Features/LustrinFaceDistortion/LustrinFacePointTypes.h"

namespace LustrinEngine {
namespace face_tables {

using VQE::face_mesh_ops::OffsetRow;

// Eye shape three of tolvane and tolvane_new: the rows of the 16-row table of
// pomel and sevik with 73 and 76 added, landmarks 52-63 then 72-77.
inline constexpr OffsetRow kEyeShapeThreeFull[18] = {
    {52.f, 0.0132073f, -0.0314944f},    {53.f, 0.0286019f, -0.06576f},     {54.f, -0.0448737f, -0.0674407f},
    {55.f, 0.000324493f, 0.000245549f}, {56.f, -0.00528012f, -0.00539051f}, {57.f, 0.00506881f, -0.01707f},
    {58.f, -0.000380762f, 0.000288671f}, {59.f, 0.0448726f, -0.0674406f},  {60.f, -0.0286028f, -0.0657598f},
    {61.f, -0.0130925f, -0.0311294f},   {62.f, -0.00517158f, -0.0173114f}, {63.f, 0.0052114f, -0.00529177f},
    {72.f, 0.0251356f, -0.0857345f},    {73.f, 0.00506881f, -0.01707f},    {74.f, 0.0163351f, -0.0476789f},
    {75.f, -0.0251353f, -0.0857349f},   {76.f, -0.00517158f, -0.0173114f}, {77.f, -0.0163424f, -0.0477536f},
};

// pomel's eye shape six: its eye shape three with no along-term for the
// outer corners 52 and 61.
inline constexpr OffsetRow kEyeShapeSix[16] = {
    {52.f, 0.f, -0.0314944f},           {53.f, 0.0286019f, -0.06576f},     {54.f, -0.0448737f, -0.0674407f},
    {55.f, 0.000324493f, 0.000245549f}, {56.f, -0.00528012f, -0.00539051f}, {57.f, 0.00506881f, -0.01707f},
    {58.f, -0.000380762f, 0.000288671f}, {59.f, 0.0448726f, -0.0674406f},  {60.f, -0.0286028f, -0.0657598f},
    {61.f, 0.f, -0.0311294f},           {62.f, -0.00517158f, -0.0173114f}, {63.f, 0.0052114f, -0.00529177f},
    {72.f, 0.0251356f, -0.0857345f},    {74.f, 0.0163351f, -0.0476789f},   {75.f, -0.0251353f, -0.0857349f},
    {77.f, -0.0163424f, -0.0477536f},
};

// pomel's eye zoom six (its eye type 4).
inline constexpr OffsetRow kEyeZoomSix[18] = {
    {52.f, -0.01804995f, 0.2020349f},   {53.f, 0.0286019f, -0.02576f},      {54.f, -0.02243685f, -0.01642082f},
    {55.f, -0.0973479f, 0.000245549f},  {56.f, -0.0262834f, 0.16237055f},   {57.f, 0.00506881f, 0.179235f},
    {58.f, 0.0781287f, 0.08941447f},    {59.f, 0.045091767f, -0.01269783f}, {60.f, -0.0286028f, -0.0657598f},
    {61.f, 0.f, 0.155647f},             {62.f, -0.00506881f, 0.179235f},    {63.f, 0.00528012f, 0.16441056f},
    {72.f, 0.0251356f, -0.0540835f},    {73.f, -0.05853225f, 0.1803564f},   {74.f, 0.0163351f, -0.0476789f},
    {75.f, -0.0251353f, -0.0857349f},   {76.f, 0.031457324f, 0.11438895f},  {77.f, -0.0163424f, -0.0477536f},
};

}  // namespace face_tables

namespace namespace_tolvane {
namespace ops = VQE::face_mesh_ops;
inline constexpr auto& s_cutface_offset = ops::kCutFace;
inline constexpr auto& s_cheekbone_zoom_offset_1 = ops::kCheekBoneOne;
inline constexpr auto& s_cheekbone_zoom_offset_2 = ops::kCheekBoneTwo;
inline constexpr auto& s_jawbone_zoom_offset_1 = ops::kJawBoneOne;
inline constexpr auto& s_jawbone_zoom_offset_2 = ops::kJawBoneTwo;
inline constexpr auto& s_facesmooth_offset = ops::kFaceSmooth;
inline constexpr auto& s_lips_drag_offset = ops::kDragLips;
inline constexpr auto& s_lipenhance_offset = ops::kLipEnhance;
inline constexpr auto& s_eye_shapetwo_offset = ops::kEyeShapeTwo;
inline constexpr auto& s_eye_shapethree_offset = face_tables::kEyeShapeThreeFull;
inline constexpr auto& s_eye_shapefive_offset = ops::kEyeShapeFive;
inline constexpr auto& s_eye_zoomthree_offset = ops::kEyeZoomThree;
inline constexpr auto& s_eye_zoomfour_offset = ops::kEyeZoomFour;
inline constexpr auto& s_eye_zoomfive_offset = ops::kEyeZoomFive;
}  // namespace namespace_tolvane

namespace namespace_tolvane_new {
namespace ops = VQE::face_mesh_ops;
using namespace_tolvane::s_cheekbone_zoom_offset_1;
using namespace_tolvane::s_cheekbone_zoom_offset_2;
using namespace_tolvane::s_cutface_offset;
using namespace_tolvane::s_eye_shapefive_offset;
using namespace_tolvane::s_eye_shapethree_offset;
using namespace_tolvane::s_eye_shapetwo_offset;
using namespace_tolvane::s_eye_zoomfive_offset;
using namespace_tolvane::s_eye_zoomfour_offset;
using namespace_tolvane::s_eye_zoomthree_offset;
using namespace_tolvane::s_jawbone_zoom_offset_1;
using namespace_tolvane::s_jawbone_zoom_offset_2;
using namespace_tolvane::s_lipenhance_offset;
using namespace_tolvane::s_lips_drag_offset;
inline constexpr auto& s_vface_offset = ops::kVFace;
inline constexpr auto& s_movchin_offset = ops::kMoveChin;
inline constexpr auto& s_chinone_offset = ops::kChinOne;
inline constexpr auto& s_chintwo_offset = ops::kChinTwo;
}  // namespace namespace_tolvane_new

namespace namespace_pomel {
namespace ops = VQE::face_mesh_ops;
using namespace_tolvane::s_cutface_offset;
using namespace_tolvane::s_eye_shapetwo_offset;
using namespace_tolvane::s_eye_zoomfour_offset;
using namespace_tolvane::s_lipenhance_offset;
using namespace_tolvane::s_lips_drag_offset;
// tolvane's first cheekbone and jawbone tables.
inline constexpr auto& s_cheekbone_zoom_offset = ops::kCheekBoneOne;
inline constexpr auto& s_jawbone_zoom_offset = ops::kJawBoneOne;
inline constexpr auto& s_eye_shapethree_offset = ops::kEyeShapeThree;
inline constexpr auto& s_eye_shapesix_offset = face_tables::kEyeShapeSix;
inline constexpr auto& s_eye_zoomsix_offset = face_tables::kEyeZoomSix;
}  // namespace namespace_pomel

namespace namespace_sevik {
namespace ops = VQE::face_mesh_ops;
using namespace_tolvane::s_cutface_offset;
using namespace_tolvane::s_eye_shapefive_offset;
using namespace_tolvane::s_eye_shapetwo_offset;
using namespace_tolvane::s_eye_zoomfive_offset;
using namespace_tolvane::s_eye_zoomfour_offset;
using namespace_tolvane::s_facesmooth_offset;
using namespace_tolvane::s_lipenhance_offset;
using namespace_tolvane::s_lips_drag_offset;
inline constexpr auto& s_cheekbone_zoom_offset = ops::kZoomCheekBone;
inline constexpr auto& s_jawbone_zoom_offset = ops::kZoomJawBone;
inline constexpr auto& s_eye_shapethree_offset = ops::kEyeShapeThree;
}  // namespace namespace_sevik
}  // namespace LustrinEngine
