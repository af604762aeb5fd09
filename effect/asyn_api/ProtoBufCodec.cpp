#include "effect/asyn_api/ProtoBufCodec.h"

#include <google/protobuf/message_lite.h>

#include <map>
#include <mutex>
#include <shared_mutex>

#include "effect/asyn_api/AsynApi.pb.h"
#include "foundation/log/VQELog.h"

namespace VQE {
namespace {

struct Registry {
    std::shared_mutex mutex;
    std::map<std::string, const google::protobuf::MessageLite*> objects;
    std::map<std::string, ProtoBufCodec::Handler> funcs;
};

Registry& registry() {
    static Registry* r = new Registry;  // outlives every user; never destroyed
    return *r;
}

void putBigEndian(std::string& out, size_t offset, uint64_t value, int bytes) {
    for (int i = bytes - 1; i >= 0; --i) {
        out[offset + static_cast<size_t>(i)] = static_cast<char>(value & 0xFF);
        value >>= 8;
    }
}

uint32_t readU32(const char* p) {
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return (uint32_t(u[0]) << 24) | (uint32_t(u[1]) << 16) | (uint32_t(u[2]) << 8) | uint32_t(u[3]);
}

}  // namespace

void ProtoBufCodec::registerType(const std::string& name, const google::protobuf::MessageLite* prototype,
                                 Handler handler) {
    const std::string full = kTypePrefix + name;
    Registry& r = registry();
    std::unique_lock<std::shared_mutex> lock(r.mutex);
    r.objects.emplace(full, prototype);  // emplace keeps an existing entry
    r.funcs.emplace(full, handler);
}

ProtoBufCodec::Handler ProtoBufCodec::Find(const std::string& typeName) {
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    auto it = r.funcs.find(typeName);
    return it == r.funcs.end() ? nullptr : it->second;
}

google::protobuf::MessageLite* ProtoBufCodec::createMessage(const std::string& typeName) {
    Registry& r = registry();
    std::shared_lock<std::shared_mutex> lock(r.mutex);
    auto it = r.objects.find(typeName);
    if (it == r.objects.end() || !it->second) return nullptr;
    return it->second->New();
}

uint64_t ProtoBufCodec::asUInt64(const char* buf, int count) {
    if (!buf || count < 1 || count > 8) return 0;
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i) {
        v <<= 8;
        if (i < count) v |= static_cast<unsigned char>(buf[i]);
    }
    return v;
}

uint64_t ProtoBufCodec::CheckSum(const char* buf, int start, int len) {
    if (!buf || start < 0 || len <= 0) return 0;
    uint64_t sum = 0;
    const char* p = buf + start;
    int i = 0;
    for (; i + 8 <= len; i += 8) sum += asUInt64(p + i, 8);
    if (i < len) sum += asUInt64(p + i, len - i);
    return sum;
}

uint64_t ProtoBufCodec::Encode(const google::protobuf::MessageLite& msg, std::string& out) {
    IAsynProto::MsgHead head;
    head.set_msgtypename(msg.GetTypeName());
    return Encode(msg, head, out);
}

uint64_t ProtoBufCodec::Encode(const google::protobuf::MessageLite& msg, const IAsynProto::MsgHead& head,
                               std::string& out) {
    out.assign(6, '\0');
    head.AppendPartialToString(&out);
    putBigEndian(out, 4, out.size() - 4, 2);
    msg.AppendPartialToString(&out);
    putBigEndian(out, 0, out.size() + 8, 4);
    const uint64_t sum = CheckSum(out.data(), 0, static_cast<int>(out.size()));
    const size_t at = out.size();
    out.resize(at + 8);
    putBigEndian(out, at, sum, 8);
    return sum;
}

google::protobuf::MessageLite* ProtoBufCodec::Decode(const char* buf, int len, IAsynProto::MsgHead& head) {
    head.Clear();
    if (!buf || len < kMinFrame) {
        VQE_LOGE("decode buf len=%d", len);
        return nullptr;
    }
    const uint32_t total = readU32(buf);
    if (total != static_cast<uint32_t>(len)) {
        VQE_LOGE("inbuf totalLen=%u != buflen=%d", total, len);
        return nullptr;
    }
    const auto* u = reinterpret_cast<const unsigned char*>(buf);
    const int headLen = static_cast<int16_t>((uint16_t(u[4]) << 8) | uint16_t(u[5]));
    if (headLen < 2 || headLen > len - 12) {
        VQE_LOGE("inbuf headLen=%d totallen=%d", headLen, len);
        return nullptr;
    }
    const uint64_t expected = asUInt64(buf + len - 8, 8);
    const uint64_t computed = CheckSum(buf, 0, len - 8);
    if (expected != computed) {
        VQE_LOGE("check sum error: expectedCheckSum=%llu checkSum=%llu", static_cast<unsigned long long>(expected),
                 static_cast<unsigned long long>(computed));
        return nullptr;
    }
    if (!head.ParseFromArray(buf + 6, headLen - 2)) {
        VQE_LOGE("msgHead Parse error");
        return nullptr;
    }
    google::protobuf::MessageLite* msg = createMessage(head.msgtypename());
    if (!msg) {
        VQE_LOGE("createMessage NULL typeName=%s", head.msgtypename().c_str());
        return nullptr;
    }
    if (!msg->ParseFromArray(buf + 4 + headLen, len - headLen - 12)) {
        VQE_LOGE("ParseFromArray typeName=%s error", head.msgtypename().c_str());
        delete msg;
        return nullptr;
    }
    return msg;
}

}  // namespace VQE
