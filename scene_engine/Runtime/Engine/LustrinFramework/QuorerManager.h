#pragma once
// The process-wide engine manager: the set of live engine instances, the
// per-thread current instance, and the process-wide services (notification
// centre, name table, reflection registry), created in that order by init
// and torn down in reverse by the destructor.

#include <mutex>
#include <vector>

namespace LustrinEngine {

class NameManager;
class NotificationCenter;
class PerformanceCap;
class Quorer;
class RTTIManager;
class StreamHandlerManager;
struct QuorerModuleHooks;

class QuorerManager {
public:
    // The manager, or null before one is initialised.
    static QuorerManager* instance();
    // Records the performance recorder on every call and creates and
    // initialises the manager once per process.
    static void initInstance(PerformanceCap* cap);

    QuorerManager();
    virtual ~QuorerManager();
    QuorerManager(const QuorerManager&) = delete;
    QuorerManager& operator=(const QuorerManager&) = delete;

    void init();

    Quorer* createQuorer();
    // Deinitialises and deletes the instance, also when it is not in the set.
    void destroyQuorer(Quorer* quorer);
    int getQuorerCount() const;
    bool isQuorerExist(void* owner) const;
    bool removeQuorer(void* owner);

    Quorer* getThreadQuorer() const;
    void setThreadQuorer(const Quorer* quorer);

    virtual NotificationCenter* getNotificationCenter() { return m_notificationCenter; }
    virtual NameManager* getNameManager() { return m_nameManager; }
    virtual RTTIManager* getRTTIManager() { return m_rttiManager; }
    // Made through the stream handlers' hooks; null until they are installed.
    virtual StreamHandlerManager* getStreamHandlerManager() { return static_cast<StreamHandlerManager*>(m_streamHandlers); }
    // The process-wide stream handler manager's hooks; install before initInstance.
    static void setStreamHandlerHooks(const QuorerModuleHooks& hooks);

    // Gives a pooled block back to whichever live instance's pool holds it.
    bool deallocateToLivePool(int key, void* block);

    static PerformanceCap* m_performanceCap;

private:
    NotificationCenter* m_notificationCenter = nullptr;
    NameManager* m_nameManager = nullptr;
    RTTIManager* m_rttiManager = nullptr;
    void* m_streamHandlers = nullptr;
    void (*m_streamHandlersDeinit)(void*) = nullptr;
    void (*m_streamHandlersDestroy)(void*) = nullptr;
    std::vector<Quorer*> m_quorers;
    mutable std::mutex m_lock;
};

}  // namespace LustrinEngine
