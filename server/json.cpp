#include "json.h"

#include <nlohmann/json.hpp>

namespace standin {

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

}  // namespace standin
