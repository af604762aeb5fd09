#include "effect/effect_framework/algorithm/AlgorithmFactory.h"

#include <mutex>
#include <unordered_map>

#include "effect/algorithm/ArScan/ARScanAlgorithm.h"
#include "effect/algorithm/ExpressionDetect/ExpressionDetectAlgorithm.h"
#include "effect/algorithm/Face3DMesh/Face3DMeshAlgorithm.h"
#include "effect/algorithm/FaceAttributes/FaceAttributesAlgorithm.h"
#include "effect/algorithm/FaceCatDetect/FaceCatDetectAlgorithm.h"
#include "effect/algorithm/FaceDetect/FaceDetectAlgorithmZV.h"
#include "effect/algorithm/HandDetect/HandDetectAlgorithmBase.h"
#include "effect/algorithm/HeadSegment/HeadSegmentAlgorithm.h"
#include "effect/algorithm/SkeletonDetect/SkeletonDetect2Algorithm.h"
#include "effect/algorithm/TarselDetect/TarselDetectAlgorithm.h"
#include "effect/algorithm/Slam/BuildinSlamAlgorithm.h"
#include "effect/algorithm/Slam/TarnSlamAlgorithm.h"
#include "effect/base/SlamCameraFactory.h"
#include "foundation/log/VQELog.h"

namespace VQE {

namespace {

std::mutex s_mutex;
std::unordered_map<AlgorithmBits, AlgorithmFactory::Creator>& registry() {
    static std::unordered_map<AlgorithmBits, AlgorithmFactory::Creator> s_algorithmRegistration;
    return s_algorithmRegistration;
}

}  // namespace

void AlgorithmFactory::registerAlgorithm(const AlgorithmBits& bits, Creator creator) {
    std::lock_guard<std::mutex> lock(s_mutex);
    registry().erase(bits);
    registry().emplace(bits, std::move(creator));
}

std::unique_ptr<AlgorithmInterface> AlgorithmFactory::makeAlgorthm(const AlgorithmBits& bits) {
    std::lock_guard<std::mutex> lock(s_mutex);
    auto it = registry().find(bits);
    if (it == registry().end() || !it->second) return nullptr;
    return std::unique_ptr<AlgorithmInterface>(it->second());
}

void AlgorithmFactory::clearForTesting() {
    std::lock_guard<std::mutex> lock(s_mutex);
    registry().clear();
}

void registerSlamAlgorithm(PlaneTrackerCreator planeTracker, AlgorithmFactory::Creator platformTracker) {
    AlgorithmBits bit3;
    bit3.set(3);
    AlgorithmFactory::registerAlgorithm(bit3, [planeTracker]() { return planeTracker ? planeTracker(8) : nullptr; });
    AlgorithmBits bit17;
    bit17.set(17);
    SlamCameraFactory::SupportChecker checker = SlamCameraFactory::supportChecker.load();
    if (checker && checker() && platformTracker) {
        AlgorithmFactory::registerAlgorithm(bit17, platformTracker);
        return;
    }
    AlgorithmFactory::registerAlgorithm(bit17,
                                        [planeTracker]() { return planeTracker ? planeTracker(131072) : nullptr; });
    VQE_LOG(3, "ERROR\xEF\xBC\x9ASlamAlgorithm: do not support VQE_REQUIREMENT_AR_SHARE");
}

void registerBuiltInAlgorithm() {
    // Each detector wrapper registers its creator here, in the order face,
    // skeleton, SLAM, cat face, hand, code scanning, 3D mesh, head
    // segmentation, expression, AR scan, face attributes.  A second effect
    // manager's initialisation registers the same creators again.
    FaceDetectAlgorithmZV::registerAlgorithm();
    SkeletonDetect2Algorithm::registerAlgorithm();
    registerSlamAlgorithm([](uint64_t bits) -> AlgorithmInterface* { return new TarnSlamAlgorithm(int(bits)); },
                          []() -> AlgorithmInterface* { return new BuildinSlamAlgorithm(); });
    FaceCatDetectAlgorithm::registerAlgorithm();
    HandDetectAlgorithmBase::registerAlgorithm();
    TarselDetectAlgorithm::registerAlgorithm();
    Face3DMeshAlgorithm::registerAlgorithm();
    HeadSegmentAlgorithm::registerAlgorithm();
    ExpressionDetectAlgorithm::registerAlgorithm();
    ARScanAlgorithm::registerAlgorithm();
    FaceAttributesAlgorithm::registerAlgorithm();
}

}  // namespace VQE
