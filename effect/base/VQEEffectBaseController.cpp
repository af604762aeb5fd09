#include "effect/base/VQEEffectBaseController.h"

#include <cassert>

#include "effect/Mosa/Cap/AssetSystem.h"
#include "effect/Mosa/Cap/AudioProcessCap.h"
#include "effect/Mosa/Cap/DeviceInfoCap.h"
#include "effect/Mosa/Cap/DuetCap.h"
#include "effect/Mosa/Cap/ImageAlgorithmCap.h"
#include "effect/Mosa/Cap/JNImageProcessCap.h"
#include "effect/Mosa/Cap/MusicBeatCap.h"
#include "effect/Mosa/Cap/RenderCacheCap.h"
#include "effect/Mosa/Cap/ResourceCap.h"
#include "effect/Mosa/Cap/TextCap.h"
#include "effect/base/CapabilityNames.h"
#include "effect/base/VQEContext.h"
#include "foundation/Performance/PerformanceCap.h"

namespace VQE {
namespace {

const VQEEffectBaseController::SlotInfo kSlots[VQEEffectBaseController::kSlotCount] = {
    {kRenderCacheCap, VQEEffectBaseController::EntryKind::Capability},
    {kResourceCap, VQEEffectBaseController::EntryKind::Capability},
    {kTextCap, VQEEffectBaseController::EntryKind::Capability},
    {kDuetCap, VQEEffectBaseController::EntryKind::Capability},
    {kImageAlgorithmCap, VQEEffectBaseController::EntryKind::Capability},
    {kAudioProcessCap, VQEEffectBaseController::EntryKind::Capability},
    {kMusicBeatCap, VQEEffectBaseController::EntryKind::Capability},
    {kDeviceInfoCap, VQEEffectBaseController::EntryKind::Capability},
    {kAssetSystemCap, VQEEffectBaseController::EntryKind::System},
    {kJNImageProcessCap, VQEEffectBaseController::EntryKind::Capability},
    {kPerformanceCap, VQEEffectBaseController::EntryKind::Capability},
};

}  // namespace

const VQEEffectBaseController::SlotInfo& VQEEffectBaseController::slotInfo(int slot) {
    static const SlotInfo kNone = {"", EntryKind::Capability};
    return slot >= 0 && slot < kSlotCount ? kSlots[slot] : kNone;
}

VQEEffectBaseController::OwnedObject VQEEffectBaseController::defaultFactory(int slot) {
    switch (slot) {
        case kRenderCacheSlot: return own(new RenderCacheCap());
        case kResourceSlot: return own(new ResourceCap());
        case kTextSlot: return own(new TextCap());
        case kImageAlgorithmSlot: return own(new ImageAlgorithmCap());
        case kAssetSystemSlot: return own(new AssetSystem());
        case kJNImageProcessSlot: return own(new JNImageProcessCap());
        case kMusicBeatSlot: return own(new MusicBeatCap());
        // A real chain; the capability starts it (synchronous core) when an
        // effect asks for audio processing.
        case kAudioProcessSlot: return own(new AudioProcessCap(std::make_unique<AudioProcess>()));
        case kPerformanceSlot: return own(new LustrinEngine::PerformanceCap());
        // Entered as the interfaces their lower-level readers cast to.
        case kDuetSlot: return own(static_cast<DuetCapInterface*>(new DuetCap()));
        case kDeviceInfoSlot: return own(static_cast<DeviceInfoCapInterface*>(new DeviceInfoCap()));
        default: return none();  // that capability is not part of the engine yet
    }
}

VQEEffectBaseController::VQEEffectBaseController() : VQEEffectBaseController(Factory(&defaultFactory)) {}

VQEEffectBaseController::VQEEffectBaseController(const Factory& factory) {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        OwnedObject object = factory ? factory(slot) : none();
        if (object) m_objects[slot] = std::move(object);
    }
    for (int slot = 0; slot < kSlotCount; ++slot) enter(slot);
}

VQEEffectBaseController::~VQEEffectBaseController() {
    for (int slot = 0; slot < kSlotCount; ++slot) withdraw(slot);
    for (int slot = kSlotCount - 1; slot >= 0; --slot) m_objects[slot].reset();
}

void VQEEffectBaseController::preDestruct() {
    withdraw(kAudioProcessSlot);
    m_objects[kAudioProcessSlot].reset();
}

void* VQEEffectBaseController::slotObject(int slot) const {
    return slot >= 0 && slot < kSlotCount ? m_objects[slot].get() : nullptr;
}

void VQEEffectBaseController::enter(int slot) {
    void* object = m_objects[slot].get();
    if (!object) return;
    assert((!m_objects[slot].type || VQEContext::entryTypeMatches(kSlots[slot].name, m_objects[slot].type)) &&
           "a capability is entered as another type than its readers cast to");
    if (kSlots[slot].kind == EntryKind::System)
        getContext()->registerSystem(kSlots[slot].name, object);
    else
        getContext()->registerCap(kSlots[slot].name, object);
}

void VQEEffectBaseController::withdraw(int slot) {
    if (kSlots[slot].kind == EntryKind::System)
        getContext()->removeSystem(kSlots[slot].name);
    else
        getContext()->removeCap(kSlots[slot].name);
}

}  // namespace VQE
