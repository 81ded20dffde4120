// Every path the program calls answers on the stand-in as the demo runs it, without test
// controls: no route may live only under a test flag.
//
// The paths come from the program's code: every "/applications/....php" and "/web_assets/..."
// text in app/, and the paths the program composes (each bill kind's, the search's share paths,
// the print data, the ticket paths). Every ".php" text in app/ must be part of one of them, so a
// path composed in a new way fails here until it is added below.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <set>

#include "billing/bill_kind.h"
#include "printing/services/bill_print_data_service.h"
#include "search/bill_list_search.h"
#include "server/server.h"
#include "support/support_requests.h"
#include "test_env.h"

namespace TEST_FILE_SCOPE {

namespace {

// The program's source texts: file name and contents of every .h and .cpp under app/.
std::vector<std::pair<QString, QString>> appSources() {
    std::vector<std::pair<QString, QString>> sources;
    QDirIterator it(QStringLiteral(PELLOMAR_SOURCE_DIR "/app"), {QStringLiteral("*.h"), QStringLiteral("*.cpp")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            sources.emplace_back(file.fileName(), QString::fromUtf8(file.readAll()));
    }
    return sources;
}

std::set<QString> matches(const std::vector<std::pair<QString, QString>>& sources, const QRegularExpression& re) {
    std::set<QString> found;
    for (const auto& [name, text] : sources)
        for (auto it = re.globalMatch(text); it.hasNext();)
            found.insert(it.next().captured(1));
    return found;
}

// The paths the program sends requests to (or opens on its web site), whole.
std::set<QString> programPaths(const std::vector<std::pair<QString, QString>>& sources) {
    std::set<QString> paths =
        matches(sources, QRegularExpression(QStringLiteral(R"re("(/(?:applications|web_assets)/[A-Za-z0-9_./-]+\.(?:php|pdf))")re")));
    for (const app::BillKind kind :
         {app::BillKind::DryClean, app::BillKind::Press, app::BillKind::Washing, app::BillKind::Other}) {
        const app::BillKindInfo& info = app::BillKinds::of(kind);
        for (const QString& path : {info.createBillPath(), info.billHeaderPath(), info.addLinePath(),
                                    info.viewItemsPath(), info.removeItemPath(), info.billSharePath(),
                                    info.workTypesPath})
            paths.insert(path);
    }
    for (const char* kind : {"Washing", "Dry Clean", "Press", "Other"})
        paths.insert(app::BillListSearchState::sharePath(QString::fromLatin1(kind)));
    paths.insert(app::BillPrintDataService::kBasePath + app::BillPrintDataService::kPrintDataPath);
    for (const QString& path : {app::support::kListTicketsPath, app::support::kCreateTicketPath,
                                app::support::kDetailTicketPath, app::support::kAddNotePath,
                                app::support::kCloseTicketPath})
        paths.insert(path);
    // The web site's terms page (registration's "View T&C").
    paths.insert(QStringLiteral("/lumo_terms.php"));
    // Served files: the demo owner's photo and the demo shop's logo.
    paths.insert(QStringLiteral("/applications/user_photos/photo_1001.png"));
    paths.insert(QStringLiteral("/applications/user_logos/logo_BR01.png"));
    return paths;
}

TEST(DemoRoutes, EveryPathTheProgramCallsAnswersWithoutTestControls) {
    const auto sources = appSources();
    ASSERT_GT(sources.size(), 100u) << "the program's sources were not found under " PELLOMAR_SOURCE_DIR;
    const std::set<QString> paths = programPaths(sources);

    // Every piece of a path in the program's code belongs to a path checked here.
    const std::set<QString> pieces = matches(sources, QRegularExpression(QStringLiteral(R"re("([A-Za-z0-9_./-]+\.php)")re")));
    ASSERT_GT(pieces.size(), 50u);
    for (const QString& piece : pieces) {
        if (piece == QLatin1String(".php"))
            continue;  // a word the failure filters look for, not a path
        const bool covered =
            std::any_of(paths.begin(), paths.end(), [&](const QString& path) { return path.contains(piece); });
        EXPECT_TRUE(covered) << piece.toStdString()
                             << " is in the program's code but in no path this test checks: add how the program "
                                "composes it to programPaths()";
    }

    // The stand-in exactly as the demo starts it: no test controls.
    QTemporaryDir dataDir;
    ASSERT_TRUE(dataDir.isValid());
    standin::StandinServer server(standin::demoOptions(dataDir.path().toStdString()));
    server.start();
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(server.port());
    QNetworkAccessManager net;
    // The answer's status (0 for none) and body.
    const auto ask = [&](bool post, const QString& path) -> std::pair<int, QByteArray> {
        QNetworkRequest request(QUrl(base + path));
        request.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/x-www-form-urlencoded"));
        QNetworkReply* reply = post ? net.post(request, QByteArray()) : net.get(request);
        testsupport::waitUntil([reply] { return reply->isFinished(); });
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray body = reply->readAll();
        reply->deleteLater();
        return {status, body};
    };

    for (const QString& path : paths) {
        // The program posts its requests; files and pages are fetched. A wrong method still shows
        // the route is there, and then the other method is tried.
        auto [status, body] = ask(true, path);
        if (status == 405) std::tie(status, body) = ask(false, path);
        EXPECT_NE(status, 0) << path.toStdString() << ": no answer";
        EXPECT_NE(status, 404) << path.toStdString() << " is not served by the demo's stand-in: " << body.toStdString();
        EXPECT_NE(status, 405) << path.toStdString() << " answers neither POST nor GET";
    }

    // Test controls stay away unless asked for.
    EXPECT_EQ(ask(false, QStringLiteral("/__test/requests")).first, 404);
}

}  // namespace

}  // namespace TEST_FILE_SCOPE
