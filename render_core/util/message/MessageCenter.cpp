#include "render_core/util/message/MessageCenter.h"

#include <algorithm>
#include <mutex>

#include "render_core/util/message/VrcEnvPostMsg.h"

namespace {

struct MsgCmdIDReceiverPair {
    VRC::Receiver* receiver;
    unsigned int msgId;
};

struct MsgImp {
    std::vector<MsgCmdIDReceiverPair> allMsgs;
    std::vector<MsgCmdIDReceiverPair> perId;
    std::recursive_mutex allMutex;
    std::recursive_mutex perIdMutex;
};

// The centre is reached through a shared pointer so that uninit() on one
// thread cannot free the lists under a dispatch running on another.
std::mutex g_impLock;
std::shared_ptr<MsgImp> g_msgImp;

std::mutex center_mutex;
// Recursive: a receiver may send from inside Update on the same thread.
std::recursive_mutex sender_mutex;
std::shared_ptr<VRC::MessageSender> s_sender;

std::mutex g_posterLock;
std::shared_ptr<VRC::VrcEnvPostMsg> g_pEnvPostMsg;

std::shared_ptr<MsgImp> currentImp() {
    std::lock_guard<std::mutex> lock(g_impLock);
    return g_msgImp;
}

void eraseReceiver(std::vector<MsgCmdIDReceiverPair>& list, const VRC::Receiver* receiver) {
    list.erase(std::remove_if(list.begin(), list.end(),
                              [&](const MsgCmdIDReceiverPair& e) { return e.receiver == receiver; }),
               list.end());
}

bool stillAttached(const std::vector<MsgCmdIDReceiverPair>& list, const MsgCmdIDReceiverPair& e) {
    return std::any_of(list.begin(), list.end(), [&](const MsgCmdIDReceiverPair& p) {
        return p.receiver == e.receiver && p.msgId == e.msgId;
    });
}

// Visits the entries present when the visit starts, in attach order; an entry
// detached by an earlier receiver of this visit is skipped.
bool dispatchList(std::vector<MsgCmdIDReceiverPair>& list, std::recursive_mutex& mutex,
                  unsigned int msgId, long first, long second, const char* text) {
    std::lock_guard<std::recursive_mutex> lock(mutex);
    const std::vector<MsgCmdIDReceiverPair> snapshot = list;
    bool called = false;
    for (const MsgCmdIDReceiverPair& e : snapshot) {
        if (e.msgId != msgId && e.msgId != VRC::MSG_ID_ALL) continue;
        if (!e.receiver || !stillAttached(list, e)) continue;
        called = true;
        if (e.receiver->Update(msgId, first, second, text)) break;
    }
    return called;
}

void installSender(std::shared_ptr<VRC::MessageSender> sender) {
    std::shared_ptr<VRC::MessageSender> old;
    {
        std::lock_guard<std::recursive_mutex> lock(sender_mutex);
        if (s_sender) VRC::MessageSender::uninit();
        old = std::move(s_sender);
        if (sender) VRC::MessageSender::init();
        s_sender = std::move(sender);
    }
    // `old` is destroyed here, or later by a send still using it.
}

}  // namespace

bool dispatchVrcMsgToCppReceiver(unsigned int msgId, long first, long second, const char* text) {
    if (msgId <= VRC::MSG_ID_ALL) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    return dispatchList(imp->perId, imp->perIdMutex, msgId, first, second, text);
}

bool dispatchVrcMsgToOcReceiver(unsigned int msgId, long first, long second, const char* text) {
    if (msgId <= VRC::MSG_ID_ALL) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    return dispatchList(imp->allMsgs, imp->allMutex, msgId, first, second, text);
}

bool dispatchVrcMsgToReceiver(unsigned int msgId, long first, long second, const char* text) {
    if (msgId <= VRC::MSG_ID_ALL) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    const bool toAll = dispatchList(imp->allMsgs, imp->allMutex, msgId, first, second, text);
    const bool toId = dispatchList(imp->perId, imp->perIdMutex, msgId, first, second, text);
    return toAll || toId;
}

