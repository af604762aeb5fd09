#pragma once
// Runs posted requests one at a time, in arrival order, on a loop thread.
//
// A request is a protobuf-lite message; the centre turns it into a handler
// chosen by the message's type name (a factory and a handler pool must be
// registered for it) and queues it.  After each handler the loop holds while a
// synchronous poster has not released it (`notifyMessageThread`) and while the
// centre is paused.  `onDestroy` ends the loop after the running handler,
// refuses further posts and wakes the posters of every handler still queued
// (those handlers never run).  Registration is meant for set-up time but is
// safe from any thread.

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

#include "foundation/Message/MessageHandler.h"
#include "foundation/Message/MessageQueue.h"
#include "foundation/Thread/RefBase.h"
#include "foundation/Thread/SharePtr.h"

namespace LustrinEngine {

class MessageCenter : public RefBase {
public:
    using HandlerFactory = std::function<MessageHandler*(MessageHandlerPool* pool,
                                                         const google::protobuf::MessageLite& message,
                                                         bool synchronous, void* context)>;

    MessageCenter();

    // A second factory for the same type name is refused (the first stays).
    void registerMessageHandlerFactory(const std::string& typeName, HandlerFactory factory);
    // Pool of blocks of handlerSize + 8 bytes, 16 per bubble.  A second pool
    // for the same type name is refused (the first stays).
    void createMessageHandlerPool(const std::string& typeName, int handlerSize);
    // Both of the above for handler type H.
    template <class H>
    void registerMessageHandler(const std::string& typeName) {
        registerMessageHandlerFactory(typeName, &MessageHandler::create<H>);
        createMessageHandlerPool(typeName, static_cast<int>(sizeof(H)));
    }

    // Null (with an assertion line) when the type has no factory or no pool.
    SharePtr<MessageHandler> getMessageHandlerFromFactory(const google::protobuf::MessageLite& message,
                                                          bool synchronous, void* context);

    // False when the handler is null or the centre is destroyed.
    bool postMessage(const SharePtr<MessageHandler>& handler);

    void onPause();
    void onResume();
    void onDestroy();
    // Releases the loop held for a synchronous poster.
    void notifyMessageThread();

    // The loop; runs on the centre's thread until onDestroy.
    void processMessageLoop();

    bool isDestroyed() const;
    // True on the thread that runs this centre's loop.
    bool isLoopThread() const { return m_loopThread.load(std::memory_order_acquire) == std::this_thread::get_id(); }
    bool isPaused() const;
    // True while the loop holds for a synchronous poster's post function.
    bool isWaitingForPoster() const;
    // The handler pool registered for a type name, or null.
    SharePtr<MessageHandlerPool> getMessageHandlerPool(const std::string& typeName);
    int getMessageCount() const { return m_queue.getMessageCount(); }

protected:
    ~MessageCenter() override;

private:
    void cancelQueued();

    MessageQueue m_queue;
    mutable std::mutex m_stateLock;
    std::condition_variable m_stateSignal;
    bool m_quit = true;
    bool m_paused = false;
    bool m_waitingForPoster = false;
    bool m_destroyed = false;
    std::atomic<std::thread::id> m_loopThread{};

    std::mutex m_registryLock;
    std::unordered_map<std::string, HandlerFactory> m_factories;
    std::unordered_map<std::string, SharePtr<MessageHandlerPool>> m_pools;
};

}  // namespace LustrinEngine
