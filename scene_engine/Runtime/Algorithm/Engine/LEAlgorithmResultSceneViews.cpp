// View getters of 3D fitting, recognition, SLAM and tracking results.
#include <algorithm>

#include "scene_engine/Runtime/Algorithm/Advanced/LTGFaceResultViews.h"
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSceneResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBufferInterfaces.h"

namespace LustrinEngine {

namespace {

using FaceFittingBufferInterface =
    ListAndOneBufferInterface<Zask::FaceFittingBuffer, FaceMeshInfoInterface, Zask::FaceMeshInfo,
                              &Zask::FaceFittingBuffer::meshes, FaceMeshConfigInterface, Zask::FaceMeshConfig,
                              &Zask::FaceFittingBuffer::config>;
using HeadFittingBufferInterface = ListBufferInterface<Zask::HeadFittingBuffer, HeadFittingInfoInterface,
                                                       Zask::HeadFittingInfo, &Zask::HeadFittingBuffer::heads>;
using AvatarDriveBufferInterface = ListBufferInterface<Zask::AvatarDriveBuffer, AvatarDriveInfoInterface,
                                                       Zask::AvatarDriveInfo, &Zask::AvatarDriveBuffer::infos>;
using ObjectDetectBufferInterface = ListBufferInterface<Zask::ObjectDetectBuffer, ObjectDetectInfoInterface,
                                                        Zask::ObjectDetectInfo, &Zask::ObjectDetectBuffer::objects>;
using SceneRecogBufferInterface = ListBufferInterface<Zask::SceneRecognitionBuffer, SceneRecogInfoInterface,
                                                      Zask::SceneRecogInfo, &Zask::SceneRecognitionBuffer::classes>;
using MugBufferInterface =
    ListBufferInterface<Zask::MugBuffer, MugResultInterface, Zask::MugResult, &Zask::MugBuffer::mugs>;
using CatFaceBufferInterface =
    ListBufferInterface<Zask::CatFaceBuffer, CatFaceInterface, Zask::CatFace, &Zask::CatFaceBuffer::faces>;
using ARScanBufferInterface =
    ListBufferInterface<Zask::ARScanBuffer, ARScanInfoInterface, Zask::ARScanInfo, &Zask::ARScanBuffer::infos>;
using TarselBufferInterface =
    ListBufferInterface<Zask::TasrelBuffer, TarselInfoInterface, Zask::TasrelInfo, &Zask::TasrelBuffer::codes>;
using BlingBufferInterface =
    SingleBufferInterface<Zask::BlingBuffer, BlingResultInterface, Zask::BlingResult, &Zask::BlingBuffer::result>;
using TrackingArBufferInterface = SingleBufferInterface<Zask::TrackingArBuffer, TrackingArInfoInterface,
                                                        Zask::TrackingArInfo, &Zask::TrackingArBuffer::info>;

// The SLAM result: a result view on the first record, a circle view on the circle.
class SlamBufferInterface : public TypedBufferInterface<Zask::SlamBuffer> {
public:
    void setRawInfo() override {
        Zask::SlamBuffer* b = raw();
        Zask::SlamResult* result = b ? b->result.get() : nullptr;
        Zask::SlamCircle* circle = b ? b->circle.get() : nullptr;
        if (result || m_result) syncView<SlamResultInterface>(m_result, result);
        if (circle || m_circle) syncView<SlamCircleInterface>(m_circle, circle);
    }
    SlamResultInterface* result() const {
        auto* view = static_cast<SlamResultInterface*>(m_result.get());
        return view && view->record() ? view : nullptr;
    }
    SlamCircleInterface* circle() const {
        auto* view = static_cast<SlamCircleInterface*>(m_circle.get());
        return view && view->record() ? view : nullptr;
    }

protected:
    ~SlamBufferInterface() override = default;

private:
    SharePtr<Object> m_result;
    SharePtr<Object> m_circle;
};

// The memoji-match result: resource, embedding and message views.
class MemojiMatchBufferInterface : public TypedBufferInterface<Zask::MemojiMatchBuffer> {
public:
    void setRawInfo() override {
        Zask::MemojiMatchBuffer* b = raw();
        if (!b) return;
        syncView<MemojiMatchResourceInfoInterface>(m_resource, b->resource.get());
        syncView<MemojiMatchEmbeddingInfoInterface>(m_embedding, b->embedding.get());
        syncView<MemojiMatchMessageInterface>(m_message, b);
    }
    MemojiMatchMessageInterface* message() const { return static_cast<MemojiMatchMessageInterface*>(m_message.get()); }

protected:
    ~MemojiMatchBufferInterface() override = default;

private:
    SharePtr<Object> m_resource;
    SharePtr<Object> m_embedding;
    SharePtr<Object> m_message;
};

// The after-effect result: one view on the first score, in the plain wrapper.
class AfterEffectViews : public TypedBufferInterface<Zask::AfterEffectBuffer> {
protected:
    ~AfterEffectViews() override = default;
};

}  // namespace

int LEAlgorithmResult::getFaceFittingCount() const {
    return countOf(*this, ALGORITHM_FACE_FITTING, &Zask::FaceFittingBuffer::meshes);
}
FaceMeshInfoInterface* LEAlgorithmResult::getFaceMeshInfo(int index) const {
    return listView(wrapperOf<FaceFittingBufferInterface>(ALGORITHM_FACE_FITTING), index);
}
FaceMeshConfigInterface* LEAlgorithmResult::getFaceMeshConfig() const {
    return singleView(wrapperOf<FaceFittingBufferInterface>(ALGORITHM_FACE_FITTING));
}
int LEAlgorithmResult::getHeadFittingInfoCount() const {
    return countOf(*this, ALGORITHM_HEAD_FITTING, &Zask::HeadFittingBuffer::heads);
}
HeadFittingInfoInterface* LEAlgorithmResult::getHeadFittingInfo(int index) const {
    return listView(wrapperOf<HeadFittingBufferInterface>(ALGORITHM_HEAD_FITTING), index);
}
AvatarDriveInfoInterface* LEAlgorithmResult::getAvatarDriveInfo(int index) const {
    return listView(wrapperOf<AvatarDriveBufferInterface>(ALGORITHM_AVATAR_DRIVE), index);
}
int LEAlgorithmResult::getObjectDetectInfoCount() const {
    return countOf(*this, ALGORITHM_OBJECT_DETECT, &Zask::ObjectDetectBuffer::objects);
}
ObjectDetectInfoInterface* LEAlgorithmResult::getObjectDetectInfo(int index) const {
    return listView(wrapperOf<ObjectDetectBufferInterface>(ALGORITHM_OBJECT_DETECT), index);
}
int LEAlgorithmResult::getObjectDetectType() const {
    const auto* objects = dynamic_cast<const Zask::ObjectDetectBuffer*>(getResult(ALGORITHM_OBJECT_DETECT));
    if (!objects || objects->objects.empty() || !objects->objects[0]) return 0;
    return objects->objects[0]->kind;
}
int LEAlgorithmResult::getSceneRecogInfoCount() const {
    return countOf(*this, ALGORITHM_SCENE_RECOGNITION, &Zask::SceneRecognitionBuffer::classes);
}
SceneRecogInfoInterface* LEAlgorithmResult::getSceneRecogInfo(int index) const {
    return listView(wrapperOf<SceneRecogBufferInterface>(ALGORITHM_SCENE_RECOGNITION), index);
}
int LEAlgorithmResult::getSceneRecogInfoChoose() const {
    const auto* scene = dynamic_cast<const Zask::SceneRecognitionBuffer*>(getResult(ALGORITHM_SCENE_RECOGNITION));
    return scene ? scene->chosen : -1;
}
MugResultInterface* LEAlgorithmResult::getMugInfo(int index) const {
    return listView(wrapperOf<MugBufferInterface>(ALGORITHM_MUG), index);
}
BlingResultInterface* LEAlgorithmResult::getBlingInfo() const {
    return singleView(wrapperOf<BlingBufferInterface>(ALGORITHM_BLING));
}

TrackingArInfoInterface* LEAlgorithmResult::getTrackingArInfo() const {
    return singleView(wrapperOf<TrackingArBufferInterface>(ALGORITHM_TRACKING_AR));
}
int LEAlgorithmResult::getTrackingArStatus() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info ? info->status : 0;
}
int LEAlgorithmResult::getTrackingArAccuracy() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info ? info->accuracy : 0;
}
int LEAlgorithmResult::getTrackingArObjectId() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info ? info->objectId : -1;
}
bool LEAlgorithmResult::isTrackingArMirrored() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info && info->isMirrored;
}
Matrix4x4f LEAlgorithmResult::getTrackingArTransform() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info ? info->pose : Matrix4x4f::identity;
}
Matrix4x4f LEAlgorithmResult::getTrackingArProjection() const {
    const Zask::TrackingArInfo* info = recordOf(getTrackingArInfo());
    return info ? info->projection : Matrix4x4f::identity;
}

