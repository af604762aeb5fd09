#pragma once
// Frames of the asynchronous message interface and the process-wide registry
// of message types.
//
// A frame carries one request message; all integers are big-endian:
//   [0,4)      total length L of the frame, checksum included
//   [4,6)      header length H (header bytes + 2)
//   [6,4+H)    serialised IAsynProto::MsgHead naming the body's full type
//   [4+H,L-8)  serialised body
//   [L-8,L)    checksum: wrap-around sum of the first L-8 bytes read as
//              big-endian 64-bit words, a short last word padded with zeros
//
// Registration is done under a lock and never overwrites a name; lookups take
// a shared lock, so types may be registered while other threads decode.

#include <cstdint>
#include <string>

namespace google {
namespace protobuf {
class MessageLite;
}
}  // namespace google

namespace IAsynProto {
class MsgHead;
}

namespace VQE {

class MsgHandler;

class ProtoBufCodec {
public:
    // Runs the handler registered for a type on one MsgHandler.
    using Handler = int (*)(MsgHandler& handler, const google::protobuf::MessageLite& msg);

    static constexpr const char* kTypePrefix = "IAsynProto.";
    static constexpr int kMinFrame = 10;

    // Registers message class T under "IAsynProto." + name with the member
    // Method of MsgHandler as its handler.  A name registered already keeps its
    // first entries.
    template <class T, int (MsgHandler::*Method)(const T&)>
    static void Regist(const std::string& name) {
        registerType(name, &T::default_instance(), &invoke<T, Method>);
    }

    // The handler registered under a full type name, or null.
    static Handler Find(const std::string& typeName);
    // A new empty message of the registered class, owned by the caller; null
    // for an unknown name.
    static google::protobuf::MessageLite* createMessage(const std::string& typeName);

    // Replaces out with the frame of msg (header naming msg's type); returns
    // the checksum.  Required fields are not checked.
    static uint64_t Encode(const google::protobuf::MessageLite& msg, std::string& out);
    static uint64_t Encode(const google::protobuf::MessageLite& msg, const IAsynProto::MsgHead& head,
                           std::string& out);
    // The body of a frame as a new message owned by the caller, with head
    // filled; null, after one error line, for a frame that fails any check.
    static google::protobuf::MessageLite* Decode(const char* buf, int len, IAsynProto::MsgHead& head);

    static uint64_t CheckSum(const char* buf, int start, int len);
    // 1 to 8 bytes as a big-endian value padded with zero bytes on the right;
    // 0 for any other count.
    static uint64_t asUInt64(const char* buf, int count);

private:
    template <class T, int (MsgHandler::*Method)(const T&)>
    static int invoke(MsgHandler& handler, const google::protobuf::MessageLite& msg) {
        return (handler.*Method)(static_cast<const T&>(msg));
    }
    static void registerType(const std::string& name, const google::protobuf::MessageLite* prototype,
                             Handler handler);
};

}  // namespace VQE
