#pragma once
// The one frame of the eighteen report tabs. A report is a table of its
// differences (ReportSpec): its request, success test, which failures add a
// notice, its texts, filters, columns, footer and exports. ReportState holds
// the frame's data and requests without a widget; ReportFrame lays the tab
// out from that table and binds to the state.
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

#include "shell/api_client.h"
#include "shell/json_text.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/user_context.h"
#include "ui/selector_sheet.h"
#include "utils/report_pdf.h"
#include "utils/xlsx_writer.h"

class QLabel;
class QLayout;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace app {

class AnimatedGradientButton;
class OfflineBanner;
class ReportFrame;
class ReportState;
class RowTableView;

// The filters of one request, copied when it is sent and kept with its rows:
// the exports describe the rows they hold by these, not by what the filters
// card shows later.
struct ReportQuery {
    QDateTime from, to;
    QMap<QString, QString> choices;  // selector key -> value
    QMap<QString, QString> texts;    // text filter key -> trimmed text
    int page = 0;      // the page asked for, from 1 (0: the report has no pages)
    int pageSize = 0;
    QString choice(const QString& key) const { return choices.value(key); }
    QString text(const QString& key) const { return texts.value(key); }
    // "Date: dd-MM-yyyy to dd-MM-yyyy"
    QString periodLine() const;
    bool operator==(const ReportQuery&) const = default;
};

// A selector of the filters card: a field that opens a sheet of choices.
struct ReportChoice {
    QString key;         // the request field it fills ("billType")
    QString label;       // "Bill Type"
    QString sheetTitle;  // "Select Bill Type"
    QList<SelectorItem> items;
    QString initial = QStringLiteral("All");
    // The glyph the field shows before its value.
    std::function<QString(const QString& value)> fieldIcon;
    // What the field or selector button reads while the value is blank ("Select Bill Type").
    QString placeholder;
    // The chip's label while the value is not the initial one ("Bill Type").
    QString chipLabel;
    // Choices that go back to their start value when this one is picked.
    QStringList clears;
    // The text filter whose line this selector shares, at its right, where the
    // text filters stand in the open ("": the selectors' own lines above them).
    QString besideText;
    // A picker of the report's own instead of the sheet of `items`: the value
    // picked, or none when the user closed it.
    std::function<QCoro::Task<std::optional<QString>>(ReportFrame& frame)> pick;
};

// A text filter of the "More filters" section.
struct ReportTextFilter {
    QString key;    // the request field it fills ("clientName"), sent only when not blank
    QString label;  // "Client Name (contains)"
    QString icon;   // a glyph
    bool numeric = false;
    QString chipLabel;  // its chip's label ("Client") in a chips bar
    // A line of its own across the card where the fields otherwise stand in pairs.
    bool alone = false;
    // An example shown in place of the label while the field has the focus and
    // no text ("e.g. 1021"); "": the label stays.
    QString hint;
};

// One active filter in the chips bar: removing it undoes that filter alone.
struct ReportChip {
    QString id;  // the choice's or text filter's key, or "dates"
    QString label, value;
    QString text() const { return label + QStringLiteral(": ") + value; }
};

// One column of the on-screen table.
struct ReportColumn {
    QString title;
    int width = 100;
    Qt::Alignment align = Qt::AlignLeft;
    bool bold = false;
    // The cell of `row` (0-based `index`) under the query that loaded it.
    std::function<QString(const RawJson& row, int index)> cell;
    // The cell's colour by its text; none: the table's text colour.
    std::function<QColor(const QString& text)> colour;
    // Whether the column is there for the query; none: always.
    std::function<bool(const ReportQuery&)> shown;
    // Whether a cell is bold by its text, in a column not bold throughout; none: never.
    std::function<bool(const QString& text)> boldWhen;
    // The cell's colour by its row, for a colour that reads other values of the row
    // (over `colour`; an invalid colour: `colour`'s).
    std::function<QColor(const RawJson& row)> colourOfRow;
    // The lines a cell may take, its text wrapped at word breaks, the last line cut
    // with an ellipsis; 1: one line.
    int lines = 1;
};

// A line of the totals footer: a text at the left and one at the right.
struct ReportFooterLine {
    QString left, right;
    bool larger = false;
    // Object names of the two texts, for tests and the road.
    QString leftName, rightName;
    // The right text's colour; invalid: the footer's.
    QColor rightColour;
};

// What an export works on: the rows and the filters of the fetch that loaded
// them, copied when the export starts, and the screen's user values.
struct ReportSnapshot {
    std::vector<RawJson> rows;
    ReportQuery query;
    UserContext user;
    RawJson answer;  // the whole answer the rows came in
};

// A report loaded page by page as its rows are scrolled to the end. The
// request carries `page` and `pageSize` after the choices; the answer's
// `totalCount` and `hasMore` (more pages only when it is the JSON value
// true) follow its rows. Exports fetch every page again with the filters
// as they stand, in larger pages, and stop at `hasMore`, at a page that
// adds nothing, at `totalCount` rows or at `exportPageCap` pages.
struct ReportPaging {
    int pageSize = 50;
    int exportPageSize = 500;
    std::chrono::milliseconds exportLimit{40000};
    int exportPageCap = 2000;
    QString totalKey = QStringLiteral("totalCount");
    QString moreKey = QStringLiteral("hasMore");
    // Rows from the end of the list that ask for the next page, in pixels.
    int nearEnd = 250;
};

// Which failures of a fetch add a notice, and with which texts.
struct ReportNotices {
    std::optional<QString> onServerError;  // failure notice on a status other than 200
    bool onInvalidAnswer = false;          // failure notice with the invalid-answer text
    bool onTimeout = false;                // warning with the time-out text
    bool onRefusal = true;                 // warning with the refusal text
    bool onOtherFailure = false;           // failure notice with the friendly text
    QString empty = QStringLiteral("No data found.");        // warning on an empty answer ("" for none)
    QString refusalMissing = QStringLiteral("No data");      // a refusal without `message`
    QString refusalBlank = QStringLiteral("No data found."); // a refusal whose text ends up blank
};

// The export texts of a report.
struct ReportTexts {
    QString noRows = QStringLiteral("No data available to export.");
    QString pdfSaved = QStringLiteral("PDF saved:\n");      // followed by the path
    QString excelSaved = QStringLiteral("Excel saved:\n");  // followed by the path
    bool savedWithPath = true;
    QString pdfFailed = QStringLiteral("PDF export failed. Please try again.");
    QString excelFailed = QStringLiteral("Excel export failed. Please try again.");
};

// The exports of a report: each builds its document from a snapshot; the
// kit adds the shop's name and logo to the PDF, writes the files and tells
// the outcome.
struct ReportExports {
    std::function<ReportPdf(const ReportSnapshot&)> pdf;
    std::function<QString(const ReportSnapshot&)> pdfFileName;
    std::function<void(const ReportSnapshot&, SheetSpec&)> sheet;  // fills the sheet, row by row
    std::function<QString(const ReportSnapshot&)> sheetFileName;
    bool fetchShopHeader = true;
    QString shopNameFallback;  // the PDF's shop name when none could be had ("" for none)
    bool openPdf = true;
    bool playExcelSound = true;
    // The PDF's notice is shown before it is opened (else once opening returned).
    bool noticeBeforeOpen = false;
};

// One report's differences from the frame.
struct ReportSpec {
    QString name;  // the tab's name; object names start with it ("Summary")
    QString path;  // the report request
    QString rowsKey = QStringLiteral("bills");
    SuccessTest success = success::kSuccessTextAnyCase;
    const FailureProfile* profile = &FailureProfile::standardList();
    bool filterNotices = true;  // every notice passes the message filter
    bool dated = true;          // From and To, sent as fromDate and toDate

