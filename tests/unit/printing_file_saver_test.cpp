// Exported files: where they land, what a name can do, and that a failed
// write leaves no half-written file.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QUrl>
#include <csignal>
#include <sys/resource.h>

#include "fake_plugins.h"
#include "test_env.h"
#include "utils/platform_file_saver.h"

namespace TEST_FILE_SCOPE {

using app::PlatformFileSaver;
using testsupport::FakePlugins;

namespace {

// Gives each test its own temporary home folder and answers the platform's folder lookup from
// fields of the fixture, so a save resolves to home/Downloads or home/Documents below root and not
// to the user's real folders.
class FileSaver : public ::testing::Test {
protected:
    void SetUp() override {
        testsupport::resetAppState();
        ASSERT_TRUE(root.isValid());
        downloads = root.filePath(QStringLiteral("home/Downloads"));
        documents = root.filePath(QStringLiteral("home/Documents"));
        // The lambda reads the two answer fields when it is called, not when it is installed. That
        // is why they can be filled in just below, and why a test can change them later without
        // installing the lookup again.
        PlatformFileSaver::setKnownFolderForTesting([this](QStandardPaths::StandardLocation l) {
            return l == QStandardPaths::DownloadLocation ? downloadAnswer : documentsAnswer;
        });
        downloadAnswer = downloads;
        documentsAnswer = documents;
    }
    // The installed lambda holds a pointer to this fixture, so it has to be replaced before the
    // fixture is destroyed.
    void TearDown() override { PlatformFileSaver::setKnownFolderForTesting({}); }

