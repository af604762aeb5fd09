#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"

#include "algorithm_graph/Algorithm/Face/AlgorithmFace.h"
#include "algorithm_graph/Algorithm/Face/FaceBuffer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskBuffer.h"
#include "algorithm_graph/Base/internal/AssertLine.h"
#include "algorithm_graph/Source/ZaskAlgorithmArrayProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmExtTextureProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmImageProducer.h"
#include "algorithm_graph/Source/ZaskAlgorithmTextureBlitter.h"

namespace Zask {

LustrinEngine::SharePtr<ZaskAlgorithmNode> ZaskAlgorithmFactory::createAlgorithmNode(
    const ZaskAlgorithmConfig& config) {
    return LustrinEngine::SharePtr<ZaskAlgorithmNode>(new ZaskAlgorithmNode(m_application, config));
}

LustrinEngine::SharePtr<ZaskAlgorithm> ZaskAlgorithmFactory::createAlgorithm(AlgorithmType type) {
    ZaskAlgorithm* algorithm = nullptr;
    switch (type) {
        case RAW_IMAGE_PRODUCER: algorithm = new ZaskAlgorithmImageProducer(m_application); break;
        case EXT_TEXTURE_PRODUCER: algorithm = new ZaskAlgorithmExtTextureProducer(m_application); break;
        case ARRAY_BUFFER_PRODUCER: algorithm = new ZaskAlgorithmArrayProducer(m_application); break;
        case TEXTURE_BLIT: algorithm = new ZaskAlgorithmTextureBlitter(m_application); break;
        // The face node is what every face-based node reads: it is always this one.
        case FACE: algorithm = new AlgorithmFace(m_application); break;
        default: {
            const auto* creator = ZaskAlgorithmRegister::instance().getAlgorithmCreator(type);
            if (creator) {
                algorithm = (*creator)(m_application);
            } else {
                ZASK_ASSERT_LINE("creator != nullptr");
            }
            if (!algorithm) algorithm = new ZaskEmptyAlgorithm(m_application);
        }
    }
    return LustrinEngine::SharePtr<ZaskAlgorithm>(algorithm);
}

LustrinEngine::SharePtr<ZaskBuffer> ZaskAlgorithmFactory::createAlgorithmBuffer(AlgorithmResultType type) {
    ZaskBuffer* buffer = nullptr;
    switch (type) {
        case RESULT_INPUT: buffer = new ZaskInputBuffer(); break;
        case RESULT_IMAGE: buffer = new ZaskImage(); break;
        case RESULT_TEXTURE: buffer = new ZaskTexture(); break;
        case RESULT_BLIT_IMAGE: buffer = new ZaskBlitImage(); break;
        case RESULT_GAN_IMAGE: buffer = new ZaskGanImage(); break;
        case RESULT_GAN_IMAGE_ARRAY: buffer = new ZaskGanImageArray(); break;
        case RESULT_BLIT_TEXTURE: buffer = new ZaskBlitTexture(); break;
        case RESULT_ARRAY: buffer = new ZaskArrayBuffer(); break;
        case RESULT_FACE: buffer = new FaceBuffer(); break;
        default: {
            const auto* creator = ZaskAlgorithmRegister::instance().getBufferCreator(type);
            if (creator) {
                buffer = (*creator)();
            } else {
                ZASK_ASSERT_LINE("creator != nullptr");
            }
            if (!buffer) buffer = new ZaskBuffer(type);
        }
    }
    return LustrinEngine::SharePtr<ZaskBuffer>(buffer);
}

LustrinEngine::SharePtr<ZaskMidBuffer> ZaskAlgorithmFactory::createAlgorithmMidBuffer(AlgorithmResultType type) {
    ZaskMidBuffer* buffer = nullptr;
    if (type == RESULT_FACE) {
        buffer = new FaceMidBuffer();
    } else if (const auto* creator = ZaskAlgorithmRegister::instance().getMidBufferCreator(type)) {
        buffer = (*creator)();
    } else {
        ZASK_ASSERT_LINE("creator != nullptr");
    }
    if (!buffer) buffer = new ZaskMidBuffer(type);
    return LustrinEngine::SharePtr<ZaskMidBuffer>(buffer);
}

ZaskAlgorithmRegister& ZaskAlgorithmRegister::instance() {
    static ZaskAlgorithmRegister* registry = new ZaskAlgorithmRegister();
    return *registry;
}

namespace {

template <class Map, class Key, class Creator>
void store(Map& map, Key key, Creator creator) {
    if (creator) {
        map[key] = std::move(creator);
    } else {
        map.erase(key);
    }
}

template <class Map, class Key>
auto find(const Map& map, Key key) -> const typename Map::mapped_type* {
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

}  // namespace

void ZaskAlgorithmRegister::registerAlgorithm(AlgorithmType type, AlgorithmCreator creator) {
    store(m_algorithms, type, std::move(creator));
}
void ZaskAlgorithmRegister::registerBuffer(AlgorithmResultType type, BufferCreator creator) {
    store(m_buffers, type, std::move(creator));
}
void ZaskAlgorithmRegister::registerMidBuffer(AlgorithmResultType type, MidBufferCreator creator) {
    store(m_midBuffers, type, std::move(creator));
}
const ZaskAlgorithmRegister::AlgorithmCreator* ZaskAlgorithmRegister::getAlgorithmCreator(AlgorithmType type) const {
    return find(m_algorithms, type);
}
const ZaskAlgorithmRegister::BufferCreator* ZaskAlgorithmRegister::getBufferCreator(AlgorithmResultType type) const {
    return find(m_buffers, type);
}
const ZaskAlgorithmRegister::MidBufferCreator* ZaskAlgorithmRegister::getMidBufferCreator(
    AlgorithmResultType type) const {
    return find(m_midBuffers, type);
}

}  // namespace Zask
