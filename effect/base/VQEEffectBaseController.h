#pragma once
// A controller with the instance's capability set: it creates the capability
// objects, owns them, and enters them in its context under their names.
//
// Design rules:
// - Slots are created in table order and entered in the context in the same
//   order; a slot whose object is not made (null) is simply not entered.
// - preDestruct() withdraws and deletes the audio capability first, so audio
//   stops before the rest of the instance goes.
// - The destructor withdraws every name before any object is deleted, then
//   deletes the objects in reverse order of creation; the context goes last.
// - The objects are created by a factory: the default one makes every
//   capability the engine has; tests and embedders may supply their own.

#include <functional>
#include <memory>

#include "effect/base/VQEContext.h"
#include "effect/base/VQEController.h"

namespace VQE {

class VQEEffectBaseController : public VQEController {
public:
    enum Slot : int {
        kRenderCacheSlot = 0,
        kResourceSlot,
        kTextSlot,
        kDuetSlot,
        kImageAlgorithmSlot,
        kAudioProcessSlot,
        kMusicBeatSlot,
        kDeviceInfoSlot,
        kAssetSystemSlot,
        kJNImageProcessSlot,
        kPerformanceSlot,
        kSlotCount
    };
    enum class EntryKind { Capability, System };
    struct SlotInfo {
        const char* name;
        EntryKind kind;
    };
    // Name and kind of each slot, in creation order.
    static const SlotInfo& slotInfo(int slot);

    // An owned object of any type with its deleter, and the type it is
    // entered as in the context (null: not checked).
    struct OwnedObject {
        std::unique_ptr<void, void (*)(void*)> pointer{nullptr, [](void*) {}};
        const void* type = nullptr;
        explicit operator bool() const { return pointer != nullptr; }
        void* get() const { return pointer.get(); }
        void reset() { pointer.reset(); }
    };
    using Factory = std::function<OwnedObject(int slot)>;

    // Entered as T, the type its readers cast to (checked in debug builds).
    template <class T>
    static OwnedObject own(T* object) {
        OwnedObject o = ownUnchecked(object);
        o.type = contextTypeTag<T>();
        return o;
    }
    // For stand-ins in tests that no reader casts.
    template <class T>
    static OwnedObject ownUnchecked(T* object) {
        OwnedObject o;
        o.pointer = std::unique_ptr<void, void (*)(void*)>(object, [](void* p) { delete static_cast<T*>(p); });
        return o;
    }
    static OwnedObject none() { return OwnedObject(); }

    // The engine's capabilities: those that exist are made, the others stay empty.
    static OwnedObject defaultFactory(int slot);

    VQEEffectBaseController();
    explicit VQEEffectBaseController(const Factory& factory);
    ~VQEEffectBaseController() override;

    void preDestruct();

    // The object of a slot, null when the slot is empty or out of range.
    void* slotObject(int slot) const;

private:
    void enter(int slot);
    void withdraw(int slot);

    OwnedObject m_objects[kSlotCount];
};

}  // namespace VQE
