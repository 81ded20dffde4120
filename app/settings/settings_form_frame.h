#pragma once
#include <QHash>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <optional>

#include <qcoro/qcorotask.h>

#include "settings/settings_request.h"
#include "shell/notices.h"
#include "shell/safe_net.h"
#include "shell/write_check.h"

class QLineEdit;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class OfflineBanner;
class SettingsErrorPanel;
class SettingsSaveButton;

// The frame of the one-record settings forms (delivery days, GST): the
// record loads when the tab opens, the owner edits it, "Save Changes" sends
// every field at once. The frame owns the flags, the layout (offline banner,
// spinner / error panel / form, required hint, save button, advert), the
// fetch and save roads and their failure texts; a screen fills its slots.
class SettingsFormFrame : public QWidget {
    Q_OBJECT
public:
    // Whether a fetched record holds the sent values; none when it cannot tell.
    using HoldsSaved = std::optional<bool> (*)(const SettingsAnswer& fetched, const FormFields& sent);

    // What a screen puts into the frame.
    struct Slots {
        SettingsEndpoint fetch;
        SettingsEndpoint save;
        QString introSymbol;
        QString introText;
        QString sectionTitle;
        QString sectionSymbol;
        QStringList tips;
        // The save button's label.
        QString saveLabel = QStringLiteral("Save Changes");
        // The save shows the spinner in the form's place while it runs.
        bool saveCoversForm = false;
        // When set: a save answered with a status other than 200 gives this failure notice.
        QString saveBadStatusText;
        // The required-fields hint above the button.
        bool requiredHint = true;
        // With no section title the frame builds no card: the screen adds its own cards to
        // fieldsLayout() (the form's column) and no tips box is shown.
        // The record the save changes, named the same wherever it is written ("deliverydays", "gst").
        QString record;
        // After a save's answer was lost: whether the record fetched again holds what was sent.
        HoldsSaved holdsSaved = &SettingsFormFrame::holdsSentFields;
    };

    static inline const QString kSaveSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");
    static inline const QString kNotResponding =
        QStringLiteral("Server is not responding right now. Please try again later.");
    static inline const QString kInvalidAnswer = QStringLiteral("Invalid server response. Please try again later.");
    static inline const QString kUpdateFailed = QStringLiteral("Update failed. Please try again.");
    static inline const QString kRequiredMissing = QStringLiteral("Required fields missing");

    QCoro::Task<> fetch();
    QCoro::Task<> save();

    bool loading() const { return loading_; }
    bool saving() const { return saving_; }
    bool hasError() const { return error_ && !error_->trimmed().isEmpty(); }
    QString errorText() const { return error_.value_or(QString()); }
    bool isOffline() const { return spell_.isOffline; }
    bool ready() const { return visible_; }
    SettingsSaveButton* saveButton() const { return saveButton_; }

    // The delay before the save button and the hint show (300 ms).
    static void setVisibleDelayForTesting(int ms);

signals:
    // Any flag or field changed (tests wait on it).
    void changed();

protected:
    SettingsFormFrame(QString branchCode, QString loginType, QWidget* parent);
    // Builds the layout; the screen then adds its fields to fieldsLayout() and calls start().
    void build(const Slots& slots);
    QVBoxLayout* fieldsLayout() const { return fields_; }
    // A text field in the field shell, 12 below it; every change refreshes the frame.
    QLineEdit* addTextField(const QString& label, const QString& symbol, const QColor& colour,
                            const QRegularExpression& allowed = QRegularExpression());
    // Makes a non-text input refresh the frame (the GST status).
    void addShell(QWidget* shell);
    // Starts the fetch and the 300 ms delay.
    void start();
    void refresh();
    const QString& branchCode() const { return branchCode_; }
    // A request of the screen's own (an upload) failed or was answered: the offline state and
    // the notices follow it as they follow the fetch and the save.
    void reportRequestFailure(const ApiResult& failure) { handleNetworkError(failure); }
    void reportAnswered() { setOffline(false); }

    // The screen's slots.
    // The fetch's fields (the branch code unless a screen sends more).
    virtual FormFields fetchFields() const;
    // Fills the form when the answer passes the screen's success test and holds the record.
    virtual bool fill(const SettingsAnswer& answer) = 0;
    // The text the filter gets when a refused fetch has no `message` (empty: the filter's own).
    virtual QString fetchFallback() const { return {}; }
    virtual bool requiredOk() const = 0;
    virtual FormFields saveFields() const = 0;
    virtual Notice successNotice(const SettingsAnswer& answer) const = 0;
    virtual Notice refusalNotice(const SettingsAnswer& answer) const = 0;
    virtual QString missingFieldsText() const = 0;
    // The default test of a record fetched after a lost answer: each sent field is looked for under
    // its own name in the answer's `data`, else in the answer itself and the objects directly inside
    // it; none when no sent field is found there.
    static std::optional<bool> holdsSentFields(const SettingsAnswer& fetched, const FormFields& sent);
    // Whether `record` holds the sent values, each under the key `keyOf` gives (its own name when
    // not given): texts compared trimmed and in any case, numbers as numbers; none when no key is there.
    static std::optional<bool> recordHolds(const QJsonObject& record, const FormFields& sent,
                                           const QHash<QString, QString>& keyOf = {});

private:
    // Fetches the record again and asks `holds`; none without a usable answer. It holds its own data:
    // the check may run after the screen has closed.
    static QCoro::Task<std::optional<bool>> savedOnServer(SettingsEndpoint fetch, FormFields fetchFields,
                                                          HoldsSaved holds, FormFields sent);

    void setError(const QString& text);
    void clearError();
    void setOffline(bool offline);
    void handleNetworkError(const ApiResult& failure);
    void notice(const Notice& n);

    QString branchCode_;
    QString loginType_;
    Slots slots_;
    bool loading_ = true;
    std::optional<QString> error_;
    OfflineSpell spell_;
    bool visible_ = false;
    bool saving_ = false;

    OfflineBanner* banner_ = nullptr;
    QStackedWidget* body_ = nullptr;
    SettingsErrorPanel* errorPanel_ = nullptr;
    QVBoxLayout* fields_ = nullptr;
    QWidget* hint_ = nullptr;
    SettingsSaveButton* saveButton_ = nullptr;
    QWidget* lastInput_ = nullptr;
};

}  // namespace app
