#include "algorithm_graph/Base/ZaskApplication.h"

#include "algorithm_graph/Base/BufferContainer.h"
#include "algorithm_graph/Base/ZaskAlgorithm.h"
#include "algorithm_graph/Base/ZaskAlgorithmFactory.h"
#include "algorithm_graph/Base/ZaskAlgorithmMetaData.h"
#include "algorithm_graph/Base/ZaskAlgorithmNode.h"
#include "algorithm_graph/Base/ZaskAlgorithmRegistration.h"
#include "algorithm_graph/Base/internal/AssertLine.h"

namespace Zask {

ZaskApplication::ZaskApplication(ZaskAlgorithmPlatform* platform)
    : m_platform(platform), m_factory(LustrinEngine::makeShare<ZaskAlgorithmFactory>(this)) {}

ZaskApplication::~ZaskApplication() {
    for (auto& entry : m_algorithms) entry.second->destroy();
    m_algorithms.clear();
    // Nodes link to each other; unlinking them first lets a loop of links go too.
    for (auto& entry : m_nodes) entry.second->reset();
    m_nodes.clear();
    m_textureContainer.reset();
    m_factory = nullptr;
    m_containers.clear();
}

LustrinEngine::SharePtr<ZaskAlgorithm> ZaskApplication::createAlgorithm(const ZaskAlgorithmConfig& config) {
    auto algorithm = m_factory->createAlgorithm(config.type);
    if (algorithm) m_algorithms[algorithm->getID()] = algorithm;
    return algorithm;
}

LustrinEngine::SharePtr<ZaskAlgorithmNode> ZaskApplication::createAlgorithmNode(const ZaskAlgorithmConfig& config) {
    auto node = m_factory->createAlgorithmNode(config);
    if (node) m_nodes[node->getID()] = node;
    return node;
}

LustrinEngine::SharePtr<BufferContainer> ZaskApplication::createBufferContainer() {
    auto container = LustrinEngine::makeShare<BufferContainer>(m_factory.get());
    m_containers[container->getID()] = container;
    return container;
}

void ZaskApplication::increaseUseCount(ZaskAlgorithmNode* node) {
    LE_ASSERT_RETURN(node);
    if (!m_nodes.count(node->getID())) return;
    node->increaseUseCount();
}

void ZaskApplication::decreaseUsedCount(ZaskAlgorithmNode* node) {
    LE_ASSERT_RETURN(node);
    if (!m_nodes.count(node->getID())) return;
    if (node->decreaseUseCount() == 0) destroyAlgorithmNode(node);
}

void ZaskApplication::destroyAlgorithmNode(ZaskAlgorithmNode* node) {
    LE_ASSERT_RETURN(node);
    auto found = m_nodes.find(node->getID());
    if (found == m_nodes.end()) return;
    // Keeps the node alive while its links go, so a loop of links cannot
    // keep every node of it alive for ever.
    LustrinEngine::SharePtr<ZaskAlgorithmNode> keep = found->second;
    m_nodes.erase(found);
    keep->reset();
}

void ZaskApplication::destroyAlgorithm(ZaskAlgorithm* algorithm) {
    LE_ASSERT_RETURN(algorithm);
    auto found = m_algorithms.find(algorithm->getID());
    if (found == m_algorithms.end()) return;
    algorithm->destroy();
    m_algorithms.erase(found);
}

void ZaskApplication::destroyBufferContainer(BufferContainer* container) {
    LE_ASSERT_RETURN(container);
    m_containers.erase(container->getID());
}

ZaskAlgorithmPlatform::ZaskAlgorithmPlatform() {
    initAlgorithmMetaData();
    initAlgorithmRegister();
}

LustrinEngine::SharePtr<ZaskApplication> ZaskAlgorithmPlatform::getOrCreateApplication(const std::string& name) {
    auto& entry = m_applications[name];
    if (!entry) entry = LustrinEngine::makeShare<ZaskApplication>(this);
    return entry;
}

void ZaskAlgorithmPlatform::destroyApplication(ZaskApplication* application) {
    for (auto it = m_applications.begin(); it != m_applications.end(); ++it) {
        if (it->second.get() == application) {
            m_applications.erase(it);
            return;
        }
    }
}

}  // namespace Zask
