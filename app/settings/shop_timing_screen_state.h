#pragma once
#include <QDate>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "settings/settings_request.h"
#include "shell/api_client.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"

namespace app {

// An hour and a minute as the server wrote them; no range is enforced.
struct TimeOfDay {
    int hour = 0;
    int minute = 0;
    bool operator==(const TimeOfDay&) const = default;
};

// One holiday or closure of a list as a row shows it, and the fields its
// delete sends after `user_branch_code` (none: the entry names nothing that
// could be deleted, so its delete stays off).
struct TimingListRow {
    QString title;
    QStringList dates;  // one line per date, already written for the screen
    std::optional<FormFields> deleteFields;
    // The day it is on (a closure: its first day), yyyy-MM-dd: its add and its delete change that day.
    QString day;
};

// The state of the shop-timing tab: the weekly timing, the holidays and the
// temporary closures, each on an inner tab with its own load, error and
// busy flag; one offline spell for the screen. No widgets: the screen binds
// to it, and shows the notices it emits.
class ShopTimingScreenState : public QObject {
    Q_OBJECT
public:
    enum Tab { TimingTab = 0, HolidayTab = 1, TempCloseTab = 2 };
    enum TimeField { ShopOpens = 0, ShopCloses, LunchFrom, LunchTo };

    static inline const QStringList kWeekDays{QStringLiteral("Mon"), QStringLiteral("Tue"), QStringLiteral("Wed"),
                                              QStringLiteral("Thu"), QStringLiteral("Fri"), QStringLiteral("Sat"),
                                              QStringLiteral("Sun")};
    static inline const QString kSaveSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");

    explicit ShopTimingScreenState(QString branchCode, QObject* parent = nullptr);

    // ---- Rules without state.
    // "9:30", "09:30:00" -> 9:30; whole numbers, 0 where a part is no number;
    // none for an empty text or one without ":".
    static std::optional<TimeOfDay> parseTimeOfDay(const std::optional<QString>& text);
    // "09:05:00"; "" for none.
    static QString formatTime(const std::optional<TimeOfDay>& time);
    // A time for a tile: the locale's short time, or "Select" for none.
    static QString timeForUi(const std::optional<TimeOfDay>& time);
    // "15-Jan-2025" for an ISO date or date-time (in local time); "N/A" for
    // none or blank; any other text as it is, trimmed.
    static QString formatDateForUi(const QJsonValue& value);
    static QString formatDateForUi(const std::optional<QDate>& day);
    // "2025-03-05"; "" for none.
    static QString formatDate(const std::optional<QDate>& day);
    // The day at its local midnight, "2025-03-10 00:00:00"; "" for none.
    static QString formatDateTime(const std::optional<QDate>& day);
    // The picker's range: 1 January 2024 to the later of 1 January 2030 and
    // five years after today; it opens on today, kept inside the range.
    static QDate pickerFirst();
    static QDate pickerLast(const QDate& today);
    static QDate pickerInitial(const QDate& today);
    static TimingListRow holidayRow(const QJsonObject& entry);
    static TimingListRow closureRow(const QJsonObject& entry);

    // ---- Start and requests.
    // The three loads at once; none again on a tab change.
    void start();
    QCoro::Task<> fetchTiming();
    QCoro::Task<> fetchHolidays();
    QCoro::Task<> fetchTempClosures();
    QCoro::Task<> saveOrUpdateTiming();
    QCoro::Task<> addHoliday();
    QCoro::Task<> saveTempClose();
    QCoro::Task<> deleteHoliday(int row);
    QCoro::Task<> deleteTempClosure(int row);
    // The bottom button: the action of the selected inner tab.
    QCoro::Task<> bottomButtonAction();

    // ---- Input.
    void setTab(int tab);
    void setTime(TimeField field, TimeOfDay time);
    void setDaySelected(const QString& day, bool selected);
    void setHolidayName(const QString& name);
    // A cancelled picker passes none, which clears the day picked before.
    void setHolidayDate(std::optional<QDate> day);
    void setReason(const QString& reason);
    void setCloseStart(std::optional<QDate> day);
    void setCloseEnd(std::optional<QDate> day);
    void setButtonReady();

    // ---- What the screen shows.
    int tab() const { return tab_; }
    std::optional<TimeOfDay> time(TimeField field) const { return times_[field]; }
    const QStringList& workingDays() const { return workingDays_; }
    bool timingLoading() const { return timingLoading_; }
    bool timingLoaded() const { return timingLoaded_; }
    QString holidayName() const { return holidayName_; }
    std::optional<QDate> holidayDate() const { return holidayDate_; }
    QString reason() const { return reason_; }
    std::optional<QDate> closeStart() const { return closeStart_; }
    std::optional<QDate> closeEnd() const { return closeEnd_; }
    bool holidaysLoading() const { return holidaysLoading_; }
    bool closuresLoading() const { return closuresLoading_; }
    const QList<QJsonObject>& holidays() const { return holidays_; }
    const QList<QJsonObject>& closures() const { return closures_; }
    bool isOffline() const { return spell_.isOffline; }
    bool buttonReady() const { return buttonReady_; }

