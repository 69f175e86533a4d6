#pragma once
// Wrappers that let the object serializer carry a bit array, a list or a map as plain fields.
// OnBeforeSerialize / OnAfterDeserialize are the two callbacks an object serializer makes on
// objects that ask for them; the nlohmann conversions below make them too.
#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/json_read.h"

namespace ClientFramework {

namespace json_detail {
// A JSON array as a list; numbers go through the checked conversion, never a bare cast.
template <class T, class BasicJson>
std::vector<T> ListOf(const BasicJson& j, std::string_view what) {
    if constexpr (std::is_arithmetic_v<T> && !std::is_same_v<T, bool>) {
        if (!j.is_array()) return j.template get<std::vector<T>>();  // raises the usual type error
        std::vector<T> out;
        out.reserve(j.size());
        for (const auto& item : j) out.push_back(engine::NumberAs<T>(item, what));
        return out;
    } else {
        return j.template get<std::vector<T>>();
    }
}
}  // namespace json_detail

class JsonSerializationBitArray {
public:
    JsonSerializationBitArray() = default;
    explicit JsonSerializationBitArray(std::vector<bool> bits) : target(std::move(bits)) {}

    const std::vector<bool>& ToBitArray() const { return target; }

    // One character per bit, the highest index first: '1' set, '0' clear.
    void OnBeforeSerialize() {
        flags.assign(target.size(), '0');
        for (size_t i = 0; i < target.size(); ++i)
            if (target[i]) flags[target.size() - 1 - i] = '1';
    }
    void OnAfterDeserialize() {
        std::vector<bool> bits(flags.size(), false);
        for (size_t k = 0; k < flags.size(); ++k)
            if (flags[k] == '1') bits[flags.size() - 1 - k] = true;
        target = std::move(bits);
    }

    std::vector<bool> target;
    std::string flags;
};

template <class BasicJson>
void to_json(BasicJson& j, const JsonSerializationBitArray& value) {
    JsonSerializationBitArray copy = value;
    copy.OnBeforeSerialize();
    j = BasicJson{{"flags", copy.flags}};
}

template <class BasicJson>
void from_json(const BasicJson& j, JsonSerializationBitArray& value) {
    value.flags = j.value("flags", std::string());
    value.OnAfterDeserialize();
}

template <class... T>
class JsonSerialization;

// A list as the field "list".
template <class T>
class JsonSerialization<T> {
public:
    JsonSerialization() = default;
    explicit JsonSerialization(std::vector<T> items) : list(std::move(items)) {}
    const std::vector<T>& ToList() const { return list; }

    std::vector<T> list;
};

template <class BasicJson, class T>
void to_json(BasicJson& j, const JsonSerialization<T>& value) {
    j = BasicJson{{"list", value.list}};
}

template <class BasicJson, class T>
void from_json(const BasicJson& j, JsonSerialization<T>& value) {
    value.list = json_detail::ListOf<T>(j.at("list"), "list");
}

// A map as the parallel fields "keys" and "values".
template <class K, class V>
class JsonSerialization<K, V> {
public:
    JsonSerialization() = default;
    explicit JsonSerialization(std::map<K, V> map) : list(std::move(map)) {}
    const std::map<K, V>& ToDictionary() const { return list; }

    void OnBeforeSerialize() {
        keys.clear();
        values.clear();
        for (auto& [key, value] : list) {
            keys.push_back(key);
            values.push_back(value);
        }
    }
    // Pairs up to the shorter list; a repeated key raises std::invalid_argument.
    void OnAfterDeserialize() {
        std::map<K, V> map;
        size_t n = std::min(keys.size(), values.size());
        for (size_t i = 0; i < n; ++i)
            if (!map.emplace(keys[i], values[i]).second)
                throw std::invalid_argument("An item with the same key has already been added.");
        list = std::move(map);
    }

    std::map<K, V> list;
    std::vector<K> keys;
    std::vector<V> values;
};

template <class BasicJson, class K, class V>
void to_json(BasicJson& j, const JsonSerialization<K, V>& value) {
    JsonSerialization<K, V> copy = value;
    copy.OnBeforeSerialize();
    j = BasicJson{{"keys", copy.keys}, {"values", copy.values}};
}

template <class BasicJson, class K, class V>
void from_json(const BasicJson& j, JsonSerialization<K, V>& value) {
    value.keys = json_detail::ListOf<K>(j.at("keys"), "keys");
    value.values = json_detail::ListOf<V>(j.at("values"), "values");
    value.OnAfterDeserialize();
}

// Window configuration records: plain data.
struct JsonWindowConfigNodeM {
    std::string Name;
    std::string Title;
    int32_t Index = 0;
    std::string ScriptString;
};

struct JsonWindowConfigNodeMList {
    std::vector<JsonWindowConfigNodeM> functionNodeList;
};

template <class BasicJson>
void to_json(BasicJson& j, const JsonWindowConfigNodeM& v) {
    j = BasicJson{{"Name", v.Name}, {"Title", v.Title}, {"Index", v.Index}, {"ScriptString", v.ScriptString}};
}

template <class BasicJson>
void from_json(const BasicJson& j, JsonWindowConfigNodeM& v) {
    v.Name = j.value("Name", std::string());
    v.Title = j.value("Title", std::string());
    v.Index = engine::NumberOr(j, "Index", int32_t(0));
    v.ScriptString = j.value("ScriptString", std::string());
}

template <class BasicJson>
void to_json(BasicJson& j, const JsonWindowConfigNodeMList& v) {
    j = BasicJson{{"functionNodeList", v.functionNodeList}};
}

template <class BasicJson>
void from_json(const BasicJson& j, JsonWindowConfigNodeMList& v) {
    v.functionNodeList = j.value("functionNodeList", std::vector<JsonWindowConfigNodeM>());
}

}  // namespace ClientFramework
