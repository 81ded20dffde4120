// A small JSON value for building answers. Keys keep their insertion order; text that is not
// valid UTF-8 is replaced when written, never thrown on. Backed by nlohmann-json in json.cpp
// only, so the route files stay quick to compile.
#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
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

// Where an answer's text goes as it is written: the client's connection, a piece at a time, or
// a text kept whole. `put` answers false once the text can go nowhere (the client has gone);
// from then on the writer takes nothing more and says so.
class AnswerWriter {
public:
    explicit AnswerWriter(std::function<bool(std::string_view)> put) : put_(std::move(put)) {}
    bool write(std::string_view text) {
        if (ok_ && !text.empty())
            ok_ = put_(text);
        return ok_;
    }
    bool ok() const { return ok_; }

private:
    std::function<bool(std::string_view)> put_;
    bool ok_ = true;
};

// A long list answer written straight into its text, row by row, without a tree of values:
// the same JSON text JsonValue::dump() gives for the same members (strings escaped alike,
// invalid UTF-8 replaced by U+FFFD).
class JsonRows {
public:
    // `head` opens the answer up to the list's "[" (e.g. {"status":"success","data":[ ).
    explicit JsonRows(std::string_view head) : text_(head), headSize_(head.size()) {}
    // Written out to `out` a piece at a time (about kPieceBytes) as the rows are made, instead
    // of kept whole; `finish` then writes the rest and answers nothing. Pieces of 64 KiB cost the
    // program's reading of a 33 MB answer a fifth more of its main thread; pieces of 512 KiB
    // became blocks of 1 MiB in httplib's chunk writer, each mapped from the system and given
    // back (a 33 MB Summary took 1.8 s instead of 0.3 s).
    JsonRows(std::string_view head, AnswerWriter &out) : JsonRows(head) {
        out_ = &out;
        text_.reserve(kPieceBytes + kPieceBytes / 4);
    }
    static constexpr std::size_t kPieceBytes = 256 * 1024;

    void beginRow();
    void field(std::string_view key, std::string_view value);
    void field(std::string_view key, std::int64_t value);
    void endRow() {
        text_ += '}';
        if (out_ && text_.size() >= kPieceBytes)
            writeOut();
    }
    // Whether the rows still have somewhere to go (false once the client of a written-out
    // answer has gone: the reading may stop).
    bool open() const { return !out_ || out_->ok(); }
    // Room for `rows` rows in all, guessed from the rows written so far: a long list then grows
    // its text once instead of copying it at each doubling. Nothing for rows written out.
    void expectRows(std::size_t rows);
    // The whole answer: the rows, then `tail` (e.g. ]} ). Written out: the rest written, and
    // nothing answered.
    std::string finish(std::string_view tail) &&;

    // `text` as a JSON string, quotes included, appended to `out`.
    static void appendString(std::string &out, std::string_view text);

private:
    void writeOut();

    std::string text_;
    AnswerWriter *out_ = nullptr;
    std::size_t headSize_ = 0, rowsWritten_ = 0;
    bool firstRow_ = true, firstField_ = true;
};

}  // namespace standin
