#pragma once
// Events of the in-process event bus.
//
// An event is a small header (layer, forward-to-engine flag) followed by its
// payload record.  The bus copies an event into its ring with the event's own
// copy constructor (copyInto) and destroys the copy with its destructor once the
// event was delivered or dropped, so a payload may own memory (vectors,
// strings, shared buffers) without being copied bytewise.  A payload must be
// copyable and default-constructible and need at most 8-byte alignment.
//
// The key of an event type is the address of a static object owned by that
// type: unique per type within the process, equal for all instances, not stable
// across runs.  Keys are only compared for equality.

#include <cstdint>
#include <new>
#include <type_traits>

namespace VQS {

enum EVENT_QUEUE_LAYER {
    EVENT_QUEUE_LAYER_0 = 0,  // has no storage; events posted on it are refused
    EVENT_QUEUE_LAYER_1 = 1,
    EVENT_QUEUE_LAYER_2 = 2,
    EVENT_QUEUE_LAYER_3 = 3,
    EVENT_QUEUE_LAYER_4 = 4,
    EVENT_QUEUE_LAYER_5 = 5,
    EVENT_QUEUE_LAYER_6 = 6,
    EVENT_QUEUE_LAYER_COUNT = 7,
};

enum EVENT_QUEUE_IN_OR_OUT_INDEX {
    EVENT_QUEUE_NTF_INDEX = 0,
    EVENT_QUEUE_REQ_INDEX = 1,
    EVENT_QUEUE_INDEX_COUNT = 2,
};

class IEvent {
public:
    IEvent() = default;
    IEvent(const IEvent&) = default;
    IEvent& operator=(const IEvent&) = default;
    virtual ~IEvent() = default;

    virtual uint64_t getEventKey() const = 0;
    // Size of the whole event object (header and payload): the bytes the event takes in a ring.
    virtual int getSelfSize() const = 0;
    // Where the payload starts: the size of the header.
    virtual int getContentOffset() const = 0;
    // Copy-constructs this event into storage of getSelfSize() bytes, 8-byte aligned.
    // A class overriding it must report its own size in getSelfSize().
    virtual IEvent* copyInto(void* storage) const = 0;

    int32_t m_layer = EVENT_QUEUE_LAYER_2;
    int32_t m_forwardToEngine = 1;
};

namespace detail {
template <class Event>
struct EventKeyHolder {
    static uint64_t key() {
        static char anchor;  // not const: distinct types must never share an address
        return static_cast<uint64_t>(reinterpret_cast<uintptr_t>(&anchor));
    }
};

template <class Self, class T>
class TypedEvent : public IEvent {
public:
    static_assert(alignof(T) <= 8, "event payloads are stored with 8-byte alignment");
    static_assert(std::is_default_constructible<T>::value, "event payloads must be default-constructible");
    static_assert(std::is_copy_constructible<T>::value, "event payloads must be copyable");

    TypedEvent() : m_data() {}
    explicit TypedEvent(const T& data) : m_data(data) {}

    static uint64_t getEventKeyStatic() { return EventKeyHolder<Self>::key(); }
    uint64_t getEventKey() const override { return getEventKeyStatic(); }
    int getSelfSize() const override { return static_cast<int>(sizeof(Self)); }
    int getContentOffset() const override {
        return static_cast<int>(reinterpret_cast<const char*>(&m_data) - reinterpret_cast<const char*>(this));
    }
    IEvent* copyInto(void* storage) const override {
        return ::new (storage) Self(static_cast<const Self&>(*this));
    }

    T& data() { return m_data; }
    const T& data() const { return m_data; }

    T m_data;
};
}  // namespace detail

// A notification over payload T: layer 2 and forwarded to the scene engine by default.
template <class T>
class NtfEvent final : public detail::TypedEvent<NtfEvent<T>, T> {
public:
    using Payload = T;
    NtfEvent() = default;
    explicit NtfEvent(const T& data, int layer = EVENT_QUEUE_LAYER_2) : detail::TypedEvent<NtfEvent<T>, T>(data) {
        this->m_layer = layer;
    }
};

// A request over payload T, served by the producer registered for its type.
template <class T>
class ReqEvent final : public detail::TypedEvent<ReqEvent<T>, T> {
public:
    using Payload = T;
    ReqEvent() = default;
    explicit ReqEvent(const T& data, int layer = EVENT_QUEUE_LAYER_2) : detail::TypedEvent<ReqEvent<T>, T>(data) {
        this->m_layer = layer;
    }
};

}  // namespace VQS
