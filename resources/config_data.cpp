#include "resources/config_data.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <tuple>

#include "core/util.h"

namespace ClientFramework {

std::string_view ConfigValueKindName(ConfigValueKind kind) {
    switch (kind) {
    case ConfigValueKind::Null: return "null";
    case ConfigValueKind::Boolean: return "boolean";
    case ConfigValueKind::Integer: return "integer";
    case ConfigValueKind::Real: return "real";
    case ConfigValueKind::Text: return "text";
    case ConfigValueKind::Array: return "array";
    case ConfigValueKind::Object: return "object";
    }
    return "unknown";
}

namespace {

[[noreturn]] void WrongKind(ConfigValueKind have, std::string_view want) {
    throw ConfigError("cell is " + std::string(ConfigValueKindName(have)) + ", not " + std::string(want));
}

[[noreturn]] void Overflow() { throw ConfigError("Value was either too large or too small for an Int32."); }

int32_t ParseInt32(std::string_view untrimmed) {
    std::string_view text = TrimBlanks(untrimmed);
    size_t begin = 0, end = text.size();
    bool negative = false;
    if (begin < end && (text[begin] == '-' || text[begin] == '+')) {
        negative = text[begin] == '-';
        ++begin;
    }
    if (begin == end) throw ConfigError("Input string was not in a correct format.");
    int64_t value = 0;
    for (size_t i = begin; i < end; ++i) {
        char c = text[i];
        if (c < '0' || c > '9') throw ConfigError("Input string was not in a correct format.");
        value = value * 10 + (c - '0');
        if (value > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            // Keep scanning so a malformed tail still reports a format error first.
            for (size_t j = i + 1; j < end; ++j)
                if (text[j] < '0' || text[j] > '9') throw ConfigError("Input string was not in a correct format.");
            Overflow();
        }
    }
    if (negative) value = -value;
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max()) Overflow();
    return int32_t(value);
}

}  // namespace

// ---- ConfigValue ----

ConfigValue ConfigValue::Boolean(bool value) {
    ConfigValue v;
    v.m_kind = ConfigValueKind::Boolean;
    v.m_u.b = value;
    return v;
}

ConfigValue ConfigValue::Integer(int64_t value) {
    ConfigValue v;
    v.m_kind = ConfigValueKind::Integer;
    v.m_u.i = value;
    return v;
}

ConfigValue ConfigValue::Real(double value) {
    ConfigValue v;
    v.m_kind = ConfigValueKind::Real;
    v.m_u.d = value;
    return v;
}

ConfigValue ConfigValue::Text(std::string_view value) {
    ConfigValue v;
    v.m_kind = ConfigValueKind::Text;
    v.m_u.text = value.data();
    v.m_count = uint32_t(value.size());
    return v;
}

bool ConfigValue::AsBoolean() const {
    if (m_kind != ConfigValueKind::Boolean) WrongKind(m_kind, "boolean");
    return m_u.b;
}

int64_t ConfigValue::AsInteger() const {
    if (m_kind != ConfigValueKind::Integer) WrongKind(m_kind, "integer");
    return m_u.i;
}

double ConfigValue::AsReal() const {
    if (m_kind != ConfigValueKind::Real) WrongKind(m_kind, "real");
    return m_u.d;
}

std::string_view ConfigValue::AsText() const {
    if (m_kind != ConfigValueKind::Text) WrongKind(m_kind, "text");
    return {m_u.text, m_count};
}

ConfigList ConfigValue::AsList() const {
    if (m_kind != ConfigValueKind::Array) WrongKind(m_kind, "array");
    ConfigList list;
    list.m_data = m_data;
    list.m_node = m_u.node;
    list.m_count = m_count;
    return list;
}

ConfigObject ConfigValue::AsObject() const {
    if (m_kind != ConfigValueKind::Object) WrongKind(m_kind, "object");
    ConfigObject object;
    object.m_data = m_data;
    object.m_node = m_u.node;
    object.m_count = m_count;
    return object;
}

int32_t ConfigValue::ToInt32() const {
    switch (m_kind) {
    case ConfigValueKind::Null: return 0;
    case ConfigValueKind::Boolean: return m_u.b ? 1 : 0;
    case ConfigValueKind::Integer:
        if (m_u.i < std::numeric_limits<int32_t>::min() || m_u.i > std::numeric_limits<int32_t>::max()) Overflow();
        return int32_t(m_u.i);
    case ConfigValueKind::Real: {
        double d = m_u.d;
        // The half-way points just outside the range still round into it (to even).
        if (!(d >= -2147483648.5 && d < 2147483647.5)) Overflow();
        double r = std::nearbyint(d);  // default rounding: nearest, ties to even
        if (r < -2147483648.0 || r > 2147483647.0) Overflow();
        return int32_t(r);
    }
    case ConfigValueKind::Text: return ParseInt32(AsText());
    case ConfigValueKind::Array:
    case ConfigValueKind::Object: break;
    }
    throw ConfigError("cannot convert " + std::string(ConfigValueKindName(m_kind)) + " to Int32");
}

