/*
 * Encodes messages in the form where singular fields holding their default are absent, and decodes
 * received bodies. Serialize first scans the message through reflection; if no set field holds its
 * default, the message is written directly, otherwise a copy is stripped and written. The caller's
 * message stays unchanged either way. Encoding and decoding failures are logged and reported
 * through the return value.
 */
#include "net/protobuf_serializer.h"

#include <memory>
#include <string>
#include <type_traits>

#include "engine/log.h"

namespace VoskGame::Util {

namespace {
using google::protobuf::FieldDescriptor;
using google::protobuf::Message;
using google::protobuf::Reflection;

// Compares with the default declared in the schema, which in proto2 need not be zero: with
// [default = 5], a set 5 counts as default and a set 0 does not.
bool IsDefault(const Message& m, const Reflection& r, const FieldDescriptor* f) {
    switch (f->cpp_type()) {
        case FieldDescriptor::CPPTYPE_INT32: return r.GetInt32(m, f) == f->default_value_int32();
        case FieldDescriptor::CPPTYPE_INT64: return r.GetInt64(m, f) == f->default_value_int64();
        case FieldDescriptor::CPPTYPE_UINT32: return r.GetUInt32(m, f) == f->default_value_uint32();
        case FieldDescriptor::CPPTYPE_UINT64: return r.GetUInt64(m, f) == f->default_value_uint64();
        case FieldDescriptor::CPPTYPE_DOUBLE: return r.GetDouble(m, f) == f->default_value_double();
        case FieldDescriptor::CPPTYPE_FLOAT: return r.GetFloat(m, f) == f->default_value_float();
        case FieldDescriptor::CPPTYPE_BOOL: return r.GetBool(m, f) == f->default_value_bool();
        case FieldDescriptor::CPPTYPE_ENUM: return r.GetEnumValue(m, f) == f->default_value_enum()->number();
        case FieldDescriptor::CPPTYPE_STRING: {
            // GetStringReference returns the stored string where it can and fills scratch only
            // otherwise, which usually saves a copy.
            std::string scratch;
            return r.GetStringReference(m, f, &scratch) == f->default_value_string();
        }
        case FieldDescriptor::CPPTYPE_MESSAGE: return false;  // a nested message is written when present
    }
    return false;
}

// Visits every set field, nested messages included; stops when visit answers true.
template <class M, class Visit>
bool AnySetField(M& m, Visit&& visit) {
    // One walk serves both passes: a const message is only read, while a mutable one hands visit a
    // field it may clear. Repeated scalars never reach visit, since dropping an element equal to 0
    // would shift the others.
    const Reflection& r = *m.GetReflection();
    std::vector<const FieldDescriptor*> fields;
    // The set fields are listed before the loop, so visit can clear one without disturbing the
    // iteration.
    r.ListFields(m, &fields);
    for (const FieldDescriptor* f : fields) {
        if (f->cpp_type() == FieldDescriptor::CPPTYPE_MESSAGE) {
            if (f->is_repeated()) {
                for (int i = 0, n = r.FieldSize(m, f); i < n; ++i) {
                    if constexpr (std::is_const_v<M>) {
                        if (AnySetField(r.GetRepeatedMessage(m, f, i), visit)) return true;
                    } else {
                        if (AnySetField(*r.MutableRepeatedMessage(&m, f, i), visit)) return true;
                    }
                }
            } else if constexpr (std::is_const_v<M>) {
                if (AnySetField(r.GetMessage(m, f), visit)) return true;
            } else {
                if (AnySetField(*r.MutableMessage(&m, f), visit)) return true;
            }
        } else if (!f->is_repeated() && visit(m, r, f)) {
            return true;
        }
    }
    return false;
}

std::optional<std::vector<uint8_t>> Write(const Message& message) {
    std::vector<uint8_t> out(message.ByteSizeLong());
    if (!message.SerializeToArray(out.data(), int(out.size()))) {
        engine::Log::Info("Protobuf serialize error failed to encode " + message.GetTypeName());
        return std::nullopt;
    }
    return out;
}
}  // namespace

std::optional<std::vector<uint8_t>> ProtobufSerializer::Serialize(const Message& instance) {
    auto isDefault = [](const Message& m, const Reflection& r, const FieldDescriptor* f) { return IsDefault(m, r, f); };
    if (!AnySetField(instance, isDefault)) return Write(instance);
    std::unique_ptr<Message> copy(instance.New());
    copy->CopyFrom(instance);
    // Returning false keeps the walk going to the last field. A nested message whose fields are
    // all cleared stays present and is written with length 0.
    AnySetField(*copy, [](Message& m, const Reflection& r, const FieldDescriptor* f) {
        if (IsDefault(m, r, f)) r.ClearField(&m, f);
        return false;
    });
    return Write(*copy);
}

bool ProtobufSerializer::DeserializeInto(Message& message, std::span<const uint8_t> data) {
    if (!message.ParseFromArray(data.data(), int(data.size()))) {
        engine::Log::Info("Protobuf deserialize error failed to decode " + message.GetTypeName() + " from " +
                          std::to_string(data.size()) + " bytes");
        return false;
    }
    return true;
}

}  // namespace VoskGame::Util
