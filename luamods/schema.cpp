#include "luamods/schema.h"

#include <algorithm>
#include <functional>

namespace luamods {

namespace pb = google::protobuf;

namespace {

// Collects the pool's complaints about one file into one line.
class Errors : public pb::DescriptorPool::ErrorCollector {
public:
    void AddError(const std::string& file, const std::string& element, const pb::Message*, ErrorLocation,
                  const std::string& message) override {
        if (!text.empty()) text += "; ";
        text += file + (element.empty() ? "" : " (" + element + ")") + ": " + message;
    }
    std::string text;
};

std::string_view Unrooted(std::string_view name) { return name.starts_with('.') ? name.substr(1) : name; }

bool SameFile(const pb::FileDescriptorProto& a, const pb::FileDescriptorProto& b) {
    return a.SerializeAsString() == b.SerializeAsString();
}

void AddTypes(const pb::Descriptor* m, std::vector<std::string>& out) {
    out.push_back(m->full_name());
    for (int i = 0; i < m->nested_type_count(); ++i) AddTypes(m->nested_type(i), out);
    for (int i = 0; i < m->enum_type_count(); ++i) out.push_back(m->enum_type(i)->full_name());
}

// Removes the type of that full name from the messages and enums under scope; true when found.
template <class Messages, class Enums>
bool RemoveType(std::string_view name, const std::string& scope, Messages* messages, Enums* enums) {
    for (int i = 0; i < enums->size(); ++i) {
        if (scope + enums->Get(i).name() == name) {
            enums->DeleteSubrange(i, 1);
            return true;
        }
    }
    for (int i = 0; i < messages->size(); ++i) {
        pb::DescriptorProto* m = messages->Mutable(i);
        std::string full = scope + m->name();
        if (full == name) {
            messages->DeleteSubrange(i, 1);
            return true;
        }
        if (name.starts_with(full + ".") && RemoveType(name, full + ".", m->mutable_nested_type(), m->mutable_enum_type())) return true;
    }
    return false;
}

}  // namespace

Schema::Schema() : m_pool(std::make_unique<pb::DescriptorPool>()), m_factory(std::make_unique<pb::DynamicMessageFactory>()) {}

bool Schema::Build(const std::string& file, const std::map<std::string, const pb::FileDescriptorProto*>& set,
                   std::vector<std::string>& path, std::string& error) {
    const pb::FileDescriptorProto& proto = *set.at(file);
    auto kept = std::find_if(m_files.begin(), m_files.end(), [&](const auto& f) { return f.name() == file; });
    if (kept != m_files.end()) {
        if (SameFile(*kept, proto)) return true;
        error = "\"" + file + "\" is loaded already with other content";
        return false;
    }
    if (std::find(path.begin(), path.end(), file) != path.end()) {
        error = "\"" + file + "\" imports itself";
        return false;
    }
    path.push_back(file);
    for (const std::string& dep : proto.dependency())
        if (set.count(dep) && !Build(dep, set, path, error)) return false;
    path.pop_back();
    Errors errors;
    if (!m_pool->BuildFileCollectingErrors(proto, &errors)) {
        error = errors.text.empty() ? "\"" + file + "\" does not build" : errors.text;
        return false;
    }
    m_files.push_back(proto);
    return true;
}

bool Schema::Load(std::string_view bytes, std::string& error) {
    pb::FileDescriptorSet set;
    if (!set.ParseFromArray(bytes.data(), int(bytes.size()))) {
        error = "not a serialized FileDescriptorSet";
        return false;
    }
    std::map<std::string, const pb::FileDescriptorProto*> byName;
    for (const pb::FileDescriptorProto& file : set.file()) {
        if (!byName.emplace(file.name(), &file).second) {
            error = "\"" + file.name() + "\" is in the set twice";
            return false;
        }
    }
    for (const pb::FileDescriptorProto& file : set.file()) {
        std::vector<std::string> path;
        if (!Build(file.name(), byName, path, error)) return false;
    }
    return true;
}

const pb::Descriptor* Schema::FindMessage(std::string_view name) const {
    return m_pool->FindMessageTypeByName(std::string(Unrooted(name)));
}

const pb::EnumDescriptor* Schema::FindEnum(std::string_view name) const {
    return m_pool->FindEnumTypeByName(std::string(Unrooted(name)));
}

std::vector<std::string> Schema::TypeNames() const {
    std::vector<std::string> out;
    for (const pb::FileDescriptorProto& proto : m_files) {
        const pb::FileDescriptor* file = m_pool->FindFileByName(proto.name());
        for (int i = 0; i < file->message_type_count(); ++i) AddTypes(file->message_type(i), out);
        for (int i = 0; i < file->enum_type_count(); ++i) out.push_back(file->enum_type(i)->full_name());
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::unique_ptr<pb::Message> Schema::New(const pb::Descriptor* type) {
    return std::unique_ptr<pb::Message>(m_factory->GetPrototype(type)->New());
}

bool Schema::Rebuild(const std::vector<pb::FileDescriptorProto>& files, std::string& error) {
    Schema fresh;
    for (const pb::FileDescriptorProto& proto : files) {
        Errors errors;
        if (!fresh.m_pool->BuildFileCollectingErrors(proto, &errors)) {
            error = errors.text;
            return false;
        }
        fresh.m_files.push_back(proto);
    }
    // The factory's prototypes go before the descriptors they were made from.
    m_factory = std::move(fresh.m_factory);
    m_pool = std::move(fresh.m_pool);
    m_files = std::move(fresh.m_files);
    return true;
}

bool Schema::Remove(std::string_view name, std::string& error) {
    name = Unrooted(name);
    std::vector<pb::FileDescriptorProto> files = m_files;
    for (pb::FileDescriptorProto& file : files) {
        std::string scope = file.package().empty() ? "" : file.package() + ".";
        if (!name.starts_with(scope)) continue;
        if (RemoveType(name, scope, file.mutable_message_type(), file.mutable_enum_type())) {
            if (Rebuild(files, error)) return true;
            error = std::string(name) + " is used by another type: " + error;
            return false;
        }
    }
    error = std::string(name) + " is not loaded";
    return false;
}

std::string TypeNameOf(const pb::FieldDescriptor* field) {
    if (field->message_type()) return field->message_type()->full_name();
    if (field->enum_type()) return field->enum_type()->full_name();
    return field->type_name();
}

const char* LabelOf(const pb::FieldDescriptor* field) {
    switch (field->label()) {
        case pb::FieldDescriptor::LABEL_REQUIRED: return "required";
        case pb::FieldDescriptor::LABEL_REPEATED: return "repeated";
        default: return "optional";
    }
}

}  // namespace luamods
