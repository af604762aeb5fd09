// View getters of masks and generated pictures.
#include "scene_engine/Runtime/Algorithm/Advanced/LTGSegmentationResultViews.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"
#include "scene_engine/Runtime/Algorithm/Engine/ZaskBufferInterfaces.h"

namespace LustrinEngine {

namespace {

using HairColorBufferInterface =
    SingleBufferInterface<Zask::HairColorBuffer, HairResultInterface, Zask::HairResult, &Zask::HairColorBuffer::result>;
using MattingBufferInterface =
    SingleBufferInterface<Zask::MattingBuffer, MattingResultInterface, Zask::MattingResult, &Zask::MattingBuffer::info>;
using SkySegBufferInterface =
    SingleBufferInterface<Zask::SkySegBuffer, SkyResultInterface, Zask::SkyResult, &Zask::SkySegBuffer::result>;
using ClothesSegBufferInterface = SingleBufferInterface<Zask::ClothesSegBuffer, ClothesSegInfoInterface,
                                                        Zask::ClothesSegInfo, &Zask::ClothesSegBuffer::info>;
using BuildingSegBufferInterface = SingleBufferInterface<Zask::BuildingSegBuffer, BuildingSegInfoInterface,
                                                         Zask::BuildingSegInfo, &Zask::BuildingSegBuffer::info>;
using SceneNormalBufferInterface = SingleBufferInterface<Zask::SceneNormalBuffer, SceneNormalInfoInterface,
                                                         Zask::SceneNormalInfo, &Zask::SceneNormalBuffer::info>;
using GroundSegBufferInterface = SingleBufferInterface<Zask::GroundSegBuffer, GroundSegResultInterface,
                                                       Zask::GroundSegResult, &Zask::GroundSegBuffer::result>;
using HdrNetBufferInterface =
    SingleBufferInterface<Zask::HdrNetBuffer, HdrNetInfoInterface, Zask::HdrNetInfo, &Zask::HdrNetBuffer::info>;
using HeadSegBufferInterface =
    ListBufferInterface<Zask::HeadSegBuffer, HeadSegInfoInterface, Zask::HeadSegInfo, &Zask::HeadSegBuffer::heads>;
using KavenoBufferInterface =
    ListBufferInterface<Zask::KavenoBuffer, KavenoInfoInterface, Zask::KavenoInfo, &Zask::KavenoBuffer::infos>;
// The background view is pointed first, then the portraits.
using MangaBufferInterface =
    ListAndOneBufferInterface<Zask::MangaBuffer, MangaInfoInterface, Zask::MangaInfo, &Zask::MangaBuffer::faces,
                              MangaInfoInterface, Zask::MangaInfo, &Zask::MangaBuffer::background, true>;
using HandObjectSegTrackBufferInterface =
    ListAndOneBufferInterface<Zask::HandObjectSegTrackBuffer, ObjectTrackInfoInterface, Zask::ObjectTrackInfo,
                              &Zask::HandObjectSegTrackBuffer::objects, HandObjectSegInfoInterface,
                              Zask::HandObjectSegInfo, &Zask::HandObjectSegTrackBuffer::seg, true, true>;

}  // namespace

HairResultInterface* LEAlgorithmResult::getHairInfo() const {
    return singleView(wrapperOf<HairColorBufferInterface>(ALGORITHM_HAIR));
}
MattingResultInterface* LEAlgorithmResult::getBgInfo() const {
    return singleView(wrapperOf<MattingBufferInterface>(ALGORITHM_MATTING));
}
MattingResultInterface* LEAlgorithmResult::getVideoMattingInfo() const {
    return singleView(wrapperOf<MattingBufferInterface>(ALGORITHM_VIDEO_MATTING));
}
SkyResultInterface* LEAlgorithmResult::getSkyInfo() const {
    return singleView(wrapperOf<SkySegBufferInterface>(ALGORITHM_SKY_SEG));
}
ClothesSegInfoInterface* LEAlgorithmResult::getClothesSegInfo() const {
    return singleView(wrapperOf<ClothesSegBufferInterface>(ALGORITHM_CLOTHES_SEG));
}
BuildingSegInfoInterface* LEAlgorithmResult::getBuildingSegInfo() const {
    return singleView(wrapperOf<BuildingSegBufferInterface>(ALGORITHM_BUILDING_SEG));
}
SceneNormalInfoInterface* LEAlgorithmResult::getSceneNormalInfo() const {
    return singleView(wrapperOf<SceneNormalBufferInterface>(ALGORITHM_SCENE_NORMAL));
}
GroundSegResultInterface* LEAlgorithmResult::getGroundSegInfo() const {
    return singleView(wrapperOf<GroundSegBufferInterface>(ALGORITHM_GROUND_SEG));
}
HdrNetInfoInterface* LEAlgorithmResult::getHdrNetInfo() const {
    return singleView(wrapperOf<HdrNetBufferInterface>(ALGORITHM_HDR_NET));
}
int LEAlgorithmResult::getHeadSegInfoCount() const {
    return countOf(*this, ALGORITHM_HEAD_SEG, &Zask::HeadSegBuffer::heads);
}
HeadSegInfoInterface* LEAlgorithmResult::getHeadSegInfo(int index) const {
    return listView(wrapperOf<HeadSegBufferInterface>(ALGORITHM_HEAD_SEG), index);
}
int LEAlgorithmResult::getKavenoInfoCount() const {
    return countOf(*this, ALGORITHM_KAVENO, &Zask::KavenoBuffer::infos);
}
KavenoInfoInterface* LEAlgorithmResult::getKavenoInfo(int index) const {
    return listView(wrapperOf<KavenoBufferInterface>(ALGORITHM_KAVENO), index);
}
int LEAlgorithmResult::getMangaInfoCount() const { return countOf(*this, ALGORITHM_MANGA, &Zask::MangaBuffer::faces); }
MangaInfoInterface* LEAlgorithmResult::getMangaInfo(int index) const {
    return listView(wrapperOf<MangaBufferInterface>(ALGORITHM_MANGA), index);
}
MangaInfoInterface* LEAlgorithmResult::getBGMangaInfo() const {
    return singleView(wrapperOf<MangaBufferInterface>(ALGORITHM_MANGA));
}

namespace {

// The hand-object getters log a present type whose buffer is null.
bool nullHandObjectBuffer(const LEAlgorithmResult& result) {
    if (!result.hasResult(ALGORITHM_HAND_OBJECT_SEG_TRACK) || result.getResult(ALGORITHM_HAND_OBJECT_SEG_TRACK))
        return false;
    LE_LOGT(LE_LOG_ERROR, LE_ALGORITHM_TAG, "result buffer is nullptr");
    return true;
}

}  // namespace

HandObjectSegInfoInterface* LEAlgorithmResult::getHandObjectSegInfo() const {
    if (nullHandObjectBuffer(*this)) return nullptr;
    auto* wrapper = wrapperOf<HandObjectSegTrackBufferInterface>(ALGORITHM_HAND_OBJECT_SEG_TRACK);
    if (!wrapper) return nullptr;
    // Returned even while the mask record is null: the view then reads empty.
    return wrapper->view() ? wrapper->view() : wrapper->anyView();
}
int LEAlgorithmResult::getObjectTrackInfoCount() const {
    if (nullHandObjectBuffer(*this)) return 0;
    return countOf(*this, ALGORITHM_HAND_OBJECT_SEG_TRACK, &Zask::HandObjectSegTrackBuffer::objects);
}
ObjectTrackInfoInterface* LEAlgorithmResult::getObjectTrackInfo(int index) const {
    if (nullHandObjectBuffer(*this)) return nullptr;
    return listView(wrapperOf<HandObjectSegTrackBufferInterface>(ALGORITHM_HAND_OBJECT_SEG_TRACK), index);
}

}  // namespace LustrinEngine