    // Takes the sub folder before the open flag, the reverse of saveBytes, so that the flag can be
    // left out and default to false.
    app::Outcome<QString> save(const QByteArray& bytes, const QString& name, const QString& sub, bool open = false) {
        return testsupport::run(PlatformFileSaver::saveBytes(bytes, name, open, sub));
    }
    // A file that cannot be opened reads as empty bytes, the same as an empty file, so compare the
    // result with non-empty contents.
    static QByteArray contents(const QString& path) {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Every file below the test's root folder, relative to it.
    QStringList allFiles() const {
        QStringList out;
        // Hidden and System make the listing include dot files and broken links, so a leftover
        // temporary file shows up as well.
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
        while (it.hasNext()) out << QDir(root.path()).relativeFilePath(it.next());
        // Directory iteration has no fixed order; sorting makes the list comparable with an
        // expected one.
        out.sort();
        return out;
    }

    QTemporaryDir root;
    // The first two are the paths the tests expect; the other two are what the lookup reports, and
    // may be set to something else.
    QString downloads, documents, downloadAnswer, documentsAnswer;
};

}  // namespace

TEST_F(FileSaver, WritesBelowDownloadsAndReplaces) {
    const auto first = save("first", QStringLiteral("Expense_Report.pdf"), QStringLiteral("Quenbys_Reports/PDF_Files"));
    ASSERT_TRUE(first.ok()) << first.error().toStdString();
    EXPECT_EQ(first.value(), downloads + QStringLiteral("/Quenbys_Reports/PDF_Files/Expense_Report.pdf"));
    // Backslashes separate folders too, so this spelling names the same folder as the first save
    // and the same file is replaced.
    const auto second = save("second", QStringLiteral("Expense_Report.pdf"), QStringLiteral("Quenbys_Reports\\PDF_Files"));
    ASSERT_TRUE(second.ok());
    EXPECT_EQ(second.value(), first.value());
    EXPECT_EQ(contents(first.value()), QByteArray("second"));
    // A single entry shows that replacing leaves neither a numbered copy nor a temporary file
    // behind.
    EXPECT_EQ(allFiles(), QStringList{"home/Downloads/Quenbys_Reports/PDF_Files/Expense_Report.pdf"});
}

TEST_F(FileSaver, SubFolders) {
    struct Case {
        QString sub;
        // Outer spaces, doubled or outer slashes and "." parts drop out, so "./a/./b" gives
        // "/a/b". A path that climbs out with ".." is refused as a whole, not trimmed to something
        // usable.
        QString folder;  // below Downloads; "!" for a refusal
    } cases[] = {
        {"  Quenbys_Reports/Excel_Files  ", "/Quenbys_Reports/Excel_Files"},
        {"", ""},
        {"/Quenbys_Reports//Excel_Files/", "/Quenbys_Reports/Excel_Files"},
        {"./a/./b", "/a/b"},
        {"../..", "!"},
        {"a/../../../etc", "!"},
        {"..\\outside", "!"},
    };
    for (const auto& c : cases) {
        const auto r = testsupport::run(PlatformFileSaver::ensureSubFolderExists(c.sub));
        if (c.folder == QLatin1String("!")) {
            EXPECT_FALSE(r.ok()) << c.sub.toStdString();
            continue;
        }
        ASSERT_TRUE(r.ok()) << c.sub.toStdString() << r.error().toStdString();
        EXPECT_EQ(r.value(), downloads + c.folder);
        EXPECT_TRUE(QFileInfo(r.value()).isDir());
    }
    // An empty sub folder puts the file directly into Downloads.
    const auto file = save("x", QStringLiteral("Summary.xlsx"), QString());
    ASSERT_TRUE(file.ok());
    EXPECT_EQ(file.value(), downloads + QStringLiteral("/Summary.xlsx"));
}

TEST_F(FileSaver, NamesCannotLeaveTheFolder) {
    // The NUL is joined on as a QChar because a QString made from a plain char literal would end
    // at it.
    const QString names[] = {"../evil.pdf", "..\\..\\evil.pdf", "/etc/evil.pdf", "\\evil.pdf", "a/../../evil.pdf",
                             "sub/dir/evil.pdf", "..", ".", "", "//", "ev\nil.pdf", QStringLiteral("e") + QChar(0) + QStringLiteral("v")};
    for (const QString& name : names) {
        const auto r = save("x", name, QStringLiteral("Quenbys_Reports/PDF_Files"));
        if (!r.ok()) continue;  // refusing is fine; writing elsewhere is not
        // A name may be altered, but the file has to sit directly in the requested folder, so
        // "sub/dir/evil.pdf" must not create folders of its own.
        EXPECT_EQ(QFileInfo(r.value()).absolutePath(), downloads + QStringLiteral("/Quenbys_Reports/PDF_Files"))
            << name.toStdString();
        EXPECT_FALSE(QFileInfo(r.value()).fileName().contains(QLatin1Char('/')));
    }
    // Looks at the disk as well as the returned paths, which also covers the names that were
    // refused.
    for (const QString& f : allFiles()) EXPECT_TRUE(f.startsWith(QLatin1String("home/Downloads/Quenbys_Reports/PDF_Files/"))) << f.toStdString();
    // A leading separator is dropped; later ones become "_".
    EXPECT_EQ(PlatformFileSaver::cleanFileName(QStringLiteral("\\Report.pdf")), QStringLiteral("Report.pdf"));
    // This name starts with dots, not a separator, so nothing is dropped. The slash becomes "_"
    // and ".._x.pdf" is an ordinary file name.
    EXPECT_EQ(PlatformFileSaver::cleanFileName(QStringLiteral("../x.pdf")), QStringLiteral(".._x.pdf"));
    // Without a separator to replace, ".." would still mean the parent folder, so there is no
    // usable name to return.
    EXPECT_EQ(PlatformFileSaver::cleanFileName(QStringLiteral("..")), std::nullopt);
}

TEST_F(FileSaver, LinksAreNotFollowed) {
    QTemporaryDir outside;
    // SetUp only computes the path. The folder must exist before a link can be created in it.
    QDir().mkpath(downloads);
    // A folder on the way to the target is now a link; following it would create PDF_Files inside
    // the outside folder.
    ASSERT_TRUE(QFile::link(outside.path(), downloads + QStringLiteral("/Quenbys_Reports")));
    EXPECT_FALSE(save("x", QStringLiteral("a.pdf"), QStringLiteral("Quenbys_Reports/PDF_Files")).ok());
    // The listing includes folders, so even an empty PDF_Files made before the refusal would fail
    // here.
    EXPECT_TRUE(QDir(outside.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());

    QDir().mkpath(downloads + QStringLiteral("/PDF"));
    const QString target = outside.filePath(QStringLiteral("victim.txt"));
    QFile victim(target);
    ASSERT_TRUE(victim.open(QIODevice::WriteOnly));
    victim.write("keep");
    victim.close();
    // Here the link stands in place of the file itself. The save succeeds by replacing the link,
    // while the file it pointed to keeps its text.
    ASSERT_TRUE(QFile::link(target, downloads + QStringLiteral("/PDF/a.pdf")));
    const auto r = save("new", QStringLiteral("a.pdf"), QStringLiteral("PDF"));
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(contents(target), QByteArray("keep"));
    EXPECT_FALSE(QFileInfo(r.value()).isSymLink());
    EXPECT_EQ(contents(r.value()), QByteArray("new"));
}

TEST_F(FileSaver, DocumentsWhenThereIsNoDownloadsFolder) {
    struct Case {
        // An empty base means that neither answer is usable and the save must fail.
        QString download, documents, base;
    } cases[] = {
        {"", documents, documents},
        {"/", documents, documents},  // never the filesystem root
        {"", "/", ""},
        {"", "", ""},
    };
    for (const auto& c : cases) {
        downloadAnswer = c.download;
        documentsAnswer = c.documents;
        const auto r = save("x", QStringLiteral("a.xlsx"), QStringLiteral("Quenbys_Reports/Excel_Files"));
        if (c.base.isEmpty()) {
            EXPECT_FALSE(r.ok());
            continue;
        }
        ASSERT_TRUE(r.ok());
        EXPECT_EQ(r.value(), c.base + QStringLiteral("/Quenbys_Reports/Excel_Files/a.xlsx"));
    }
    // Had "/" been taken as a base folder, the sub folder would have appeared here, outside the
    // temporary root.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Quenbys_Reports")));
}

TEST_F(FileSaver, FailedWriteKeepsTheOldFileWhole) {
    // 1000 bytes stay well under the limit set below, so this first save is the intact file that
    // the later one must not damage.
    const auto old = save(QByteArray(1000, 'o'), QStringLiteral("Report.pdf"), QStringLiteral("PDF"));
    ASSERT_TRUE(old.ok());
    // The process may write files of at most 64 KiB for a moment.
    std::signal(SIGXFSZ, SIG_IGN);
    rlimit before{};
    ::getrlimit(RLIMIT_FSIZE, &before);
    // Copying the old limits keeps the hard limit as it was, so the soft limit can be raised again
    // afterwards.
    rlimit small = before;
    small.rlim_cur = 64 * 1024;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // 1 MiB is sixteen times the limit, so the write breaks off partway. With SIGXFSZ ignored,
    // that arrives as a write error instead of ending the process.
    const auto r = save(QByteArray(1024 * 1024, 'n'), QStringLiteral("Report.pdf"), QStringLiteral("PDF"));
    // The same failure without an older file: nothing named New.pdf may remain.
    const auto fresh = save(QByteArray(1024 * 1024, 'n'), QStringLiteral("New.pdf"), QStringLiteral("PDF"));
    ::setrlimit(RLIMIT_FSIZE, &before);
    // The checks wait until the old limit is back, because it applies to all files the process
    // writes, test reports included.
    EXPECT_FALSE(r.ok());
    EXPECT_FALSE(fresh.ok());
    EXPECT_EQ(contents(old.value()), QByteArray(1000, 'o'));
    EXPECT_EQ(allFiles(), QStringList{"home/Downloads/PDF/Report.pdf"});  // no partial or temporary file
}

TEST_F(FileSaver, OpensTheWrittenFileOnRequest) {
    // The save must still count as successful when launching fails, since the file has been
    // written by then.
    FakePlugins::instance().launchSucceeds = false;  // no program for the file type
    const auto r = save("%PDF", QStringLiteral("Sales Report.pdf"), QStringLiteral("Quenbys_Reports/PDF_Files"), true);
    ASSERT_TRUE(r.ok());
    ASSERT_EQ(FakePlugins::instance().launchedUrls.size(), 1);
    EXPECT_EQ(FakePlugins::instance().launchedUrls.first(), QUrl::fromLocalFile(r.value()).toString());
    EXPECT_TRUE(FakePlugins::instance().launchedUrls.first().startsWith(QLatin1String("file:///")));
    // Without the flag the count of launched addresses stays at one.
    save("x", QStringLiteral("b.xlsx"), QStringLiteral("Quenbys_Reports/Excel_Files"), false);
    EXPECT_EQ(FakePlugins::instance().launchedUrls.size(), 1);
}

}  // namespace TEST_FILE_SCOPE