    // Full: the filters card with its count and reset (and chips when
    // `chips`); Small: selectors, dates and the text filters in the open,
    // nothing else; DatesOnly: a card of the two dates; Inline: the choices
    // and dates stand in rows above "Show", with no card; Buttons: a selector
    // button per choice above the date fields, no card (the buttons, "Show"
    // and the save buttons appear with "Show"); None: nothing.
    enum class Card { None, Full, DatesOnly, Inline, Buttons, Small };
    Card card = Card::Full;
    QString fromLabel = QStringLiteral("From Date");
    QString toLabel = QStringLiteral("To Date");
    // The warning of a To day before the From day.
    QString dateOrderText = QStringLiteral("To Date cannot be before From Date");
    // The offline panel's line under its title; none when empty.
    QString offlineLine = QStringLiteral("Please check your Wi\u2011Fi/mobile data and try again.");
    QString badge;           // a fixed badge beside the inline choices ("Status: Delivered Only")
    // A bar of the active filters under the card, one chip each, with "Clear all".
    bool chips = false;
    bool savesWithShow = false;  // the save buttons appear with "Show" (else always there)
    bool prepareFolders = true;  // the export folders are made at start; false: only by the exports
    QList<ReportChoice> choices;
    QList<ReportTextFilter> texts;
    // The report's own input tests, before the date order: a warning text refuses.
    std::function<std::optional<QString>(const ReportQuery&)> check;
    // The request's fields; none: branch_code, fromDate, toDate, the choices
    // in order, then each text filter that is not blank.
    std::function<FormFields(const ReportQuery&, const UserContext&)> fields;
    ReportNotices notices;
    // A list that is not an array counts as empty (else a failure).
    bool nonListIsEmpty = false;
    // Puts a fetched list in the report's order; false refuses it as a failure.
    std::function<bool(std::vector<RawJson>& rows)> arrange;
    std::optional<ReportPaging> paging;
    // The Full card's text filters sit in its "More filters" section; false:
    // in the open, in pairs, between the selectors and the dates.
    bool textsInMore = true;
    // Only the rows that are JSON objects are kept; false: every element.
    bool objectRowsOnly = false;
    // The rows of a successful answer, for reports whose rows are not one
    // list under `rowsKey`; none: the answer cannot be read (a failure).
    std::function<std::optional<std::vector<RawJson>>(const RawJson& answer, const ReportQuery& query)> rowsOf;
    // The Full card's reset button ("" for none).
    QString resetLabel = QStringLiteral("↺  Reset filters");

