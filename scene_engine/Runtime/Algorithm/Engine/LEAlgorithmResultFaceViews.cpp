// View getters of the face family: the type's wrapper is made on the first
// read after a clear, brought in line with the type's buffer on every read,
// and hands out the view of an index (null outside the list).
#include "algorithm_graph/Algorithm/FaceNewLandmark/FaceNewLandmarkBuffer.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBufferInterfaces.h"

namespace LustrinEngine {

void logWrongBufferClass(const char* wrapper, std::atomic<bool>& logged) {
    if (logged.exchange(true)) return;
    LE_LOGT(LE_LOG_ERROR, LE_ALGORITHM_TAG, "result buffer is not a %s: read as absent", wrapper);
}

FaceBufferInterface::~FaceBufferInterface() = default;

void FaceBufferInterface::setRawInfo() {
    Zask::FaceBuffer* b = raw();
    if (!b) {
        for (auto& list : m_lists) list.clear();
        return;
    }
    syncViews<Face106Interface>(m_lists[BASE], b->faces);
    syncViews<FaceExtraInterface>(m_lists[EXTRA], b->extras);
    syncViews<FaceMouthMaskInterface>(m_lists[MOUTH], b->mouthMasks);
    syncViews<FaceTeethMaskInterface>(m_lists[TEETH], b->teethMasks);
    syncViews<FaceFaceMaskInterface>(m_lists[FACE_MASK], b->faceMasks);
    syncViews<FaceOcclusionInterface>(m_lists[OCCLUSION], b->occlusions);
}

using FaceAttributeBufferInterface =
    ListBufferInterface<Zask::FaceAttributeBuffer, FaceAttributeInterface, Zask::FaceAttribute,
                        &Zask::FaceAttributeBuffer::attributes>;
using FacePetDetectBufferInterface =
    ListBufferInterface<Zask::FacePetDetectBuffer, FacePetInfoInterface, Zask::FacePetInfo,
                        &Zask::FacePetDetectBuffer::pets>;
using GazeEstimationBufferInterface =
    ListBufferInterface<Zask::GazeEstimationBuffer, GazeEstimationInfoInterface, Zask::GazeEstimationInfo,
                        &Zask::GazeEstimationBuffer::infos>;
using TeethBufferInterface =
    ListBufferInterface<Zask::TeethBuffer, TeethInfoInterface, Zask::TeethInfo, &Zask::TeethBuffer::faces>;
using FaceGanBufferInterface =
    ListBufferInterface<Zask::FaceGanBuffer, FaceGanInfoInterface, Zask::FaceGanInfo, &Zask::FaceGanBuffer::faces>;
using LaughGanBufferInterface =
    ListBufferInterface<Zask::LaughGanBuffer, LaughGanInfoInterface, Zask::LaughGanInfo, &Zask::LaughGanBuffer::faces>;
using FaceNewLandmarkBufferInterface =
    ListBufferInterface<Zask::FaceNewLandmarkBuffer, FaceNewLandmarkInfoInterface, Zask::FaceNewLandmarkInfo,
                        &Zask::FaceNewLandmarkBuffer::landmarks>;

// The face-part-beauty result: one view per face of the configuration
// record, then the configuration view.
class FacePartBeautyBufferInterface : public TypedBufferInterface<Zask::FacePartBeautyBuffer> {
public:
    void setRawInfo() override {
        Zask::FacePartBeautyBuffer* b = raw();
        Zask::FacePartBeautyInfo* info = b ? b->info.get() : nullptr;
        const size_t count = info ? info->faces.size() : 0;
        views().resize(count);
        for (size_t i = 0; i < count; ++i) {
            if (!views()[i]) views()[i] = SharePtr<Object>(new FacePartBeautyInfoInterface());
            static_cast<FacePartBeautyInfoInterface*>(views()[i].get())->setFace(info, i);
        }
        syncView<FacePartBeautyConfigInterface>(m_config, info);
    }
    FacePartBeautyConfigInterface* config() const {
        auto* view = static_cast<FacePartBeautyConfigInterface*>(m_config.get());
        return view && view->record() ? view : nullptr;
    }

protected:
    ~FacePartBeautyBufferInterface() override = default;

private:
    SharePtr<Object> m_config;
};

namespace {

template <class View>
View* faceView(FaceBufferInterface* wrapper, FaceBufferInterface::Slot slot, int index) {
    return wrapper ? viewAt<View>(wrapper->list(slot), index) : nullptr;
}

}  // namespace

Face106Interface* LEAlgorithmResult::getFaceBaseInfo(int index) const {
    return faceView<Face106Interface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE), FaceBufferInterface::BASE,
                                      index);
}
FaceExtraInterface* LEAlgorithmResult::getFaceExtraInfo(int index) const {
    return faceView<FaceExtraInterface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE), FaceBufferInterface::EXTRA,
                                        index);
}
FaceMouthMaskInterface* LEAlgorithmResult::getFaceMouthMask(int index) const {
    return faceView<FaceMouthMaskInterface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE),
                                            FaceBufferInterface::MOUTH, index);
}
FaceTeethMaskInterface* LEAlgorithmResult::getFaceTeethMask(int index) const {
    return faceView<FaceTeethMaskInterface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE),
                                            FaceBufferInterface::TEETH, index);
}
FaceFaceMaskInterface* LEAlgorithmResult::getFaceFaceMask(int index) const {
    return faceView<FaceFaceMaskInterface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE),
                                           FaceBufferInterface::FACE_MASK, index);
}
FaceOcclusionInterface* LEAlgorithmResult::getFaceOcclusion(int index) const {
    return faceView<FaceOcclusionInterface>(wrapperOf<FaceBufferInterface>(ALGORITHM_FACE),
                                            FaceBufferInterface::OCCLUSION, index);
}

