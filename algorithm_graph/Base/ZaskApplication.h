#pragma once
// Creates and owns every algorithm, algorithm node and buffer container of
// one algorithm service, keeps nodes alive by use count, and carries what
// algorithms read from their surroundings.  Applications live in a platform,
// by name.

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>

#include "algorithm_graph/Base/ZaskAlgorithmConfig.h"
#include "algorithm_graph/Base/ZaskID.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace Zask {

class BufferContainer;
class ZaskAlgorithm;
class ZaskAlgorithmFactory;
class ZaskAlgorithmNode;
class ZaskAlgorithmPlatform;
class ZaskBlitterManager;
class ZaskResourceFinder;

// Opaque to the graph: whatever the service's creator hands over.
class ZaskTextureManagerContainer {
public:
    virtual ~ZaskTextureManagerContainer() = default;
};

class ZaskApplication : public LustrinEngine::RefBase {
public:
    explicit ZaskApplication(ZaskAlgorithmPlatform* platform);

    LustrinEngine::SharePtr<ZaskAlgorithmNode> createAlgorithmNode(const ZaskAlgorithmConfig& config);
    LustrinEngine::SharePtr<ZaskAlgorithm> createAlgorithm(const ZaskAlgorithmConfig& config);
    LustrinEngine::SharePtr<BufferContainer> createBufferContainer();

    void increaseUseCount(ZaskAlgorithmNode* node);
    void decreaseUsedCount(ZaskAlgorithmNode* node);
    void destroyAlgorithmNode(ZaskAlgorithmNode* node);
    void destroyAlgorithm(ZaskAlgorithm* algorithm);
    void destroyBufferContainer(BufferContainer* container);

    void setResourceFinder(ZaskResourceFinder* finder) { m_resourceFinder = finder; }
    ZaskResourceFinder* getResourceFinder() const { return m_resourceFinder; }
    void setBlitterManager(ZaskBlitterManager* manager) { m_blitterManager = manager; }
    ZaskBlitterManager* getBlitterManager() const { return m_blitterManager; }
    void setTextureContainer(const std::shared_ptr<ZaskTextureManagerContainer>& container) {
        m_textureContainer = container;
    }
    const std::shared_ptr<ZaskTextureManagerContainer>& getTextureContainer() const { return m_textureContainer; }
    void setTimestamp(double timestamp) { m_timestamp = timestamp; }
    double getTimestamp() const { return m_timestamp; }
    void setDeviceName(const std::string& name) { m_deviceName = name; }
    const std::string& getDeviceName() const { return m_deviceName; }
    ZaskAlgorithmFactory* getFactory() const { return m_factory.get(); }
    ZaskAlgorithmPlatform* getPlatform() const { return m_platform; }

    int32_t getAlgorithmNodeNum() const { return static_cast<int32_t>(m_nodes.size()); }
    int32_t getAlgorithmNum() const { return static_cast<int32_t>(m_algorithms.size()); }
    int32_t getBufferContainerNum() const { return static_cast<int32_t>(m_containers.size()); }

protected:
    ~ZaskApplication() override;

private:
    template <class T>
    using IdMap = std::unordered_map<ZaskID, LustrinEngine::SharePtr<T>, ZaskID::Hash, ZaskID::Equal>;

    IdMap<ZaskAlgorithm> m_algorithms;
    IdMap<ZaskAlgorithmNode> m_nodes;
    IdMap<BufferContainer> m_containers;
    ZaskAlgorithmPlatform* m_platform;
    ZaskResourceFinder* m_resourceFinder = nullptr;
    ZaskBlitterManager* m_blitterManager = nullptr;
    LustrinEngine::SharePtr<ZaskAlgorithmFactory> m_factory;
    std::shared_ptr<ZaskTextureManagerContainer> m_textureContainer;
    double m_timestamp = 0.0;
    std::string m_deviceName;
};

class ZaskAlgorithmPlatform {
public:
    // Runs the one-time metadata and creator registration.
    ZaskAlgorithmPlatform();

    LustrinEngine::SharePtr<ZaskApplication> getOrCreateApplication(const std::string& name);
    void destroyApplication(ZaskApplication* application);

private:
    std::unordered_map<std::string, LustrinEngine::SharePtr<ZaskApplication>> m_applications;
};

}  // namespace Zask
