// The road test's probe module, loaded as the program loads it: what it tells of the fields shown.
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLibrary>
#include <QLineEdit>
#include <QLocalSocket>
#include <QVBoxLayout>
#include <QWidget>

#include <gtest/gtest.h>

#include "test_env.h"

namespace {

// The probe's answer over its socket, read to its end.
QJsonObject askProbe(const QString& path) {
    QLocalSocket socket;
    socket.connectToServer(path);
    QByteArray answer;
    testsupport::waitUntil([&] {
        answer += socket.readAll();
        return socket.state() == QLocalSocket::UnconnectedState && socket.bytesAvailable() == 0 && !answer.isEmpty();
    });
    return QJsonDocument::fromJson(answer).object();
}

QJsonObject fieldNamed(const QJsonObject& probe, const QString& name) {
    for (const QJsonValue& w : probe.value(QStringLiteral("widgets")).toArray())
        if (w.toObject().value(QStringLiteral("name")).toString() == name) return w.toObject();
    return {};
}

TEST(UiProbe, AFieldThatHidesItsTextIsReportedWithoutIt) {
    const QString socketPath = QDir::temp().filePath(QStringLiteral("pellomar-probe-test-%1").arg(QCoreApplication::applicationPid()));
    qputenv("PELLOMAR_UI_PROBE", socketPath.toUtf8());
    QLibrary module(QStringLiteral(PELLOMAR_BIN_DIR "/pellomar_ui_probe.so"));
    ASSERT_TRUE(module.load()) << module.errorString().toStdString();
    using Entry = void (*)(QObject*);
    const auto start = reinterpret_cast<Entry>(module.resolve("pellomar_ui_probe_start"));
    ASSERT_TRUE(start);
    QObject owner;
    start(&owner);

    QWidget window;
    auto* column = new QVBoxLayout(&window);
    struct Field {
        const char* name;
        QLineEdit::EchoMode echo;
        const char* typed;
    } const fields[] = {
        {"Plain", QLineEdit::Normal, "Counter 1"},
        {"Secret", QLineEdit::Password, "s3cret-Pass"},
        {"SecretWhileTyping", QLineEdit::PasswordEchoOnEdit, "other-Pass"},
        {"Hidden", QLineEdit::NoEcho, "quiet-Pass"},
        {"EmptySecret", QLineEdit::Password, ""},
    };
    for (const Field& f : fields) {
        auto* edit = new QLineEdit(QString::fromUtf8(f.typed), &window);
        edit->setObjectName(QLatin1String(f.name));
        edit->setEchoMode(f.echo);
        column->addWidget(edit);
    }
    window.show();

    const QJsonObject probe = askProbe(socketPath);
    const QByteArray whole = QJsonDocument(probe).toJson();
    for (const Field& f : fields) {
        SCOPED_TRACE(f.name);
        const QJsonObject w = fieldNamed(probe, QLatin1String(f.name));
        ASSERT_FALSE(w.isEmpty());
        if (f.echo == QLineEdit::Normal) {
            EXPECT_EQ(w.value(QStringLiteral("text")).toString(), QString::fromUtf8(f.typed));
            continue;
        }
        EXPECT_FALSE(w.contains(QStringLiteral("text")));
        EXPECT_EQ(w.value(QStringLiteral("filled")).toBool(), *f.typed != '\0');
        if (*f.typed) EXPECT_FALSE(whole.contains(f.typed)) << "the probe's answer holds a hidden field's text";
    }
    qunsetenv("PELLOMAR_UI_PROBE");
}

}  // namespace
