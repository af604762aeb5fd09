#include "effect/base/VQEContext.h"

#include <cassert>

#include "effect/base/Calvorine.h"
#include "effect/base/CapabilityNames.h"

namespace LustrinEngine {
class PerformanceCap;
}
namespace VQS {
class VqeEventSystem;
}

namespace VQE {

class AssetSystem;
class AudioProcessCap;
class DeviceInfoCapInterface;
class DuetCapInterface;
class EffectManager;
class ImageAlgorithmCap;
class JNImageProcessCap;
class MusicBeatCap;
class RenderCacheCap;
class RenderManager;
class ResourceCap;
class TextCap;

namespace {

struct EntryType {
    const char* name;
    const void* tag;
};

// The type every reader of a name casts to.  Names not listed here (the
// capabilities the engine does not have yet) are not checked.
const EntryType* entryTypes(size_t& count) {
    static const EntryType kTypes[] = {
        {kRenderCacheCap, contextTypeTag<RenderCacheCap>()},
        {kResourceCap, contextTypeTag<ResourceCap>()},
        {kTextCap, contextTypeTag<TextCap>()},
        {kDuetCap, contextTypeTag<DuetCapInterface>()},
        {kDeviceInfoCap, contextTypeTag<DeviceInfoCapInterface>()},
        {kJNImageProcessCap, contextTypeTag<JNImageProcessCap>()},
        {kImageAlgorithmCap, contextTypeTag<ImageAlgorithmCap>()},
        {kAudioProcessCap, contextTypeTag<AudioProcessCap>()},
        {kMusicBeatCap, contextTypeTag<MusicBeatCap>()},
        {kPerformanceCap, contextTypeTag<LustrinEngine::PerformanceCap>()},
        {kAssetSystemCap, contextTypeTag<AssetSystem>()},
        {kVqeEventSystem, contextTypeTag<VQS::VqeEventSystem>()},
        {kEffectManagerCap, contextTypeTag<EffectManager>()},
        {kRenderManagerCap, contextTypeTag<RenderManager>()},
    };
    count = sizeof(kTypes) / sizeof(kTypes[0]);
    return kTypes;
}

}  // namespace

bool VQEContext::entryTypeMatches(const std::string& name, const void* tag) {
    size_t count = 0;
    const EntryType* types = entryTypes(count);
    for (size_t i = 0; i < count; ++i)
        if (name == types[i].name) return types[i].tag == tag;
    return true;
}

void VQEContext::checkType(const std::string& name, const void* tag) {
    (void)name;
    (void)tag;
    assert(entryTypeMatches(name, tag) && "a context name is read as another type than it was entered as");
}

VQEContext* VQEContext::instance() { return Calvorine::instance()->getThreadContext(); }

float VQEContext::getValueFloat(const std::string& name) const {
    auto it = m_values.find(name);
    return it == m_values.end() ? 0.0f : it->second.value;
}

VQEContextSetter::VQEContextSetter(VQEContext* context) : m_previous(Calvorine::instance()->getThreadContext()) {
    Calvorine::instance()->setThreadContext(context);
}

VQEContextSetter::~VQEContextSetter() { Calvorine::instance()->setThreadContext(m_previous); }

}  // namespace VQE
