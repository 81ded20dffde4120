#include "json.h"

#include <array>

#include <nlohmann/json.hpp>

namespace standin {

namespace {

// 1 for a byte a JSON string cannot hold as it is (controls, '"', '\\') or that may start a
// character to check (every byte of multibyte UTF-8).
constexpr auto kSpecial = [] {
    std::array<unsigned char, 256> table{};
    for (int ch = 0; ch < 256; ++ch)
        table[ch] = ch < 0x20 || ch == '"' || ch == '\\' || ch >= 0x80;
    return table;
}();

}  // namespace

JsonValue::JsonValue() : value_(std::make_unique<nlohmann::ordered_json>()) {}
JsonValue::JsonValue(std::string_view text) : value_(std::make_unique<nlohmann::ordered_json>(std::string(text))) {}
JsonValue::JsonValue(bool value) : value_(std::make_unique<nlohmann::ordered_json>(value)) {}
JsonValue::JsonValue(std::int64_t value, int) : value_(std::make_unique<nlohmann::ordered_json>(value)) {}
JsonValue::JsonValue(double value) : value_(std::make_unique<nlohmann::ordered_json>(value)) {}

JsonValue::JsonValue(std::initializer_list<std::pair<std::string_view, JsonValue>> members)
    : value_(std::make_unique<nlohmann::ordered_json>(nlohmann::ordered_json::object())) {
    for (const auto &[key, value] : members)
        (*value_)[std::string(key)] = *value.value_;
}

JsonValue::JsonValue(const JsonValue &other) : value_(std::make_unique<nlohmann::ordered_json>(*other.value_)) {}
JsonValue::JsonValue(JsonValue &&other) noexcept : value_(std::move(other.value_)) {}

JsonValue &JsonValue::operator=(JsonValue other) noexcept {
    value_ = std::move(other.value_);
    return *this;
}

JsonValue::~JsonValue() = default;

JsonValue JsonValue::array() {
    JsonValue v;
    *v.value_ = nlohmann::ordered_json::array();
    return v;
}

JsonValue JsonValue::object() {
    JsonValue v;
    *v.value_ = nlohmann::ordered_json::object();
    return v;
}

JsonValue &JsonValue::set(std::string_view key, JsonValue value) {
    (*value_)[std::string(key)] = std::move(*value.value_);
    return *this;
}

JsonValue &JsonValue::push(JsonValue value) {
    value_->push_back(std::move(*value.value_));
    return *this;
}

std::string JsonValue::dump() const {
    return value_->dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

void JsonRows::beginRow() {
    if (!firstRow_)
        text_ += ',';
    firstRow_ = false;
    ++rowsWritten_;
    firstField_ = true;
    text_ += '{';
}

void JsonRows::field(std::string_view key, std::string_view value) {
    if (!firstField_)
        text_ += ',';
    firstField_ = false;
    appendString(text_, key);
    text_ += ':';
    appendString(text_, value);
}

void JsonRows::field(std::string_view key, std::int64_t value) {
    if (!firstField_)
        text_ += ',';
    firstField_ = false;
    appendString(text_, key);
    text_ += ':';
    text_ += std::to_string(value);
}

void JsonRows::writeOut() {
    out_->write(text_);
    text_.clear();  // keeps its room for the next piece
}

void JsonRows::expectRows(std::size_t rows) {
    if (out_ || rowsWritten_ == 0 || rows <= rowsWritten_)
        return;
    const std::size_t perRow = (text_.size() - headSize_) / rowsWritten_ + 1;
    text_.reserve(text_.size() + (rows - rowsWritten_) * perRow * 17 / 16 + 64);
}

std::string JsonRows::finish(std::string_view tail) && {
    text_ += tail;
    if (out_) {
        writeOut();
        return {};
    }
    return std::move(text_);
}

void JsonRows::appendString(std::string &out, std::string_view text) {
    // Plain text (the common case) goes in whole. Every byte is looked at without a branch (the
    // texts are short: the branches cost more than the bytes).
    unsigned char special = 0;
    for (unsigned char ch : text)
        special |= kSpecial[ch];
    const bool plain = special == 0;
    out += '"';
    if (plain) {
        out += text;
        out += '"';
        return;
    }
    // Anything else through the same writer as every other answer, so both agree byte for byte.
    out += nlohmann::ordered_json(std::string(text)).dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace)
               .substr(1);
}

}  // namespace standin
