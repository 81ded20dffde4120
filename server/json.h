// A small JSON value for building answers. Keys keep their insertion order; text that is not
// valid UTF-8 is replaced when written, never thrown on. Backed by nlohmann-json in json.cpp
// only, so the route files stay quick to compile.
#pragma once

#include <concepts>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include <nlohmann/json_fwd.hpp>

namespace standin {

class JsonValue {
public:
    JsonValue();  // null
    JsonValue(std::nullptr_t) : JsonValue() {}
    JsonValue(const char *text) : JsonValue(std::string_view(text)) {}
    JsonValue(const std::string &text) : JsonValue(std::string_view(text)) {}
    JsonValue(std::string_view text);
    JsonValue(bool value);
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    JsonValue(T value) : JsonValue(static_cast<std::int64_t>(value), 0) {}
    JsonValue(double value);
    // An object with these members, in this order.
    JsonValue(std::initializer_list<std::pair<std::string_view, JsonValue>> members);

    JsonValue(const JsonValue &other);
    JsonValue(JsonValue &&other) noexcept;
    JsonValue &operator=(JsonValue other) noexcept;
    ~JsonValue();

    static JsonValue array();
    static JsonValue object();

    JsonValue &set(std::string_view key, JsonValue value);  // object member (makes null an object)
    JsonValue &push(JsonValue value);                       // array element (makes null an array)
    std::string dump() const;

private:
    JsonValue(std::int64_t value, int);
    std::unique_ptr<nlohmann::ordered_json> value_;
};

// A long list answer written straight into its text, row by row, without a tree of values:
// the same JSON text JsonValue::dump() gives for the same members (strings escaped alike,
// invalid UTF-8 replaced by U+FFFD).
class JsonRows {
public:
    // `head` opens the answer up to the list's "[" (e.g. {"status":"success","data":[ ).
    explicit JsonRows(std::string_view head) : text_(head), headSize_(head.size()) {}
    void beginRow();
    void field(std::string_view key, std::string_view value);
    void field(std::string_view key, std::int64_t value);
    void endRow() { text_ += '}'; }
    // Room for `rows` rows in all, guessed from the rows written so far: a long list then grows
    // its text once instead of copying it at each doubling.
    void expectRows(std::size_t rows);
    // The whole answer: the rows, then `tail` (e.g. ]} ).
    std::string finish(std::string_view tail) &&;

    // `text` as a JSON string, quotes included, appended to `out`.
    static void appendString(std::string &out, std::string_view text);

private:
    std::string text_;
    std::size_t headSize_ = 0, rowsWritten_ = 0;
    bool firstRow_ = true, firstField_ = true;
};

}  // namespace standin
