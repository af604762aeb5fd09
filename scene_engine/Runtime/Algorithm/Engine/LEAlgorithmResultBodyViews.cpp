// View getters of bodies, hands, feet, nails and watches.
#include "scene_engine/Runtime/Algorithm/Advanced/LTGBodyResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBufferInterfaces.h"

namespace LustrinEngine {

namespace {

using HandBufferInterface =
    ListAndOneBufferInterface<Zask::HandBuffer, HandInfoInterface, Zask::HandInfo, &Zask::HandBuffer::hands,
                              HandMaskInfoInterface, Zask::HandMaskInfo, &Zask::HandBuffer::mask>;
using FootBufferInterface =
    ListAndOneBufferInterface<Zask::FootBuffer, FootInfoInterface, Zask::FootInfo, &Zask::FootBuffer::feet,
                              FootMaskInfoInterface, Zask::FootMaskInfo, &Zask::FootBuffer::mask>;
using NailBufferInterface =
    ListAndOneBufferInterface<Zask::NailBuffer, NailKeyPointInfoInterface, Zask::NailKeyPointInfo,
                              &Zask::NailBuffer::keyPoints, NailInfoInterface, Zask::NailInfo, &Zask::NailBuffer::info,
                              true>;
using SkeletonBufferInterface = ListBufferInterface<Zask::SkeletonBuffer, SkeletonInfoInterface, Zask::SkeletonInfo,
                                                    &Zask::SkeletonBuffer::skeletons>;
using ActionDetectBufferInterface =
    ListBufferInterface<Zask::ActionDetectBuffer, ActionDetectInfoInterface, Zask::ActionDetectInfo,
                        &Zask::ActionDetectBuffer::actions>;
using WatchTryonBufferInterface = ListBufferInterface<Zask::WatchTryonBuffer, WatchTryonInfoInterface,
                                                      Zask::WatchTryonInfo, &Zask::WatchTryonBuffer::wrists>;
using Joints1BufferInterface =
    SingleBufferInterface<Zask::Joints1Buffer, JointInfoInterface, Zask::JointInfo, &Zask::Joints1Buffer::joints>;
using Joints2BufferInterface =
    SingleBufferInterface<Zask::Joints2Buffer, JointV2InfoInterface, Zask::JointV2Info, &Zask::Joints2Buffer::joints>;

// Action recognition keeps its views in a plain wrapper, one per requested
// index; only the requested view is re-pointed.
class ActionRecognitionViews : public TypedBufferInterface<Zask::ActionRecognitionBuffer> {
protected:
    ~ActionRecognitionViews() override = default;
};

}  // namespace

HandInfoInterface* LEAlgorithmResult::getHandInfo(int index) const {
    return listView(wrapperOf<HandBufferInterface>(ALGORITHM_HAND), index);
}
HandMaskInfoInterface* LEAlgorithmResult::getHandMaskInfo() const {
    return singleView(wrapperOf<HandBufferInterface>(ALGORITHM_HAND));
}
SkeletonInfoInterface* LEAlgorithmResult::getSkeletonInfo(int index) const {
    return listView(wrapperOf<SkeletonBufferInterface>(ALGORITHM_SKELETON), index);
}
bool LEAlgorithmResult::getSkeletonIsExecuted() const {
    const auto* buffer = dynamic_cast<const Zask::SkeletonBuffer*>(getResult(ALGORITHM_SKELETON));
    return buffer && buffer->valid;
}
JointInfoInterface* LEAlgorithmResult::getJointInfo() const {
    return singleView(wrapperOf<Joints1BufferInterface>(ALGORITHM_JOINTS1));
}
JointV2InfoInterface* LEAlgorithmResult::getJointV2Info() const {
    return singleView(wrapperOf<Joints2BufferInterface>(ALGORITHM_JOINTS2));
}
int LEAlgorithmResult::getActionDetectCount() const {
    return countOf(*this, ALGORITHM_ACTION_DETECT, &Zask::ActionDetectBuffer::actions);
}
ActionDetectInfoInterface* LEAlgorithmResult::getActionDetectInfo(int index) const {
    return listView(wrapperOf<ActionDetectBufferInterface>(ALGORITHM_ACTION_DETECT), index);
}
int LEAlgorithmResult::getActionRecognitionCount() const {
    return countOf(*this, ALGORITHM_ACTION_RECOGNITION, &Zask::ActionRecognitionBuffer::actions);
}
bool LEAlgorithmResult::getActionRecognitionIsExecuted() const {
    const auto* buffer = dynamic_cast<const Zask::ActionRecognitionBuffer*>(getResult(ALGORITHM_ACTION_RECOGNITION));
    return buffer && buffer->valid;
}
ActionRecognitionInfoInterface* LEAlgorithmResult::getActionRecognitionInfo(int index) const {
    auto* wrapper = wrapperOf<ActionRecognitionViews>(ALGORITHM_ACTION_RECOGNITION);
    if (!wrapper) return nullptr;
    const auto& actions = wrapper->raw()->actions;
    if (index < 0 || static_cast<size_t>(index) >= actions.size()) return nullptr;
    auto& views = wrapper->views();
    views.resize(actions.size());
    syncView<ActionRecognitionInfoInterface>(views[static_cast<size_t>(index)],
                                             actions[static_cast<size_t>(index)].get());
    return static_cast<ActionRecognitionInfoInterface*>(views[static_cast<size_t>(index)].get());
}
int LEAlgorithmResult::getFootCount() const { return countOf(*this, ALGORITHM_FOOT, &Zask::FootBuffer::feet); }
FootInfoInterface* LEAlgorithmResult::getFootInfo(int index) const {
    return listView(wrapperOf<FootBufferInterface>(ALGORITHM_FOOT), index);
}
FootMaskInfoInterface* LEAlgorithmResult::getFootMaskInfo() const {
    return singleView(wrapperOf<FootBufferInterface>(ALGORITHM_FOOT));
}
NailInfoInterface* LEAlgorithmResult::getNailInfo() const {
    return singleView(wrapperOf<NailBufferInterface>(ALGORITHM_NAIL));
}
int LEAlgorithmResult::getNailKeyPointInfoCount() const {
    return countOf(*this, ALGORITHM_NAIL, &Zask::NailBuffer::keyPoints);
}
NailKeyPointInfoInterface* LEAlgorithmResult::getNailKeyPointInfo(int index) const {
    return listView(wrapperOf<NailBufferInterface>(ALGORITHM_NAIL), index);
}
int LEAlgorithmResult::getWatchTryonCount() const {
    return countOf(*this, ALGORITHM_WATCH_TRYON, &Zask::WatchTryonBuffer::wrists);
}
WatchTryonInfoInterface* LEAlgorithmResult::getWatchTryonInfo(int index) const {
    return listView(wrapperOf<WatchTryonBufferInterface>(ALGORITHM_WATCH_TRYON), index);
}

}  // namespace LustrinEngine
