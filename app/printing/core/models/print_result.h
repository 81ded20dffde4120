#pragma once
#include <QString>
#include <optional>

namespace app {

// The outcome of a print: success, or the text to show.
struct PrintResult {
    bool success = false;
    std::optional<QString> message;

    static PrintResult ok() { return {true, std::nullopt}; }
    static PrintResult failure(const QString& text) { return {false, text}; }
};

}  // namespace app