SlamResultInterface* LEAlgorithmResult::getSlamInfo() const {
    auto* wrapper = wrapperOf<SlamBufferInterface>(ALGORITHM_SLAM_TARN);
    return wrapper ? wrapper->result() : nullptr;
}
SlamCircleInterface* LEAlgorithmResult::getSlamCircle() const {
    auto* wrapper = wrapperOf<SlamBufferInterface>(ALGORITHM_SLAM_TARN);
    return wrapper ? wrapper->circle() : nullptr;
}

SlamResultInterface* LEAlgorithmResult::getSlamInfoByName(const std::string& nodeName) const {
    if (isEmpty(nodeName) || m_resultsByName.empty()) return getSlamInfo();
    for (const auto& graph : m_resultsByName[0]) {
        auto node = graph.second.find(nodeName);
        if (node == graph.second.end()) continue;
        // The node's SLAM entry, not whichever type its map lists first.
        auto entry = node->second.find(ALGORITHM_SLAM_TARN);
        if (entry == node->second.end() || !entry->second) return getSlamInfo();
        SharePtr<ZaskBaseInterface>& slot = m_wrappersByName[graph.first][nodeName][ALGORITHM_SLAM_TARN];
        auto* wrapper = dynamic_cast<SlamBufferInterface*>(slot.get());
        if (!wrapper) {
            wrapper = new SlamBufferInterface();
            slot = SharePtr<ZaskBaseInterface>(wrapper);
        }
        wrapper->setRawBuffer(entry->second.get());
        return wrapper->raw() ? wrapper->result() : getSlamInfo();
    }
    return getSlamInfo();
}

