#pragma once
// Protocol-buffer schemas for the Lua modules "pb" and "protobuf.c": the files of serialized
// FileDescriptorSet bytes built into one descriptor pool, and messages of its types made by one
// dynamic factory. Messages made here must not outlive the schema that made them.
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <google/protobuf/descriptor.h>
#include <google/protobuf/descriptor.pb.h>
#include <google/protobuf/dynamic_message.h>
#include <google/protobuf/message.h>

namespace luamods {

class Schema {
public:
    Schema();

    // Builds the files of a serialized FileDescriptorSet, each after the files it imports. A file
    // already built with the same content is skipped; one of the same name with other content, a
    // file that does not build, or bytes that do not parse give false and why (the files before it
    // stay built).
    bool Load(std::string_view bytes, std::string& error);

    // By full name, with or without the leading ".".
    const google::protobuf::Descriptor* FindMessage(std::string_view name) const;
    const google::protobuf::EnumDescriptor* FindEnum(std::string_view name) const;
    // The full names of every message and enum type, nested ones included, sorted.
    std::vector<std::string> TypeNames() const;

    // A new, empty message of the type (which must come from this schema).
    std::unique_ptr<google::protobuf::Message> New(const google::protobuf::Descriptor* type);

    // The files without the named type (a message or an enum, nested ones too), built again;
    // false and why when it is not loaded or another loaded type uses it.
    bool Remove(std::string_view name, std::string& error);

private:
    bool Build(const std::string& file, const std::map<std::string, const google::protobuf::FileDescriptorProto*>& set,
               std::vector<std::string>& path, std::string& error);
    bool Rebuild(const std::vector<google::protobuf::FileDescriptorProto>& files, std::string& error);

    std::unique_ptr<google::protobuf::DescriptorPool> m_pool;
    std::unique_ptr<google::protobuf::DynamicMessageFactory> m_factory;
    std::vector<google::protobuf::FileDescriptorProto> m_files;  // in build order
};

// The text a field's type is known by: "int32", "string", ..., or the full name of its message
// or enum type.
std::string TypeNameOf(const google::protobuf::FieldDescriptor* field);
// "optional", "required" or "repeated".
const char* LabelOf(const google::protobuf::FieldDescriptor* field);

}  // namespace luamods
