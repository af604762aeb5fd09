#pragma once
// Base of the objects a message centre runs on its loop thread.
//
// A handler owns a copy of the posted protobuf-lite message.  `onUserData`
// runs on the posting thread (to take what it needs from the poster's
// context); `onHandle` runs on the centre's loop thread.  For a synchronous
// post the poster sleeps in `threadWaiting` until the loop has run the
// handler (`threadNotify`) or the centre dropped it unrun (`threadCancel`).
//
// Handlers live in blocks of a MessageHandlerPool: `new (pool) H(...)` places
// one there (falling back to the heap when the pool cannot serve it), and the
// last `release` gives the block back.  The pool stays alive while any of its
// handlers does.

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>

#include "foundation/MemoryManager/MemoryPool.h"
#include "foundation/Thread/RefBase.h"

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google

namespace LustrinEngine {

// A handler pool shared by a centre and every handler taken from it.
class MessageHandlerPool : public RefBase, public MemoryPool {
public:
    MessageHandlerPool(const char* name, int blockSize, int bubbleSize) : MemoryPool(name, blockSize, bubbleSize) {}

protected:
    ~MessageHandlerPool() override = default;
};

class MessageHandler : public RefBase {
public:
    MessageHandler(const google::protobuf::MessageLite& message, bool synchronous, void* context);

    // Runs the request on the centre's loop thread.
    virtual void onHandle() {}
    // Runs on the posting thread right after construction when a context is given.
    virtual void onUserData(void* context) { (void)context; }

    // Synchronous handlers: sleeps until the loop ran the handler or dropped
    // it; true when it ran.  Asynchronous handlers return true at once.
    bool threadWaiting();
    // Marks the handler as run and wakes a synchronous poster.
    void threadNotify();
    // Wakes a synchronous poster of a handler that will never run.
    void threadCancel();

    bool isSynchronous() const { return m_synchronous; }
    void* getContext() const { return m_context; }
    const google::protobuf::MessageLite* getMessage() const { return m_message.get(); }
    // The message as its concrete generated type (the caller includes its header).
    template <class T>
    const T& message() const {
        return static_cast<const T&>(*m_message);
    }

    // Placement into a pool block; null pool or a block too small: the heap.
    static void* operator new(std::size_t size, MessageHandlerPool* pool) noexcept;
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* p, MessageHandlerPool* pool) noexcept;
    static void operator delete(void* p) noexcept;

    // A factory function for handler type H, for registerMessageHandlerFactory.
    template <class H>
    static MessageHandler* create(MessageHandlerPool* pool, const google::protobuf::MessageLite& message,
                                  bool synchronous, void* context) {
        static_assert(alignof(H) <= 8, "pool blocks give 8-byte alignment");
        return new (pool) H(message, synchronous, context);
    }

protected:
    ~MessageHandler() override;

    void* m_context;

private:
    std::unique_ptr<google::protobuf::MessageLite> m_message;
    const bool m_synchronous;
    bool m_waiting;
    bool m_cancelled = false;
    std::mutex m_lock;
    std::condition_variable m_signal;
};

}  // namespace LustrinEngine
