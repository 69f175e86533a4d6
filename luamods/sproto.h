#pragma once
// The wire and schema of "sproto.core" (sproto.cpp says how a message is laid out), for the
// module itself and for its tests and fuzz harness.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace luamods::sproto {

// One field as it stands in a message: its tag and an inline value or the bytes of its data.
struct WireField {
    int64_t tag;
    bool inlined;
    uint32_t value;         // when inlined
    std::string_view data;  // otherwise
};

// The fields of the message at the start of bytes and the bytes it takes; false and why when its
// header or data run past the end.
bool ReadMessage(std::string_view bytes, std::vector<WireField>& out, size_t& used, std::string& error);

// Writes a message field by field, in rising tag order.
class MessageWriter {
public:
    void Inline(int64_t tag, uint32_t value);  // 0 to 0x7ffe
    void Data(int64_t tag, std::string_view bytes);
    std::string Finish() const;  // throws when the header has more than 65535 entries

private:
    void Skip(int64_t tag);
    std::string m_header, m_data;
    size_t m_count = 0;
    int64_t m_last = -1;
};

// Zero-packing in groups of 8 bytes (the input padded with zeros): a group is a byte marking
// its non-zero bytes and those bytes; 0xFF, n and (n + 1) x 8 raw bytes stand for a run of
// groups with few zeros.
std::string Pack(std::string_view bytes);
// False and why when the packed bytes end inside a group or run.
bool Unpack(std::string_view packed, std::string& out, std::string& error);

enum class Kind { Integer = 0, Boolean = 1, String = 2, Double = 3, Struct = 4 };

struct Field {
    std::string name;
    int64_t tag = -1;
    Kind kind = Kind::Integer;
    bool binary = false;   // a string of bytes
    bool array = false;
    int64_t subtype = -1;  // a message field's type index
    int64_t key = -1;      // an array of messages read as a table by this field's tag
};

struct Type {
    std::string name;
    std::vector<Field> fields;  // by tag
};

struct Protocol {
    std::string name;
    int64_t tag = -1;
    int64_t request = -1, response = -1;  // type indices, -1: none
    bool confirm = false;
};

struct Proto {
    // The schema of the bytes (a message of the meta type "group"); throws std::exception with
    // why when they do not read or do not hold together.
    static std::shared_ptr<const Proto> Load(std::string_view bytes);
    const Type* FindType(std::string_view name) const;
    const Protocol* FindProtocol(std::string_view name) const;
    const Protocol* FindProtocol(int64_t tag) const;

    std::vector<Type> types;
    std::vector<Protocol> protocols;
};

}  // namespace luamods::sproto