nlohmann::ordered_json ConfigValue::ToJson() const {
    switch (m_kind) {
    case ConfigValueKind::Null: return nullptr;
    case ConfigValueKind::Boolean: return m_u.b;
    case ConfigValueKind::Integer: return m_u.i;
    case ConfigValueKind::Real: return m_u.d;
    case ConfigValueKind::Text: return std::string(AsText());
    case ConfigValueKind::Array: {
        auto out = nlohmann::ordered_json::array();
        for (ConfigValue element : AsList()) out.push_back(element.ToJson());
        return out;
    }
    case ConfigValueKind::Object: {
        auto out = nlohmann::ordered_json::object();
        for (auto& [name, value] : AsObject().Members()) out[std::string(name)] = value.ToJson();
        return out;
    }
    }
    return nullptr;
}

// ---- ConfigList / ConfigObject ----

ConfigValue ConfigList::iterator::operator*() const { return m_data->FromNode(m_node); }

ConfigList::iterator& ConfigList::iterator::operator++() {
    m_node = m_data->NextSibling(m_node);
    return *this;
}

ConfigValue ConfigList::operator[](size_t index) const {
    if (index >= m_count) throw ConfigError("list index out of range");
    if (m_data->m_nodes[m_node].flags & ConfigNode::kFlat) return m_data->FromNode(m_node + 1 + uint32_t(index));
    auto it = begin();
    for (size_t i = 0; i < index; ++i) ++it;
    return *it;
}

ConfigList::iterator ConfigList::begin() const {
    if (!m_data) return {};
    return {m_data, m_node + 1};
}

ConfigList::iterator ConfigList::end() const {
    if (!m_data) return {};
    return {m_data, uint32_t(m_data->m_nodes[m_node].bits)};
}

std::optional<ConfigValue> ConfigObject::Find(std::string_view name) const {
    std::optional<ConfigValue> found;
    uint32_t key = m_node + 1;
    for (uint32_t i = 0; i < m_count; ++i) {
        if (m_data->FromNode(key).AsText() == name) found = m_data->FromNode(key + 1);
        key = m_data->NextSibling(key + 1);
    }
    return found;
}

std::vector<std::pair<std::string_view, ConfigValue>> ConfigObject::Members() const {
    std::vector<std::pair<std::string_view, ConfigValue>> out;
    out.reserve(m_count);
    uint32_t key = m_node + 1;
    for (uint32_t i = 0; i < m_count; ++i) {
        out.emplace_back(m_data->FromNode(key).AsText(), m_data->FromNode(key + 1));
        key = m_data->NextSibling(key + 1);
    }
    return out;
}

// ---- ConfigData ----

namespace {

// The large buffers of tables let go on this thread, kept for the next tables built here: tables
// loaded one after another then write to memory already mapped, instead of pages the allocator
// fetches and hands back to the system for each table.
class SpareBuffers {
public:
    template <class Buffer>
    void Give(Buffer& buffer) {
        size_t bytes = Bytes(buffer);
        if (bytes < kMinBytes || m_bytes + bytes > kMaxBytes) return;
        buffer.clear();
        List<Buffer>().push_back(std::move(buffer));
        buffer = Buffer();
        m_bytes += bytes;
    }

    // Gives `buffer` room for `size` elements: an empty one takes the smallest spare that holds
    // them without wasting more than as much again; otherwise it grows as usual.
    template <class Buffer>
    void Take(Buffer& buffer, size_t size) {
        std::vector<Buffer>& list = List<Buffer>();
        auto best = list.end();
        if (buffer.empty() && buffer.capacity() < size)
            for (auto it = list.begin(); it != list.end(); ++it)
                if (it->capacity() >= size && it->capacity() <= 2 * size + kMinBytes / sizeof(typename Buffer::value_type) &&
                    (best == list.end() || it->capacity() < best->capacity()))
                    best = it;
        if (best == list.end()) {
            buffer.reserve(size);
            return;
        }
        m_bytes -= Bytes(*best);
        buffer = std::move(*best);
        list.erase(best);
    }

private:
    static constexpr size_t kMinBytes = 64 * 1024;  // the allocator serves smaller ones well
    static constexpr size_t kMaxBytes = 32 << 20;   // kept in all

