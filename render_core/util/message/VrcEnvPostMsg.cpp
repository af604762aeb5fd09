#include "render_core/util/message/VrcEnvPostMsg.h"

#include <cstring>

#include "platform/notify/NotificationCenter.h"
#include "render_core/util/message/MainRunLoop.h"
#include "render_core/util/message/MessageCenter.h"

namespace VRC {

std::shared_ptr<VrcEnvPostMsg> VrcEnvPostMsg::create() {
    std::shared_ptr<VrcEnvPostMsg> poster(new VrcEnvPostMsg);
    std::weak_ptr<VrcEnvPostMsg> weak = poster;
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(poster.get(), platform::kNotificationDidEnterBackground,
                       [weak](const platform::Notification&) {
                           if (auto p = weak.lock()) p->appBackground();
                       });
    center.addObserver(poster.get(), platform::kNotificationDidEnterForeground,
                       [weak](const platform::Notification&) {
                           if (auto p = weak.lock()) p->appForground();
                       });
    return poster;
}

VrcEnvPostMsg::~VrcEnvPostMsg() {
    auto& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kNotificationDidEnterBackground);
    center.removeObserver(this, platform::kNotificationDidEnterForeground);
}

void VrcEnvPostMsg::postDebugImage(int featureTypeIndex, std::shared_ptr<const DebugImage> image) {
    platform::NotificationCenter::defaultCenter().postNotificationName(
        "feature_debug_info", image, {{"featureTypeIndex", featureTypeIndex}});
}

bool VrcEnvPostMsg::PostMessage(unsigned int msgId, long first, long second, const char* text) {
    MainRunLoop& loop = MainRunLoop::instance();
    if (msgId == MSG_ID_DEBUG_IMAGE && first > 0 && second == 0 && text) {
        // Copied now, so the poster need not keep its pixels alive until the
        // main thread gets round to the notification.
        auto image = std::make_shared<DebugImage>();
        image->pixels.assign(reinterpret_cast<const unsigned char*>(text),
                             reinterpret_cast<const unsigned char*>(text) + DebugImage::kByteCount);
        const int index = static_cast<int>(first - 1);
        std::shared_ptr<const DebugImage> constImage = std::move(image);
        if (loop.isMainThread())
            postDebugImage(index, constImage);
        else
            loop.post([index, constImage] { postDebugImage(index, constImage); });
        return true;
    }

    MessageParam param;
    param.unMsgID = msgId;
    param.nArg1 = first;
    param.nArg2 = second;
    if (text) {
        param.hasText = true;
        param.cArg3 = text;
    }
    if (loop.isMainThread()) {
        onUserCommand(param);
    } else {
        std::shared_ptr<VrcEnvPostMsg> self = shared_from_this();
        loop.post([self, param] { self->onUserCommand(param); });
    }
    return true;
}

void VrcEnvPostMsg::onUserCommand(const MessageParam& param) {
    if (param.unMsgID == 0) return;
    dispatchVrcMsgToOcReceiver(param.unMsgID, param.nArg1, param.nArg2,
                               param.hasText ? param.cArg3.c_str() : nullptr);
}

}  // namespace VRC
