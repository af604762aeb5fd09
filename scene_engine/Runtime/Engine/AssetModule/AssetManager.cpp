#include "scene_engine/Runtime/Engine/AssetModule/AssetManager.h"

#include "foundation/Files/PackagePath.h"
#include "foundation/log/LELogSystem.h"
#include "scene_engine/Runtime/Engine/AssetModule/AsyncLoader.h"
#include "scene_engine/Runtime/Engine/AssetModule/LoadContext.h"
#include "scene_engine/Runtime/Engine/AssetModule/Meta.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Method.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectManager.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/ObjectPersistent.h"
#include "scene_engine/Runtime/Engine/Foundation/Rtti/Property.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/BuiltinObject.h"
#include "scene_engine/Runtime/Engine/LustrinFramework/Quorer.h"

namespace LustrinEngine {

namespace {
Object* syncLoadByPath(AssetManager* manager, const std::string& uri) { return manager->SyncLoad(uri); }
}  // namespace

LTG_CLASS_RTTI(AssetManager, Object, "AssetManager", "LustrinEngine::AssetManager",
               Property::bind("rootDir", &AssetManager::getRootDir, &AssetManager::setRootDir, 2);
               Method::bind(Method::sig("SyncLoad", "uri"), &syncLoadByPath);)

AssetManager::AssetManager() : m_persistent(new ObjectPersistent(this)) {}

AssetManager::~AssetManager() { deinit(); }

AsyncLoader* AssetManager::activeLoader() {
    Quorer* q = Quorer::current();
    return q && q->getUseAsyncLoad() ? AsyncLoader::of(q) : nullptr;
}

void AssetManager::deinit() {
    Quorer* q = Quorer::current();
    if (AsyncLoader* loader = AsyncLoader::of(q)) loader->removeAssetManager(this);
    if (m_persistent) m_persistent->reset();
}

void AssetManager::setRootDir(const std::string& dir) {
    m_rootDir = dir;
    if (!m_rootDir.empty() && m_rootDir.back() != '/' && m_rootDir.back() != '\\') m_rootDir += '/';
}

bool AssetManager::resolvePath(const std::string& path, std::string& out) const {
    if (!path.empty() && path[0] == '/') {
        // An absolute path is kept only when it lies inside the package.
        std::string normal = VQEBasic::PackagePath::normalize(path);
        if (m_rootDir.empty() || !VQEBasic::PackagePath::isInside(m_rootDir, normal) ||
            !VQEBasic::PackagePath::staysInside(m_rootDir, normal)) {
            LE_LOGE("AssetManager: refused \"%s\": it lies outside the package root \"%s\"", path.c_str(),
                    m_rootDir.c_str());
            return false;
        }
        out = normal;
        return true;
    }
    return VQEBasic::PackagePath::resolve(m_rootDir, path, out);
}

std::string AssetManager::getFullPath(const std::string& path) const {
    std::string out;
    return resolvePath(path, out) ? out : std::string();
}

Object* AssetManager::builtinTexture(const std::string& path) {
    Quorer* q = Quorer::current();
    BuiltinObject* object = q ? q->getBuiltinObject() : nullptr;
    if (!object) return nullptr;
    if (path == "external://userPicture.texture") return object->getDefaultTexture();
    // A name missing from the table gives the asset of type 0, never a file read.
    const auto& types = object->getBuiltinTextureNameTypeMap();
    auto it = types.find(Name(path));
    return object->getTextureAsset(it != types.end() ? it->second : 0);
}

Object* AssetManager::SyncLoadCore(const std::string& path, int localId, Object* into, LoadContext* context) {
    if (isShareAsset(path) || path == "external://userPicture.texture") {
        Object* texture = builtinTexture(path);
        if (!texture) LE_LOGE("load file '%s' failed!", path.c_str());
        return texture;
    }
    if (AsyncLoader* loader = activeLoader()) {
        Object* object = loader->waitForOrSyncLoadObject(path, localId, this, into, context);
        if (!object) {
            LE_LOGE("load file '%s' failed! using asyncload", path.c_str());
            LE_ASSERT_RETURN(false, nullptr);
        }
        return object;
    }
    Object* object = m_persistent->readObjectFromFile(Name(path), localId, into, context, false);
    if (!object) {
        LE_LOGE("load file '%s' failed!", path.c_str());
        LE_ASSERT_RETURN(false, nullptr);
    }
    return object;
}

Object* AssetManager::SyncLoadWrapper(const std::string& path, int localId, Object* into, Object* settings) {
    LoadContext context;
    context.settings = settings;
    Object* object = SyncLoadCore(path, localId, into, &context);
    context.closeFiles();
    return object;
}

Object* AssetManager::SyncLoad(const std::string& path) { return SyncLoadWrapper(path, 1, nullptr, nullptr); }

Object* AssetManager::SyncLoad(const std::string& path, Meta* meta) { return SyncLoadWrapper(path, 1, nullptr, meta); }

bool AssetManager::SyncLoad(const std::string& path, Object* into) {
    if (!into) return false;
    return SyncLoadWrapper(path, 0, into, nullptr) != nullptr;
}

SharePtr<AsyncLoadHandle> AssetManager::AsyncLoad(const std::string& path, int localId, Object* into) {
    // Builtin names are answered at once: they never reach a file, not even on the loader thread.
    const bool builtin = isShareAsset(path) || path == "external://userPicture.texture";
    if (AsyncLoader* loader = builtin ? nullptr : activeLoader())
        return loader->requestAsyncLoad(path, localId, this, into, 0);
    LoadContext context;
    Object* object = SyncLoadCore(path, localId, into, &context);
    context.closeFiles();
    AsyncLoadHandle* made = Quorer::current() ? lustrin_create_object<AsyncLoadHandle>() : nullptr;
    SharePtr<AsyncLoadHandle> handle(made ? made : new AsyncLoadHandle());
    handle->setObject(object);
    return handle;
}

void AssetManager::onUpdate(double) {
    if (AsyncLoader* loader = activeLoader()) loader->updateLoading(this);
}

Object* AssetManager::getOrCreateObject(const std::string& path, const std::string& className) {
    return m_persistent->getOrCreateObject(Name(path), Name(className));
}

void AssetManager::closeAllFiles() {
    for (const SharePtr<SerializedFile>& file : m_persistent->getAllSerializedFiles()) file->close();
}

}  // namespace LustrinEngine
