// Request frames of the asynchronous interface, as the message channel decodes them.
#include <cstdint>
#include <memory>

#include <google/protobuf/message_lite.h>

#include "effect/asyn_api/AsynApi.pb.h"
#include "effect/asyn_api/MsgHandler.h"
#include "effect/asyn_api/ProtoBufCodec.h"
#include "fuzz/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    static const bool registered = VQE::MsgHandler::Init();
    (void)registered;
    IAsynProto::MsgHead head;
    std::unique_ptr<google::protobuf::MessageLite> message(
        VQE::ProtoBufCodec::Decode(reinterpret_cast<const char*>(data), static_cast<int>(size), head));
    return 0;
}
