// Typed getters of the frame's segmentation, matting, recognition and
// detection results.
#include "algorithm_graph/Algorithm/HeadSeg/HeadSegBuffer.h"
#include "algorithm_graph/Algorithm/LaughGan/LaughGanBuffer.h"
#include "algorithm_graph/Algorithm/Manga/MangaBuffer.h"
#include "algorithm_graph/Algorithm/Matting/MattingBuffer.h"
#include "algorithm_graph/Algorithm/Mug/MugBuffer.h"
#include "algorithm_graph/Algorithm/Nail/NailBuffer.h"
#include "algorithm_graph/Algorithm/ObjectDetect/ObjectDetectBuffer.h"
#include "algorithm_graph/Algorithm/SceneNormal/SceneNormalBuffer.h"
#include "algorithm_graph/Algorithm/SceneRecognition/SceneRecognitionBuffer.h"
#include "algorithm_graph/Algorithm/SkySeg/SkySegBuffer.h"
#include "algorithm_graph/Algorithm/TarnSlam/SlamBuffer.h"
#include "algorithm_graph/Algorithm/Teeth/TeethBuffer.h"
#include "algorithm_graph/Algorithm/TrackingAr/TrackingArBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithmType.h"
#include "scene_engine/Runtime/Algorithm/Engine/LEAlgorithmResult.h"

namespace LustrinEngine {

namespace {

template <class Buffer>
const Buffer* bufferOf(const LEAlgorithmResult& result, int32_t type) {
    return dynamic_cast<const Buffer*>(result.getResult(type));
}

template <class Record>
int32_t countOf(const std::vector<SharePtr<Record>>* records) {
    return records ? static_cast<int32_t>(records->size()) : 0;
}

template <class Record>
const Record* entryOf(const std::vector<SharePtr<Record>>* records, int32_t index) {
    if (!records || index < 0 || static_cast<size_t>(index) >= records->size()) return nullptr;
    return (*records)[static_cast<size_t>(index)].get();
}

template <class Buffer, class List>
const List* listOf(const LEAlgorithmResult& result, int32_t type, List Buffer::*member) {
    const Buffer* buffer = bufferOf<Buffer>(result, type);
    return buffer ? &(buffer->*member) : nullptr;
}

}  // namespace

int32_t LEAlgorithmResult::getMugCount() const {
    return countOf(listOf<Zask::MugBuffer>(*this, Zask::MUG, &Zask::MugBuffer::mugs));
}

int32_t LEAlgorithmResult::getTeethCount() const {
    return countOf(listOf<Zask::TeethBuffer>(*this, Zask::TEETH, &Zask::TeethBuffer::faces));
}

Zask::SlamResult* LEAlgorithmResult::getSlamResult() const {
    const auto* slam = bufferOf<Zask::SlamBuffer>(*this, Zask::SLAM_TARN);
    return slam ? slam->result.get() : nullptr;
}


}  // namespace LustrinEngine
