// The pellomar program run as a child process, offscreen, from a folder of
// its own: the program and its libraries beside a data folder whose app.so is
// the tests' small application. Also the arguments' reading and the desktop entry.
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "platform/process.h"

namespace {

// A program folder: pellomar copied (its libraries are found beside it),
// the build's libraries and plugin modules linked in, and data/ with the
// test application (or none) and the packaged assets.
class ProgramFolder {
public:
    explicit ProgramFolder(bool withApplication = true) {
        const QDir bin(QStringLiteral(PELLOMAR_BIN_DIR));
        const QDir here(dir_.path());
        QFile::copy(QStringLiteral(PELLOMAR_PROGRAM), here.filePath(QStringLiteral("pellomar")));
        QFile::setPermissions(here.filePath(QStringLiteral("pellomar")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        for (const QString& lib : bin.entryList({QStringLiteral("*.so"), QStringLiteral("*.so.*")}, QDir::Files))
            QFile::link(bin.filePath(lib), here.filePath(lib));
        here.mkdir(QStringLiteral("data"));
        QFile::link(bin.filePath(QStringLiteral("data/app_assets")), here.filePath(QStringLiteral("data/app_assets")));
        if (withApplication) QFile::link(QStringLiteral(HOST_TEST_APP), here.filePath(QStringLiteral("data/app.so")));
    }

    struct Run {
        int exitCode = -1;
        bool finished = false;
        QByteArray err;
        QStringList arguments;  // as the application's entry point got them
    };

    Run run(const QStringList& args, const QStringList& env) {
        QProcess p;
        QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
        e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        const QString out = QDir(dir_.path()).filePath(QStringLiteral("arguments.json"));
        e.insert(QStringLiteral("HOST_TEST_ARGUMENTS_OUT"), out);
        for (const QString& kv : env) e.insert(kv.section(QLatin1Char('='), 0, 0), kv.section(QLatin1Char('='), 1));
        p.setProcessEnvironment(e);
        // Started from elsewhere: the data folder is found beside the program.
        p.setWorkingDirectory(QDir::tempPath());
        p.start(QDir(dir_.path()).filePath(QStringLiteral("pellomar")), args);
        Run r;
        r.finished = p.waitForFinished(60000);
        if (!r.finished) p.kill(), p.waitForFinished();
        r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
        r.err = p.readAllStandardError();
        QFile f(out);
        if (f.open(QIODevice::ReadOnly))
            for (const auto& v : QJsonDocument::fromJson(f.readAll()).array()) r.arguments << v.toString();
        return r;
    }

    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
};

}  // namespace

// The program and its application start without the network stack: neither links Qt
// Network (nor, with it, Kerberos, libproxy and the TLS libraries) or libqrencode; those
// come with the modules beside the program, loaded on first use.
TEST(HostProgram, StartsWithoutTheNetworkStackWhoseModulesLieBesideIt) {
    const QDir bin(QStringLiteral(PELLOMAR_BIN_DIR));
    const QStringList files = {QStringLiteral(PELLOMAR_PROGRAM), bin.filePath(QStringLiteral("data/app.so")),
                               bin.filePath(QStringLiteral("libpellomar_engine.so"))};
    for (const QString& file : files) {
        QProcess readelf;
        readelf.start(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file});
        ASSERT_TRUE(readelf.waitForFinished(60000)) << file.toStdString();
        const QString needed = QString::fromUtf8(readelf.readAllStandardOutput());
        ASSERT_TRUE(needed.contains(QLatin1String("NEEDED"))) << file.toStdString();
        for (const char* library : {"libQt6Network", "libqrencode"})
            EXPECT_FALSE(needed.contains(QLatin1String(library))) << file.toStdString() << " needs " << library;
    }
    for (const char* module : {"pellomar_net.so", "pellomar_ui_probe.so"})
        EXPECT_TRUE(QFile::exists(bin.filePath(QLatin1String(module)))) << module;
}
TEST(HostProgram, ArgumentsReachTheApplicationAndClosingEndsWithZero) {
    ProgramFolder folder;
    struct Case {
        const char* name;
        QStringList args;
        QStringList env;
        QStringList expected;
    } cases[] = {
        {"two arguments, in order", {"first", "sécond"}, {"HOST_TEST_CLOSE_WHEN_SHOWN=1"}, {"first", "sécond"}},
        {"none", {}, {"HOST_TEST_CLOSE_WHEN_SHOWN=1"}, {}},
        {"another top-level window open", {"x"}, {"HOST_TEST_CLOSE_WHEN_SHOWN=1", "HOST_TEST_OTHER_WINDOW=1"}, {"x"}},
        // Qt reads "-style" itself: the application still gets it.
        {"an option Qt also reads", {"-style", "fusion"}, {"HOST_TEST_CLOSE_WHEN_SHOWN=1"}, {"-style", "fusion"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = folder.run(c.args, c.env);
        ASSERT_TRUE(r.finished) << "the program did not end when its window closed";
        EXPECT_EQ(r.exitCode, 0) << r.err.constData();
        EXPECT_EQ(r.arguments, c.expected);
    }
}

TEST(HostProgram, AnArgumentThatIsNotUtf8BecomesAnEmptyText) {
    ProgramFolder folder;
    // QProcess writes its arguments as UTF-8: bytes that are not UTF-8 come
    // from a shell's printf.
    QProcess p;
    QProcessEnvironment e = QProcessEnvironment::systemEnvironment();
    e.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    e.insert(QStringLiteral("HOST_TEST_CLOSE_WHEN_SHOWN"), QStringLiteral("1"));
    const QString out = QDir(folder.path()).filePath(QStringLiteral("arguments.json"));
    e.insert(QStringLiteral("HOST_TEST_ARGUMENTS_OUT"), out);
    p.setProcessEnvironment(e);
    p.start(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"),
             QStringLiteral("exec \"$0\" before \"$(printf '\\377ab')\" \"$(printf '\\355\\240\\200')\" after"),
             QDir(folder.path()).filePath(QStringLiteral("pellomar"))});
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList got;
    for (const auto& v : QJsonDocument::fromJson(f.readAll()).array()) got << v.toString();
    EXPECT_EQ(got, QStringList({"before", "", "", "after"}));
}

TEST(HostProgram, AMissingApplicationEndsWithOneAndSaysSo) {
    ProgramFolder folder(false);
    const auto r = folder.run({}, {});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("Failed to create view controller.")) << r.err.constData();
    EXPECT_TRUE(r.arguments.isEmpty()) << "no application ran";
}

TEST(HostProcess, ArgumentTextIsUtf8OrEmpty) {
    struct Case {
        const char* bytes;
        QString text;
    } cases[] = {
        {"plain", QStringLiteral("plain")},
        {"\xe2\x82\xb9"
         "500",
         QStringLiteral("₹500")},
        {"", QString()},
        {"\xff", QString()},          // never a UTF-8 byte
        {"ab\xe2\x82", QString()},    // cut short
        {"\xed\xa0\x80", QString()},  // a lone surrogate, encoded
        {"\xc0\xaf", QString()},      // an overlong "/"
        {nullptr, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(null)");
        EXPECT_EQ(platform::argumentText(c.bytes), c.text);
    }
    const char* argv[] = {"pellomar", "a", "\xff", "b", nullptr};
    EXPECT_EQ(platform::commandLineArguments(4, argv), QStringList({"a", "", "b"}));
    EXPECT_EQ(platform::commandLineArguments(1, argv), QStringList());
}

TEST(HostDesktopEntry, NamedAfterThePrefixAndValid) {
    const QString path = QStringLiteral(PELLOMAR_DESKTOP_ENTRY);
    EXPECT_EQ(QFileInfo(path).fileName(), QStringLiteral(PELLOMAR_ORG_PREFIX ".pellomar.desktop"));
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {path});
    ASSERT_TRUE(validate.waitForFinished(30000)) << "desktop-file-validate (desktop-file-utils) is missing";
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().constData();
    EXPECT_TRUE(validate.readAllStandardOutput().trimmed().isEmpty());

    QSettings entry(path, QSettings::IniFormat);
    entry.beginGroup(QStringLiteral("Desktop Entry"));
    EXPECT_EQ(entry.value(QStringLiteral("Type")).toString(), QStringLiteral("Application"));
    const QString exec = entry.value(QStringLiteral("Exec")).toString().remove(QLatin1Char('"'));
    EXPECT_TRUE(QFileInfo(exec).isExecutable()) << exec.toStdString();
    QImageReader icon(entry.value(QStringLiteral("Icon")).toString());
    EXPECT_EQ(icon.format(), QByteArray("png"));
    EXPECT_EQ(icon.size(), QSize(256, 256));
}