namespace VRC {

bool MessageSender::send(int msgId, long first, long second, const char* text) {
    return dispatchVrcMsgToCppReceiver(static_cast<unsigned int>(msgId), first, second, text);
}

bool MessageSender::postMsg(int msgId, long first, long second, const char* text) {
    if (msgId <= static_cast<int>(MSG_ID_ALL)) return false;
    std::shared_ptr<VrcEnvPostMsg> poster;
    {
        std::lock_guard<std::mutex> lock(g_posterLock);
        poster = g_pEnvPostMsg;
    }
    if (!poster) return false;
    return poster->PostMessage(static_cast<unsigned int>(msgId), first, second, text);
}

bool MessageSender::init() {
    std::shared_ptr<VrcEnvPostMsg> fresh = VrcEnvPostMsg::create();
    std::shared_ptr<VrcEnvPostMsg> old;
    {
        std::lock_guard<std::mutex> lock(g_posterLock);
        old = std::move(g_pEnvPostMsg);
        g_pEnvPostMsg = std::move(fresh);
    }
    return true;
}

void MessageSender::uninit() {
    std::shared_ptr<VrcEnvPostMsg> old;
    std::lock_guard<std::mutex> lock(g_posterLock);
    old = std::move(g_pEnvPostMsg);
}

bool MessageCenter::init() {
    std::lock_guard<std::mutex> lock(center_mutex);
    {
        std::lock_guard<std::mutex> impLock(g_impLock);
        if (g_msgImp) return true;
        g_msgImp = std::make_shared<MsgImp>();
    }
    installSender(std::make_shared<MessageSender>());
    return true;
}

void MessageCenter::uninit() {
    std::lock_guard<std::mutex> lock(center_mutex);
    {
        std::lock_guard<std::mutex> impLock(g_impLock);
        if (!g_msgImp) return;
        g_msgImp.reset();
    }
    releaseSender();
}

bool MessageCenter::isInitialized() { return currentImp() != nullptr; }

void MessageCenter::setSender(MessageSender* sender) {
    installSender(std::shared_ptr<MessageSender>(sender));
}

void MessageCenter::releaseSender() { installSender(nullptr); }

bool MessageCenter::attachMsgReceiver(unsigned int msgId, Receiver* receiver) {
    if (msgId <= MSG_ID_ALL || !receiver) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    std::lock_guard<std::recursive_mutex> lock(imp->perIdMutex);
    for (const MsgCmdIDReceiverPair& e : imp->perId)
        if (e.receiver == receiver && e.msgId == msgId) return false;
    imp->perId.push_back({receiver, msgId});
    return true;
}

bool MessageCenter::detachMsgReceiver(unsigned int msgId, Receiver* receiver) {
    if (msgId <= MSG_ID_ALL || !receiver) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    std::lock_guard<std::recursive_mutex> lock(imp->perIdMutex);
    auto it = std::find_if(imp->perId.begin(), imp->perId.end(), [&](const MsgCmdIDReceiverPair& e) {
        return e.receiver == receiver && e.msgId == msgId;
    });
    if (it != imp->perId.end()) imp->perId.erase(it);
    return true;
}

bool MessageCenter::attachAllMsgsReceiver(Receiver* receiver) {
    if (!receiver) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    std::lock_guard<std::recursive_mutex> lock(imp->allMutex);
    eraseReceiver(imp->allMsgs, receiver);
    imp->allMsgs.push_back({receiver, MSG_ID_ALL});
    return true;
}

bool MessageCenter::detachAllMsgsReceiver(Receiver* receiver) {
    if (!receiver) return false;
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    std::lock_guard<std::recursive_mutex> lock(imp->allMutex);
    eraseReceiver(imp->allMsgs, receiver);
    return true;
}

bool MessageCenter::removeAllMsgReceiver() {
    std::shared_ptr<MsgImp> imp = currentImp();
    if (!imp) return false;
    {
        std::lock_guard<std::recursive_mutex> lock(imp->allMutex);
        imp->allMsgs.clear();
    }
    std::lock_guard<std::recursive_mutex> lock(imp->perIdMutex);
    imp->perId.clear();
    return true;
}

void MessageCenter::sendMessage(int msgId, long first, long second, const char* text) {
    std::lock_guard<std::recursive_mutex> lock(sender_mutex);
    std::shared_ptr<MessageSender> sender = s_sender;  // survives a setSender from a receiver
    if (sender) sender->send(msgId, first, second, text);
}

void MessageCenter::postMessage(int msgId, long first, long second, const char* text) {
    std::lock_guard<std::recursive_mutex> lock(sender_mutex);
    std::shared_ptr<MessageSender> sender = s_sender;
    if (sender) sender->postMsg(msgId, first, second, text);
}

}  // namespace VRC