    // The tab's error text ("" for none); a tab has an error when it is not blank.
    QString error(int tab) const { return errors_[tab].value_or(QString()); }
    bool hasError(int tab) const { return errors_[tab] && !errors_[tab]->trimmed().isEmpty(); }
    bool saving(int tab) const { return saving_[tab]; }
    bool requiredOk(int tab) const;
    // Whether a row's delete can be pressed now (it names an entry and is not running).
    bool holidayDeleteEnabled(int row) const;
    bool closureDeleteEnabled(int row) const;

    // The bottom area for the selected tab.
    QString bottomButtonLabel() const;
    QString requiredHintText() const;
    bool bottomButtonEnabled() const;
    bool requiredHintShown() const;

signals:
    void changed();
    void noticeWanted(const app::Notice& notice);

private:
    // What the holiday and the closure lists differ in.
    struct ListSpec;
    static const ListSpec kHolidayList;
    static const ListSpec kClosureList;
    bool deleteEnabled(const ListSpec& spec, int row) const;
    QCoro::Task<> fetchList(const ListSpec& spec);
    QCoro::Task<> saveTiming(const SettingsEndpoint& endpoint, bool update);
    QCoro::Task<> deleteEntry(const ListSpec& spec, TimingListRow row);
    QCoro::Task<> addEntry(const ListSpec& spec, FormFields fields);
    // A list's row as the screen shows it.
    using RowOf = TimingListRow (*)(const QJsonObject&);
    // The checks of a lost answer hold their own data and touch no state: they may run after the
    // screen has closed, and their failed reads stay quiet.
    // The list's entries as the server has them now; none without a usable answer.
    static QCoro::Task<std::optional<QList<QJsonObject>>> readEntries(SettingsEndpoint list, QString branchCode);
    // After an add's answer was lost: whether the list, fetched again, holds more entries like
    // the one sent than `before`; none without a usable answer.
    static QCoro::Task<std::optional<bool>> entryWasStored(SettingsEndpoint list, RowOf row, QString branchCode,
                                                           FormFields sent, int before);
    // After a lost answer to a delete: the list, fetched again, holds no entry named by `named`.
    static QCoro::Task<std::optional<bool>> entryGone(SettingsEndpoint list, RowOf row, QString branchCode,
                                                      FormFields named);
    // After a lost answer to a timing save: the timing fetched again holds what was sent.
    static QCoro::Task<std::optional<bool>> timingStored(QString branchCode, FormFields sent);
    // The rows that show the entry sent as a row of the list shows it: its name and its dates.
    static int rowsLike(RowOf row, const QList<QJsonObject>& rows, const FormFields& sent);
    void clearHolidayForm();
    void clearClosureForm();
    // A write's answer: the notice it gives and whether it succeeded.
    bool judgeWrite(const SettingsAnswer& answer, const SettingsEndpoint& endpoint, const QString& notObjectText,
                    const QString& refusedFallback, const QString& successText);
    void failRequest(int tab, const ApiResult& failure);
    void handleNetworkError(const ApiResult& failure);
    void setOffline(bool offline);
    void notify(const QString& text, NoticeKind kind);
    bool validateHolidayForm();
    bool validateTempCloseForm();
    FormFields withBranch() const;

    QString branchCode_;
    int tab_ = TimingTab;
    OfflineSpell spell_;
    std::optional<QString> errors_[3];
    bool saving_[3] = {false, false, false};
    bool buttonReady_ = false;

    std::optional<TimeOfDay> times_[4];
    QStringList workingDays_ = kWeekDays;
    bool timingLoading_ = false;
    bool timingLoaded_ = false;

    QString holidayName_;
    std::optional<QDate> holidayDate_;
    bool holidaysLoading_ = false;
    QList<QJsonObject> holidays_;
    // The list shown came from a read that succeeded (an add's check compares with it).
    bool holidaysRead_ = false;
    int holidayGeneration_ = 0;

    QString reason_;
    std::optional<QDate> closeStart_;
    std::optional<QDate> closeEnd_;
    bool closuresLoading_ = false;
    QList<QJsonObject> closures_;
    bool closuresRead_ = false;
    int closureGeneration_ = 0;

    // The deletes under way, by the fields they sent: each runs once at a time.
    QSet<QString> deleting_;
};

}  // namespace app