    template <class Buffer>
    static size_t Bytes(const Buffer& buffer) {
        return buffer.capacity() * sizeof(typename Buffer::value_type);
    }

    template <class Buffer>
    std::vector<Buffer>& List() {
        return std::get<std::vector<Buffer>>(m_lists);
    }

    std::tuple<std::vector<std::vector<int64_t>>, std::vector<std::vector<double>>,
               std::vector<std::vector<ConfigData::TextSpan>>, std::vector<std::vector<ConfigNode>>, std::vector<std::string>>
        m_lists;
    size_t m_bytes = 0;
};

// Tables destroyed after this thread's spares (static ones at exit) free their buffers as usual.
thread_local bool t_sparesGone = false;

SpareBuffers* Spares() {
    struct Owner {
        SpareBuffers spares;
        ~Owner() { t_sparesGone = true; }
    };
    if (t_sparesGone) return nullptr;
    thread_local Owner owner;
    return &owner.spares;
}

template <class Buffer>
void Recycle(Buffer& buffer) {
    if (SpareBuffers* spares = Spares()) spares->Give(buffer);
}

template <class Buffer>
void Reuse(Buffer& buffer, size_t size) {
    if (SpareBuffers* spares = Spares())
        spares->Take(buffer, size);
    else
        buffer.reserve(size);
}

// A copy without the spare room, the roomy buffer going to the spares.
template <class Buffer>
void Tighten(Buffer& buffer) {
    Buffer tight(buffer.begin(), buffer.end());
    Recycle(buffer);
    buffer = std::move(tight);
}

}  // namespace

ConfigData::~ConfigData() {
    for (Column& c : m_columns) {
        Recycle(c.ints);
        Recycle(c.reals);
        Recycle(c.texts);
        Recycle(c.cells);
    }
    Recycle(m_text);
    Recycle(m_nodes);
}

void ConfigData::ReserveCells(Column& column, Storage kind, size_t rows) {
    switch (kind) {
    case Storage::Integer: Reuse(column.ints, rows); break;
    case Storage::Real: Reuse(column.reals, rows); break;
    case Storage::Text: Reuse(column.texts, rows); break;
    case Storage::Mixed: Reuse(column.cells, rows); break;
    case Storage::Empty: break;
    }
}

void ConfigData::ReserveText(size_t bytes) { Reuse(m_text, m_text.size() + bytes); }

void ConfigData::ReserveNodes(size_t more) { Reuse(m_nodes, m_nodes.size() + more); }

size_t ConfigData::Column::size() const {
    switch (storage) {
    case Storage::Empty: return 0;
    case Storage::Integer: return ints.size();
    case Storage::Real: return reals.size();
    case Storage::Text: return texts.size();
    case Storage::Mixed: return cells.size();
    }
    return 0;
}

int ConfigData::FindColumn(std::string_view name) const {
    auto it = m_index.find(name);
    return it == m_index.end() ? -1 : it->second;
}

ConfigValue ConfigData::Cell(size_t column, size_t row) const {
    const Column& c = m_columns[column];
    ConfigValue v;
    v.m_data = this;
    switch (c.storage) {
    case Storage::Empty: break;
    case Storage::Integer:
        v.m_kind = ConfigValueKind::Integer;
        v.m_u.i = c.ints[row];
        break;
    case Storage::Real:
        v.m_kind = ConfigValueKind::Real;
        v.m_u.d = c.reals[row];
        break;
    case Storage::Text:
        v.m_kind = ConfigValueKind::Text;
        v.m_u.text = m_text.data() + c.texts[row].offset;
        v.m_count = c.texts[row].length;
        break;
    case Storage::Mixed: {
        // a mixed cell of a container holds the container's node index in its bits
        const ConfigNode& n = c.cells[row];
        return ValueOf(n, uint32_t(n.bits));
    }
    }
    return v;
}

ConfigValue ConfigData::FromNode(uint32_t index) const { return ValueOf(m_nodes[index], index); }

ConfigValue ConfigData::ValueOf(const ConfigNode& n, uint32_t container) const {
    ConfigValue v;
    v.m_data = this;
    v.m_kind = n.kind;
    v.m_count = n.count;
    switch (n.kind) {
    case ConfigValueKind::Null: break;
    case ConfigValueKind::Boolean: v.m_u.b = n.bits != 0; break;
    case ConfigValueKind::Integer: v.m_u.i = int64_t(n.bits); break;
    case ConfigValueKind::Real: v.m_u.d = std::bit_cast<double>(n.bits); break;
    case ConfigValueKind::Text: v.m_u.text = m_text.data() + n.bits; break;
    case ConfigValueKind::Array:
    case ConfigValueKind::Object: v.m_u.node = container; break;
    }
    return v;
}