    QList<ReportColumn> columns;
    // The on-screen optional columns follow the filters card at once (the
    // rows already shown fill them); false: the query that loaded the rows.
    // The exports always describe the loaded query.
    bool columnsFollowCard = false;
    std::function<QList<ReportFooterLine>(const std::vector<RawJson>&)> footer;
    // A footer that reads more of the state than the rows (the loaded count
    // of a paged report, the answer's totals); used in place of `footer`
    // when set. No lines: no footer.
    std::function<QList<ReportFooterLine>(const ReportState&)> footerOf;
    // The footer's lines as tiles (caption over value) that wrap by width:
    // 5 a line from 1100, 4 from 840, 3 from 680, 2 from 480, else 1.
    bool footerTiles = false;
    // The footer stays while a fetch runs (totalling the rows it emptied).
    bool footerWhileLoading = false;
    // The table's height in pixels; 0: it takes the room left.
    int tableHeight = 0;
    // A successful fetch shows the table from its first row.
    bool scrollToTopOnLoad = true;
    // A footer that also names a filter as the card shows it now (used in place of `footer`).
    std::function<QList<ReportFooterLine>(const std::vector<RawJson>&, const ReportQuery& card)> footerWithCard;
    ReportTexts wording;
    ReportExports exports;
    // The table's rows in turn light grey (the first) and white; false: all white.
    bool alternateRows = false;
    // The heading titles aligned as their columns' cells; false: centred.
    bool headersAligned = false;
    // The rows' part of the table in pixels, under its heading row: the table keeps that
    // height and does not take the room left; 0: `tableHeight` decides.
    int tableBodyHeight = 0;
};

// The state of one report tab, without widgets. Changes are announced by
// changed(); notices by notice() (already filtered when the report filters
// them); a successful fetch also by rowsReplaced().
class ReportState : public QObject {
    Q_OBJECT
public:
    static constexpr std::chrono::milliseconds kLimit{25000};

    ReportState(const ReportSpec& spec, UserContext user, QObject* parent = nullptr);

    const ReportSpec& spec() const { return spec_; }
    const UserContext& user() const { return user_; }

    // Start: today's period, the choices' first values, the export folders
    // made, and "Show" after a short delay. Requests nothing.
    void start();

    // Filters.
    QDateTime fromDate() const { return from_; }
    QDateTime toDate() const { return to_; }
    void setFromDate(const QDateTime& from);
    void setToDate(const QDateTime& to);
    QString choice(const QString& key) const { return choices_.value(key); }
    void setChoice(const QString& key, const QString& value);
    QString filterText(const QString& key) const { return texts_.value(key); }
    void setFilterText(const QString& key, const QString& text);
    bool filtersExpanded() const { return filtersExpanded_; }
    void setFiltersExpanded(bool on);
    bool moreFiltersExpanded() const { return moreExpanded_; }
    void setMoreFiltersExpanded(bool on);
    // Choices away from their first value, dates not on today, text filters not blank.
    int activeFiltersCount() const;
    // Every filter back to its start; the rows stay and nothing is fetched.
    void resetAllFilters();
    // The chips of the active filters, in the card's order: the choices, the
    // period (when a day is not today), the text filters.
    QList<ReportChip> activeChips() const;
    // Undoes one chip's filter: a choice to its start, the period to now, a text cleared.
    void removeChip(const QString& id);
    // The filters as they stand now.
    ReportQuery currentQuery() const;

