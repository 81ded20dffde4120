#pragma once
#include <QString>
#include <stdexcept>

namespace app {

// A printing record read against its kind (a text under "port", a number
// under "ip"). The print service turns it into an unsuccessful result.
class PrintingError : public std::runtime_error {
public:
    explicit PrintingError(const QString& text) : std::runtime_error(text.toStdString()), text_(text) {}
    const QString& text() const { return text_; }

private:
    QString text_;
};

}  // namespace app