FaceAttributeInterface* LEAlgorithmResult::getFaceAttributeInfo(int index) const {
    return listView(wrapperOf<FaceAttributeBufferInterface>(ALGORITHM_EXPRESSION_DETECT), index);
}
GazeEstimationInfoInterface* LEAlgorithmResult::getGazeEstimationInfo(int index) const {
    return listView(wrapperOf<GazeEstimationBufferInterface>(ALGORITHM_GAZE_ESTIMATION), index);
}
TeethInfoInterface* LEAlgorithmResult::getTeethInfo(int index) const {
    return listView(wrapperOf<TeethBufferInterface>(ALGORITHM_TEETH), index);
}
FaceGanInfoInterface* LEAlgorithmResult::getFaceGanInfo(int index) const {
    return listView(wrapperOf<FaceGanBufferInterface>(ALGORITHM_FACE_GAN), index);
}
int LEAlgorithmResult::getLaughGanInfoCount() const {
    return countOf(*this, ALGORITHM_LAUGH_GAN, &Zask::LaughGanBuffer::faces);
}
LaughGanInfoInterface* LEAlgorithmResult::getLaughGanInfo(int index) const {
    return listView(wrapperOf<LaughGanBufferInterface>(ALGORITHM_LAUGH_GAN), index);
}
int LEAlgorithmResult::getFaceNewLandmarkInfoCount() const {
    return countOf(*this, ALGORITHM_FACE_NEW_LANDMARK, &Zask::FaceNewLandmarkBuffer::landmarks);
}
FaceNewLandmarkInfoInterface* LEAlgorithmResult::getFaceNewLandmarkInfo(int index) const {
    return listView(wrapperOf<FaceNewLandmarkBufferInterface>(ALGORITHM_FACE_NEW_LANDMARK), index);
}

FacePetInfoInterface* LEAlgorithmResult::getFacePetInfo(int index) const {
    return listView(wrapperOf<FacePetDetectBufferInterface>(ALGORITHM_FACE_PET_DETECT), index);
}

int LEAlgorithmResult::getCatFacePetInfoCount() const {
    const auto* pets = dynamic_cast<const Zask::FacePetDetectBuffer*>(getResult(ALGORITHM_FACE_PET_DETECT));
    if (!pets) return 0;
    int cats = 0;
    for (const auto& pet : pets->pets) cats += pet && pet->face_pet_type == Zask::FACE_PET_CAT ? 1 : 0;
    return cats;
}

FacePetInfoInterface* LEAlgorithmResult::getCatFacePetInfo(int n) const {
    auto* wrapper = wrapperOf<FacePetDetectBufferInterface>(ALGORITHM_FACE_PET_DETECT);
    if (!wrapper || n < 0 || static_cast<size_t>(n) >= wrapper->views().size()) return nullptr;
    int seen = -1;
    for (size_t i = 0; i < wrapper->views().size(); ++i) {
        FacePetInfoInterface* view = wrapper->at(static_cast<int>(i));
        if (view && view->record() && view->record()->face_pet_type == Zask::FACE_PET_CAT && ++seen == n) return view;
    }
    return nullptr;
}

FacePartBeautyInfoInterface* LEAlgorithmResult::getFacePartBeautyInfo(int index) const {
    auto* wrapper = wrapperOf<FacePartBeautyBufferInterface>(ALGORITHM_FACE_PART_BEAUTY);
    return wrapper ? viewAt<FacePartBeautyInfoInterface>(wrapper->views(), index) : nullptr;
}

FacePartBeautyConfigInterface* LEAlgorithmResult::getFacePartBeautyInfoConfig() const {
    auto* wrapper = wrapperOf<FacePartBeautyBufferInterface>(ALGORITHM_FACE_PART_BEAUTY);
    return wrapper ? wrapper->config() : nullptr;
}

}  // namespace LustrinEngine
