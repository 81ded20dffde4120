#include "ui/error_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "shell/theme.h"
#include "ui/glyph_icons.h"

namespace app {

ErrorPanelParts fillErrorPanel(QWidget* panel, const ErrorPanelLook& look, std::function<void()> retry) {
    const bool centred = look.layout == ErrorPanelLook::Layout::Centred;
    const bool stretched = centred || look.middle;
    auto* lay = new QVBoxLayout(panel);
    if (stretched) lay->addStretch();
    if (centred) {
        lay->addWidget(glyphLabel(look.mark, theme::kDanger, look.markSize, panel), 0, Qt::AlignCenter);
    } else {
        auto* mark = new QLabel(look.mark, panel);
        mark->setAlignment(Qt::AlignCenter);
        lay->addWidget(mark);
    }
    ErrorPanelParts parts;
    parts.text = new QLabel(panel);
    parts.text->setObjectName(look.textName);
    parts.text->setTextFormat(Qt::PlainText);
    parts.text->setWordWrap(true);
    parts.text->setAlignment(Qt::AlignCenter);
    if (centred && !look.textAcross) {
        // In the middle between two stretches of a row, not by an alignment flag:
        // under a flag a wrapped text gets the height of one at the full width and
        // its second line is cut.
        auto* row = new QHBoxLayout;
        row->addStretch();
        row->addWidget(parts.text);
        row->addStretch();
        lay->addLayout(row);
    } else {
        lay->addWidget(parts.text);
    }
    parts.retry = new QPushButton(look.retryText, panel);
    parts.retry->setObjectName(look.retryName);
    QObject::connect(parts.retry, &QPushButton::clicked, panel, std::move(retry));
    lay->addWidget(parts.retry, 0, Qt::AlignCenter);
    if (stretched) lay->addStretch();
    return parts;
}

}  // namespace app
