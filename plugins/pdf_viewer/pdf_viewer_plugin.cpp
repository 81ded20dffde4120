/*
 * Serves three methods of the PDF channel: open answers the page count, renderPage an image of one
 * page, and search the rectangles of the text found. Each of these calls carries the file's path
 * and first goes through the private open, which returns the document it holds or loads the file,
 * so renderPage and search need no earlier open call. The held document and its key are the state
 * shared between calls.
 */
#include "pdf_viewer/pdf_viewer_plugin.h"

#include <QDateTime>
#include <QFileInfo>
#include <QImage>
#include <QPdfDocument>
#include <QPdfSelection>

#include <algorithm>
#include <memory>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

class PdfViewerPlugin : public QObject {
public:
    explicit PdfViewerPlugin(QObject* parent) : QObject(parent) {}

    void handle(const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
        const QVariantMap args = arguments.toMap();
        // Unknown methods are turned away before the path is looked at, so they answer
        // notImplemented rather than not_found, and the last else below can only mean search.
        const bool known = method == QLatin1String("open") || method == QLatin1String("renderPage") ||
                           method == QLatin1String("search");
        if (!known) {
            reply(ChannelResult::notImplemented());
            return;
        }
        ChannelResult failure;
        QPdfDocument* document = open(args.value(QStringLiteral("path")).toString(), &failure);
        if (!document) {
            reply(failure);
            return;
        }
        if (method == QLatin1String("open"))
            reply(ChannelResult::success(QVariantMap{{QStringLiteral("pageCount"), document->pageCount()}}));
        else if (method == QLatin1String("renderPage"))
            reply(renderPage(*document, args));
        else
            reply(ChannelResult::success(search(*document, args.value(QStringLiteral("text")).toString())));
    }

private:
    // The last document stays open, so that paging through it does not load
    // it again; a changed file is loaded afresh.
    QPdfDocument* open(const QString& path, ChannelResult* failure) {
        const QFileInfo info(path);
        if (path.isEmpty() || !info.isFile()) {
            *failure = ChannelResult::error(QStringLiteral("not_found"), QStringLiteral("No file %1.").arg(path));
            return nullptr;
        }
        // Path, size and modification time stand for the file's content: /a.pdf with 1000 bytes,
        // changed at 5 ms, gives /a.pdf|1000|5. A new size or time gives another key and so a
        // fresh load.
        const QString key = info.absoluteFilePath() + QLatin1Char('|') + QString::number(info.size()) +
                            QLatin1Char('|') + QString::number(info.lastModified().toMSecsSinceEpoch());
        if (document_ && key == key_) return document_.get();
        // The old document is released before the next is loaded, so the two are not held at once.
        // If loading fails, key_ keeps its old value, but the test above also wants a document and
        // so cannot match.
        document_.reset();
        auto document = std::make_unique<QPdfDocument>();
        // A PDF without pages counts as unreadable, so the callers of open get a document with at
        // least one page.
        if (document->load(path) != QPdfDocument::Error::None || document->pageCount() < 1) {
            *failure = ChannelResult::error(QStringLiteral("invalid_pdf"), QStringLiteral("%1 is not a readable PDF.").arg(path));
            return nullptr;
        }
        document_ = std::move(document);
        key_ = key;
        return document_.get();
    }

    static ChannelResult renderPage(QPdfDocument& document, const QVariantMap& args) {
        // A missing or non-numeric page converts to 0 and draws the first page.
        const int page = args.value(QStringLiteral("page")).toInt();
        if (page < 0 || page >= document.pageCount())
            return ChannelResult::error(QStringLiteral("invalid_page"), QStringLiteral("No page %1.").arg(page));
        const QSizeF points = document.pagePointSize(page);
        int width = args.value(QStringLiteral("width")).toInt();
        if (width <= 0) width = qRound(points.width());
        // The height follows the page's proportions: 595 x 842 points at width 1190 give 842 *
        // 1190 / 595 = 1684. Without a positive width, one point becomes one pixel. The lower
        // bound keeps a very flat page from rounding to a height of 0.
        const int height = std::max(1, qRound(points.height() * width / points.width()));
        const QImage image = document.render(page, QSize(width, height));
        if (image.isNull())
            return ChannelResult::error(QStringLiteral("render_failed"), QStringLiteral("Page %1 could not be drawn.").arg(page));
        return ChannelResult::success(QVariant::fromValue(image));
    }

    // Every occurrence of the text, ignoring case, page by page. The page text
    // is read whole and each hit's rectangle taken from its character range,
    // which works at once (the search model of this Qt fills in the background).
    static QVariantList search(QPdfDocument& document, const QString& text) {
        QVariantList hits;
        // indexOf finds an empty text at every position, and stepping on by its size of 0 would
        // never advance.
        if (text.isEmpty()) return hits;
        for (int page = 0; page < document.pageCount(); ++page) {
            const QString pageText = document.getAllText(page).text();
            // The search goes on behind each hit, so hits do not overlap: "aa" in "aaaa" is found
            // at 0 and 2, not at 1.
            for (qsizetype at = pageText.indexOf(text, 0, Qt::CaseInsensitive); at >= 0;
                 at = pageText.indexOf(text, at + text.size(), Qt::CaseInsensitive)) {
                // A hit that spans several lines is reported as one rectangle around all its
                // parts.
                const QRectF box = document.getSelectionAtIndex(page, int(at), int(text.size())).boundingRectangle();
                hits << QVariantMap{{QStringLiteral("page"), page},
                                    {QStringLiteral("x"), box.x()},
                                    {QStringLiteral("y"), box.y()},
                                    {QStringLiteral("width"), box.width()},
                                    {QStringLiteral("height"), box.height()}};
            }
        }
        return hits;
    }

    std::unique_ptr<QPdfDocument> document_;
    // Describes the file behind document_ and counts only while document_ is set.
    QString key_;
};

}  // namespace

void PdfViewerPluginRegister(engine::PluginRegistrar* registrar) {
    // Owned by the engine as its QObject parent, while the handler keeps a bare pointer to it.
    auto* plugin = new PdfViewerPlugin(registrar->engine());
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kPdfViewer),
        [plugin](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            plugin->handle(method, arguments, reply);
        });
}
