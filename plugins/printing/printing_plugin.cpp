#include "printing/printing_plugin.h"

#include <QBuffer>
#include <QPainter>
#include <QPdfDocument>
#include <QPointer>
#include <QPrintDialog>
#include <QPrinter>
#include <QTimer>

#include <algorithm>
#include <memory>

#include "engine/engine.h"
#include "engine/plugin_channels.h"

using engine::ChannelResult;

namespace {

std::function<bool(QPrinter&)>& dialogRunner() {
    static std::function<bool(QPrinter&)> runner;
    return runner;
}

// Pages are rasterised at the printer's resolution, but never finer than this,
// so that one page image stays within a few tens of megabytes.
constexpr int kMaxRenderDpi = 300;

// The document reads from its device for as long as it lives: keep both together.
struct LoadedPdf {
    QByteArray bytes;
    QBuffer buffer;
    QPdfDocument document;
};

std::unique_ptr<LoadedPdf> loadPdf(const QByteArray& bytes) {
    auto pdf = std::make_unique<LoadedPdf>();
    pdf->bytes = bytes;
    pdf->buffer.setBuffer(&pdf->bytes);
    pdf->buffer.open(QIODevice::ReadOnly);
    pdf->document.load(&pdf->buffer);
    if (pdf->document.status() != QPdfDocument::Status::Ready || pdf->document.pageCount() < 1) return nullptr;
    return pdf;
}

bool printPages(QPdfDocument& document, QPrinter& printer) {
    QPainter painter;
    if (!painter.begin(&printer)) return false;
    const QRectF area(QPointF(0, 0), printer.pageRect(QPrinter::DevicePixel).size());
    const double scale = double(std::min(printer.resolution(), kMaxRenderDpi)) / printer.resolution();
    for (int page = 0; page < document.pageCount(); ++page) {
        if (page > 0 && !printer.newPage()) return false;
        // The page keeps its proportions and is centred in the printable area.
        const QSizeF size = document.pagePointSize(page).scaled(area.size(), Qt::KeepAspectRatio);
        const QImage image = document.render(page, (size * scale).toSize());
        if (image.isNull()) return false;
        const QRectF target(area.center() - QPointF(size.width() / 2, size.height() / 2), size);
        painter.drawImage(target, image);
    }
    return painter.end();
}

void layoutPdf(const QPointer<engine::Engine>& engine, const QVariantMap& args, const engine::ReplyFn& reply) {
    std::unique_ptr<LoadedPdf> pdf = loadPdf(args.value(QStringLiteral("bytes")).toByteArray());
    if (!pdf) {
        reply(ChannelResult::error(QStringLiteral("invalid_pdf"), QStringLiteral("The document is not a readable PDF.")));
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(args.value(QStringLiteral("name")).toString());
    // The paper of the document's first page. A page size is named upright
    // and turned by the orientation: a label 40 mm wide and 35 mm high is a
    // 35 x 40 page in landscape, not a 40 x 35 page turned once more.
    const QSizeF firstPage = pdf->document.pagePointSize(0);
    const bool landscape = firstPage.width() > firstPage.height();
    const QPageLayout paper(QPageSize(landscape ? firstPage.transposed() : firstPage, QPageSize::Point, QString(),
                                      QPageSize::FuzzyMatch),
                            landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0));
    printer.setPageLayout(paper);

    bool accepted = false;
    if (dialogRunner()) {
        accepted = dialogRunner()(printer);
    } else {
        QPrintDialog dialog(&printer, engine ? engine->view() : nullptr);
        accepted = dialog.exec() == QDialog::Accepted;
    }
    if (!accepted) {
        reply(ChannelResult::success(false));
        return;
    }
    // A file has no paper of its own: printed to a PDF file, the pages keep
    // the document's size instead of the dialog's default paper (Letter).
    if (printer.outputFormat() == QPrinter::PdfFormat) printer.setPageLayout(paper);
    if (!printPages(pdf->document, printer)) {
        reply(ChannelResult::error(QStringLiteral("print_failed"), QStringLiteral("The document could not be printed.")));
        return;
    }
    reply(ChannelResult::success(true));
}

}  // namespace

void PrintingPluginRegister(engine::PluginRegistrar* registrar) {
    QPointer<engine::Engine> engine = registrar->engine();
    registrar->messenger()->setMethodHandler(
        QString::fromLatin1(engine::channels::kPrinting),
        [engine](const QString& method, const QVariant& arguments, const engine::ReplyFn& reply) {
            if (method != QLatin1String("layoutPdf") || !engine) {
                reply(ChannelResult::notImplemented());
                return;
            }
            // The dialog runs from the event loop, not inside the caller's invoke.
            const QVariantMap args = arguments.toMap();
            QTimer::singleShot(0, engine, [engine, args, reply] { layoutPdf(engine, args, reply); });
        });
}

namespace plugins {
void setPrintDialogRunnerForTesting(std::function<bool(QPrinter&)> runner) { dialogRunner() = std::move(runner); }
}  // namespace plugins