    // The fetch ("Show" and "Retry"). A newer fetch makes an older one's answer stale;
    // one with the filters of the fetch still running sends nothing (a second
    // press on "Show" while it loads).
    QCoro::Task<> fetch();
    // How many fetches of the first page were sent; a refused or repeated one is not.
    quint64 fetchesSent() const { return generation_; }
    // The next page of a paged report, with the filters of the first page;
    // nothing without more pages or while a fetch runs.
    QCoro::Task<> fetchMore();
    QCoro::Task<> exportPdf();
    QCoro::Task<> exportExcel();

    bool showButtonVisible() const { return showVisible_; }
    bool isLoading() const { return fetching_ || exporting_; }
    bool isLoadingMore() const { return loadingMore_; }
    bool hasMore() const { return hasMore_; }
    qint64 totalCount() const { return totalCount_; }
    // Grows when the rows are emptied (a new fetch), not when a page is added.
    quint64 rowsEpoch() const { return rowsEpoch_; }
    bool isOffline() const { return spell_.isOffline; }
    // Ends the offline spell (an answer of another request of the tab arrived).
    void clearOffline();
    QString errorMessage() const { return error_; }
    bool hasError() const { return !error_.trimmed().isEmpty(); }
    bool canSave() const { return !isLoading() && !rows_.empty(); }
    const std::vector<RawJson>& rows() const { return rows_; }
    // `spec().footer` over the rows, made once for each list of rows (for a whole list, on the
    // worker that reads the answer).
    const QList<ReportFooterLine>& rowsFooter() const;
    // The filters of the fetch that loaded the rows (the start filters before one).
    const ReportQuery& loadedQuery() const { return loaded_; }
    // The last successful answer (for reports that read more than the rows).
    const RawJson& answer() const { return answer_; }
    QList<ReportColumn> shownColumns() const;
    QList<QStringList> tableRows() const;
    // The table's texts of row `i` under `columns` (shownColumns()).
    QStringList tableRow(size_t i, const QList<ReportColumn>& columns) const;

    static void setShowDelayForTesting(int ms);
    static void setLimitForTesting(std::chrono::milliseconds limit);
    // The time limit of a report's requests (kLimit unless a test set another).
    static std::chrono::milliseconds limit();
    // Today, for the active count (tests move it).
    static void setClockForTesting(std::function<QDateTime()> now);
    static QDateTime now();

signals:
    void changed();
    void rowsReplaced();
    void notice(const QString& text, app::NoticeKind kind);

private:
    void say(const QString& text, NoticeKind kind);
    QCoro::Task<> runPdf(ReportSnapshot snap);
    QCoro::Task<> runExcel(ReportSnapshot snap);
    ReportSnapshot snapshot() const;
    QCoro::Task<> fetchPage(bool reset);
    void clearRows();

    // A successful answer's rows as the report's `ReportSpec` lists and arranges them, and their
    // footer when asked; on a worker thread, so it holds copies of what it uses of the `ReportSpec`.
    struct AnswerRead {
        std::optional<RawJson> json;
        bool succeeded = false;  // an object whose status says success: rows, failed and footer are set
        bool failed = false;     // a success of another shape
        std::vector<RawJson> rows;
        std::optional<QList<ReportFooterLine>> footer;
    };
    struct RowListing {
        QString rowsKey;
        SuccessTest success;
        bool nonListIsEmpty = false;
        bool objectRowsOnly = false;
        std::function<std::optional<std::vector<RawJson>>(const RawJson&, const ReportQuery&)> rowsOf;
        std::function<bool(std::vector<RawJson>&)> arrange;
        std::function<QList<ReportFooterLine>(const std::vector<RawJson>&)> footer;
        static RowListing of(const ReportSpec& spec, bool footer);
        AnswerRead read(const QByteArray& body, const ReportQuery& query) const;
    };

    const ReportSpec& spec_;
    UserContext user_;
    QDateTime from_, to_;
    QMap<QString, QString> choices_;
    QMap<QString, QString> texts_;
    bool filtersExpanded_ = true;
    bool moreExpanded_ = false;
    bool showVisible_ = false;
    bool fetching_ = false;
    bool exporting_ = false;
    quint64 generation_ = 0;
    bool loadingMore_ = false;
    bool hasMore_ = true;
    int page_ = 1;
    qint64 totalCount_ = 0;
    quint64 rowsEpoch_ = 0;
    QString error_;
    OfflineSpell spell_;
    std::vector<RawJson> rows_;
    mutable std::optional<QList<ReportFooterLine>> rowsFooter_;
    ReportQuery loaded_;
    ReportQuery sending_;  // the filters of the fetch that runs
    RawJson answer_;
};

// A report tab: offline strip, filters card, "Show", the table (or the
// spinner, the offline or the error panel), the totals footer, the save
// buttons and, for a "Standard" login, the banner advert.
class ReportFrame : public QWidget {
    Q_OBJECT
public:
    ReportFrame(const ReportSpec& spec, QString userId, QString branchCode, QString loginType,
                QWidget* parent = nullptr);

