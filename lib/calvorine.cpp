// The shared library's own translation unit.  The modules are linked in whole;
// only functions marked VQE_EXPORT are visible to callers.
#include <cstdio>

#include "effect/effect_framework/luasystem/EngineScriptHost.h"
#include "inference/core/Thrustor.h"
#include "vision/api/ActionApi.h"
#include "vision/api/JointsApi.h"
#include "vision/api/SkeletonApi.h"
#include "vision/modules/SegmentationModules.h"
#include "vision/modules/FaceNewLandmark/src/FaceNewLandmarkModuleTable.h"
#include "vision/modules/catface/CatFaceModule.h"
#include "vision/modules/petface/PetFaceModule.h"
#include "vision/modules/face/src/FaceModuleApi.h"
#include "vision/modules/faceattr/src/FaceAttrModuleTable.h"
#include "vision/modules/faceattr/src/FaceBeautyModuleTable.h"
#include "vision/modules/facefitting/src/FaceFittingModuleTable.h"
#include "vision/modules/head3d/src/Head3dModuleTable.h"
#include "vision/modules/facepartbeauty/src/FacePartBeautyModuleTable.h"
#include "vision/modules/facegan/src/GanInterface.h"
#include "vision/modules/foot/src/FootModuleTable.h"
#include "vision/modules/gaze_estimation/src/GazeModuleTable.h"
#include "vision/modules/hand/HandModule.h"
#include "vision/modules/hdrnet/src/HdrnetInterface.h"
#include "vision/modules/matting/src/MattingModuleTable.h"
#include "vision/modules/matting_contour/src/MattingContourModuleTable.h"
#include "vision/modules/nail/src/NailModuleTable.h"
#include "vision/modules/snapshot/src/SnapShotModuleTable.h"
#include "vision/modules/teeth/src/TeethModuleTable.h"
#include "vision/modules/ar_scan/src/core/ArScanModuleTable.h"

namespace {

// Runs once when the library is loaded.
__attribute__((constructor)) void AnnounceEngineVersion() {
    std::printf("brevalto version: %s\n", brevalto::kEngineVersion);
    std::fflush(stdout);
}

// The vision modules built into the library publish their tables, so the
// algorithm graph's nodes and the detector wrappers reach them.
__attribute__((constructor)) void RegisterVisionModules() {
    vorpa::face2::RegisterFaceModule();
    vorpa::attr::RegisterFaceAttrModule();
    vorpa::beauty::RegisterFaceBeautyModule();
    vorpa::RegisterSegmentationModules();
    vorpa::hand::RegisterHandModule();
    vorpa::RegisterPortraitMattingModule();
    vorpa::RegisterSnapShotModule();
    vorpa::RegisterMattingContourModule();
    vorpa::RegisterNailModule();
    vorpa::RegisterFootModule();
    vorpa::RegisterTeethModule();
    vorpa::RegisterArScanModule();
    vorpa::RegisterFaceFittingModule();
    vorpa::RegisterHead3dModule();
    vorpa::RegisterFaceNewLandmarkModule();
    vorpa::RegisterFacePartBeautyModule();
    vorpa::RegisterGazeModule();
    vision::registerSkeletonModule();
    vision::registerActionDetectionModule();
    vision::registerActionRecognitionModule();
    vision::registerJointsModule();
    vorpa::catface::RegisterCatFaceModule();
    vorpa::petface::RegisterPetFaceModule();
    vorpa::hdrnet::RegisterHdrnetModule();
    vorpa::facegan::RegisterFaceGanModule();
}

// Engine instances get their script host (with the effect's script modules),
// and effect handles borrow the current instance's interpreter.
__attribute__((constructor)) void RegisterEngineScriptHost() { VQE::registerEngineScriptHost(); }

}  // namespace