AfterEffectInfoInterface* LEAlgorithmResult::getAfterEffectInfo() const {
    if (hasResult(ALGORITHM_AFTER_EFFECT) && !getResult(ALGORITHM_AFTER_EFFECT)) {
        LE_LOGT(LE_LOG_ERROR, LE_ALGORITHM_TAG, "result buffer is nullptr");
        return nullptr;
    }
    auto* wrapper = wrapperOf<AfterEffectViews>(ALGORITHM_AFTER_EFFECT);
    if (!wrapper || wrapper->raw()->scores.empty()) return nullptr;
    wrapper->views().resize(1);
    syncView<AfterEffectInfoInterface>(wrapper->views()[0], wrapper->raw()->scores[0].get());
    return static_cast<AfterEffectInfoInterface*>(wrapper->views()[0].get());
}

int LEAlgorithmResult::getCatFaceCount() const {
    return countOf(*this, ALGORITHM_CAT_FACE, &Zask::CatFaceBuffer::faces);
}
CatFaceInterface* LEAlgorithmResult::getCatFace(int index) const {
    return listView(wrapperOf<CatFaceBufferInterface>(ALGORITHM_CAT_FACE), index);
}
int LEAlgorithmResult::getARScanInfoCount() const {
    return countOf(*this, ALGORITHM_ARSCAN, &Zask::ARScanBuffer::infos);
}
ARScanInfoInterface* LEAlgorithmResult::getARScanInfo(int index) const {
    return listView(wrapperOf<ARScanBufferInterface>(ALGORITHM_ARSCAN), index);
}
int LEAlgorithmResult::getTarselInfoCount() const {
    return countOf(*this, ALGORITHM_TARSEL, &Zask::TasrelBuffer::codes);
}
TarselInfoInterface* LEAlgorithmResult::getTarselInfo(int index) const {
    return listView(wrapperOf<TarselBufferInterface>(ALGORITHM_TARSEL), index);
}
float LEAlgorithmResult::getTarselInfoFactor() const {
    const auto* codes = dynamic_cast<const Zask::TasrelBuffer*>(getResult(ALGORITHM_TARSEL));
    return codes ? codes->factor : 0.0f;
}

MemojiMatchMessageInterface* LEAlgorithmResult::getMemojiMatchMessage() const {
    auto* buffer = dynamic_cast<Zask::MemojiMatchBuffer*>(getResult(ALGORITHM_MEMOJI_MATCH));
    if (!buffer || !buffer->selected) return nullptr;
    const Zask::MemojiResourceInfo* match = buffer->selected->resource.get();
    Zask::MemojiMessage& message = buffer->message;
    if (match && (message.flags & Zask::MemojiMessage::kScanComplete)) {
        message.gender = match->gender;
        message.faceshape = match->faceshape;
        message.nose = match->nose;
        message.bang = match->bang;
        message.skinColor = match->skinColor;
        message.hair = match->hair;
        message.brow = match->brow;
        message.eye = match->eye;
        message.mouth = match->mouth;
        message.glasses = match->glasses;
        message.beard = match->beard;
        std::copy(match->hairColor, match->hairColor + 3, message.hairColor);
        std::copy(match->mouthColor, match->mouthColor + 3, message.mouthColor);
    }
    auto* wrapper = wrapperOf<MemojiMatchBufferInterface>(ALGORITHM_MEMOJI_MATCH);
    return wrapper ? wrapper->message() : nullptr;
}

}  // namespace LustrinEngine