    ReportState* state() const { return state_; }
    RowTableView* table() const { return table_; }
    AnimatedGradientButton* showButton() const { return show_; }
    AnimatedGradientButton* pdfButton() const { return pdf_; }
    AnimatedGradientButton* excelButton() const { return excel_; }
    QWidget* filtersHeader() const { return header_; }
    QLabel* activePill() const { return pill_; }
    QWidget* filtersBody() const { return body_; }
    QPushButton* choiceField(const QString& key) const { return choiceFields_.value(key); }
    // A selector button of the Buttons layout.
    AnimatedGradientButton* choiceButton(const QString& key) const { return choiceButtons_.value(key); }
    QPushButton* fromField() const { return fromField_; }
    QPushButton* toField() const { return toField_; }
    QToolButton* moreFiltersToggle() const { return moreToggle_; }
    QLineEdit* textField(const QString& key) const { return textFields_.value(key); }
    QPushButton* resetButton() const { return reset_; }
    QWidget* footer() const { return footer_; }
    QWidget* chipsBar() const { return chipsBar_; }
    QLabel* listEnd() const { return listEnd_; }
    QPushButton* chip(const QString& id) const;
    QPushButton* clearAllButton() const { return clearAll_; }
    QLabel* footerValue(const QString& name) const;
    QWidget* currentContent() const;
    QWidget* offlineBanner() const;
    QWidget* advert() const { return advert_; }

    // The pickers and the sheet, as the fields open them.
    QCoro::Task<> pickFrom();
    QCoro::Task<> pickTo();
    QCoro::Task<> pickChoice(QString key);

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void buildCard(QVBoxLayout* root);
    void buildButtons(QVBoxLayout* root);
    QWidget* datesRow(QWidget* parent);
    void buildChipsBar(QVBoxLayout* root);
    void refreshChips();
    QLineEdit* makeTextField(const ReportTextFilter& t, QWidget* parent);
    void refresh();
    void refreshTable();
    // The footer's lines made current; their number.
    int refreshFooter();
    void nearEnd();
    QWidget* tableHost() const;
    void foldFiltersForTable();
    void fitTableToWindow();

    ReportState* state_;
    QPointer<ReportFrame> self_{this};
    OfflineBanner* banner_ = nullptr;
    QScrollArea* page_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* pill_ = nullptr;
    QLabel* chevron_ = nullptr;
    QWidget* body_ = nullptr;
    QMap<QString, QPushButton*> choiceFields_;
    QMap<QString, AnimatedGradientButton*> choiceButtons_;
    QWidget* buttonsRow_ = nullptr;
    QWidget* savesRow_ = nullptr;
    QPushButton* fromField_ = nullptr;
    QPushButton* toField_ = nullptr;
    QToolButton* moreToggle_ = nullptr;
    QWidget* moreBody_ = nullptr;
    QMap<QString, QLineEdit*> textFields_;
    QPushButton* reset_ = nullptr;
    QWidget* chipsBar_ = nullptr;
    QWidget* chipsBox_ = nullptr;
    QPushButton* clearAll_ = nullptr;
    QStringList chipTexts_;
    AnimatedGradientButton* show_ = nullptr;
    QWidget* showRow_ = nullptr;
    QStackedWidget* content_ = nullptr;
    QWidget* busy_ = nullptr;
    QWidget* offlinePanel_ = nullptr;
    QWidget* errorPanel_ = nullptr;
    QLabel* errorText_ = nullptr;
    RowTableView* table_ = nullptr;
    QStringList tableTitles_;
    QWidget* footer_ = nullptr;
    QWidget* footerTiles_ = nullptr;
    QLabel* listEnd_ = nullptr;
    QWidget* tablePage_ = nullptr;
    QLabel* badge_ = nullptr;
    quint64 tableEpoch_ = 0;
    QVBoxLayout* footerLines_ = nullptr;
    AnimatedGradientButton* pdf_ = nullptr;
    AnimatedGradientButton* excel_ = nullptr;
    QWidget* advert_ = nullptr;
};

}  // namespace app