uint32_t ConfigData::NextSibling(uint32_t index) const {
    const ConfigNode& n = m_nodes[index];
    if (n.kind == ConfigValueKind::Array || n.kind == ConfigValueKind::Object) return uint32_t(n.bits);
    return index + 1;
}

ConfigData::Column& ConfigData::AddColumn(std::string_view name) {
    for (Column& c : m_columns) {
        if (c.name == name) {
            c = Column();
            c.name = std::string(name);
            return c;
        }
    }
    Column& c = m_columns.emplace_back();
    c.name = std::string(name);
    return c;
}

void ConfigData::TooLarge() { throw ConfigFormatError("configuration table too large"); }

namespace {

ConfigNode TextNode(ConfigData::TextSpan span) { return ConfigNode::Text(span.offset, span.length); }

// Keeps the column typed while every cell has the kind; false once it has to go mixed.
template <class T>
bool AppendTyped(ConfigData::Column& c, ConfigData::Storage kind, std::vector<T>& cells, T value) {
    if (c.storage == ConfigData::Storage::Empty) c.storage = kind;
    if (c.storage != kind) return false;
    cells.push_back(value);
    return true;
}

}  // namespace

void ConfigData::ToMixed(Column& c) {
    if (c.storage == Storage::Mixed) return;
    if (c.storage == Storage::Empty) {
        c.storage = Storage::Mixed;
        return;
    }
    std::vector<ConfigNode> cells;
    cells.reserve(c.size() + 1);
    switch (c.storage) {
    case Storage::Integer:
        for (int64_t v : c.ints) cells.push_back(ConfigNode::Integer(v));
        break;
    case Storage::Real:
        for (double v : c.reals) cells.push_back(ConfigNode::Real(v));
        break;
    case Storage::Text:
        for (TextSpan t : c.texts) cells.push_back(TextNode(t));
        break;
    case Storage::Empty:
    case Storage::Mixed: break;
    }
    c.ints = {};
    c.reals = {};
    c.texts = {};
    c.cells = std::move(cells);
    c.storage = Storage::Mixed;
}

void ConfigData::AppendNull(Column& c) {
    ToMixed(c);
    c.cells.push_back({});
}

void ConfigData::AppendBoolean(Column& c, bool value) {
    ToMixed(c);
    c.cells.push_back(ConfigNode::Boolean(value));
}

void ConfigData::AppendIntegerSlow(Column& c, int64_t value) {
    if (AppendTyped(c, Storage::Integer, c.ints, value)) return;
    ToMixed(c);
    c.cells.push_back(ConfigNode::Integer(value));
}

void ConfigData::AppendRealSlow(Column& c, double value) {
    if (AppendTyped(c, Storage::Real, c.reals, value)) return;
    ToMixed(c);
    c.cells.push_back(ConfigNode::Real(value));
}

void ConfigData::AppendTextSlow(Column& c, std::string_view value) {
    TextSpan span = StoreText(value);
    if (AppendTyped(c, Storage::Text, c.texts, span)) return;
    ToMixed(c);
    c.cells.push_back(TextNode(span));
}

uint32_t ConfigData::OpenContainer(ConfigValueKind kind) {
    if (m_nodes.size() >= std::numeric_limits<uint32_t>::max()) TooLarge();
    m_nodes.push_back({kind, 0, 0, 0});
    return uint32_t(m_nodes.size() - 1);
}

void ConfigData::CloseContainer(uint32_t node, uint32_t count, bool flat) {
    ConfigNode& n = m_nodes[node];
    n.count = count;
    n.flags = flat ? ConfigNode::kFlat : 0;
    n.bits = m_nodes.size();
}

void ConfigData::AppendContainerCell(Column& c, uint32_t node) {
    ToMixed(c);
    c.cells.push_back({m_nodes[node].kind, 0, m_nodes[node].count, node});
}

void ConfigData::Finalize() {
    if (m_text.capacity() > 2 * m_text.size() + 4096) Tighten(m_text);
    if (m_nodes.capacity() > 2 * m_nodes.size() + 256) Tighten(m_nodes);
    m_index.clear();
    m_index.reserve(m_columns.size());
    m_minRows = m_columns.empty() ? 0 : std::numeric_limits<size_t>::max();
    for (size_t i = 0; i < m_columns.size(); ++i) {
        m_index.emplace(m_columns[i].name, int(i));
        m_minRows = std::min(m_minRows, m_columns[i].size());
    }
}

}  // namespace ClientFramework
