/*
 * Decodes command-line arguments all or nothing and sets the desktop entry name through Qt.
 */
#include "platform/process.h"

#include <QGuiApplication>
#include <QStringDecoder>
#include <cstring>

namespace platform {

QString argumentText(const char* bytes) {
    if (!bytes) return {};
    // Stateless makes a character cut off at the end an error, instead of holding its bytes back
    // for more input.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(QByteArrayView(bytes, qsizetype(std::strlen(bytes))));
    return utf8.hasError() ? QString() : text;
}

QStringList commandLineArguments(int argc, const char* const* argv) {
    QStringList args;
    for (int i = 1; i < argc && argv; ++i) args << argumentText(argv[i]);
    return args;
}

void setApplicationIdentity(const QString& id) { QGuiApplication::setDesktopFileName(id); }

}  // namespace platform
