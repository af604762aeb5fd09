#pragma once
// Creates message centres and gives each a loop thread.
//
// The factory is a thread pool that is never started with run(): a new centre
// takes an idle worker if there is one, otherwise one worker is added.  The
// worker belongs to the centre until its loop ends (onDestroy) and is then
// idle for the next centre.  Creation is serialised, so two creators never
// claim the same idle worker.  A factory must outlive the loops of its
// centres; the process-wide one (GetMessageCenterFactory) is never destroyed.

#include <condition_variable>
#include <functional>
#include <mutex>

#include "foundation/Message/MessageCenter.h"
#include "foundation/Thread/SharePtr.h"
#include "foundation/Thread/ThreadPool.h"

namespace LustrinEngine {

class MessageCenterFactory : public ThreadPool {
public:
    MessageCenterFactory();

    // A centre whose loop already runs, or null when no loop thread could be
    // started.  threadStart, when set, runs first on the loop thread.
    SharePtr<MessageCenter> CreateMessageCenter(std::function<void()> threadStart = nullptr);

protected:
    ~MessageCenterFactory() override;

private:
    std::mutex m_createLock;
    std::mutex m_startLock;
    std::condition_variable m_startSignal;
    bool m_started = false;
};

MessageCenterFactory* GetMessageCenterFactory();

}  // namespace LustrinEngine
