#pragma once
#include <QString>
#include <optional>
#include <utility>

namespace app {

// The result of an operation that can fail: a value, or the failure's text.
template <typename T>
class Outcome {
public:
    Outcome() = default;  // a failure without text
    static Outcome success(T value) {
        Outcome o;
        o.value_ = std::move(value);
        return o;
    }
    static Outcome failure(QString error) {
        Outcome o;
        o.error_ = std::move(error);
        return o;
    }

    bool ok() const { return value_.has_value(); }
    explicit operator bool() const { return ok(); }
    const T& value() const { return *value_; }
    T& value() { return *value_; }
    const T* operator->() const { return &*value_; }
    const QString& error() const { return error_; }

private:
    std::optional<T> value_;
    QString error_;
};

// An operation that yields nothing but can fail.
template <>
class Outcome<void> {
public:
    Outcome() = default;  // a failure without text
    static Outcome success() { return Outcome(true, {}); }
    static Outcome failure(QString error) { return Outcome(false, std::move(error)); }

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const QString& error() const { return error_; }

private:
    Outcome(bool ok, QString error) : ok_(ok), error_(std::move(error)) {}
    bool ok_ = false;
    QString error_;
};

}  // namespace app
