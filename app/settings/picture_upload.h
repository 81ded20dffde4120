#pragma once
#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <chrono>
#include <optional>

#include <qcoro/qcorotask.h>

#include "settings/settings_request.h"
#include "shell/notices.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace app {

// What differs between the shop logo and the user photo.
struct PictureUploadSpec {
    QString noun;          // "logo" or "photo": every text is made from it
    QString fileField;     // the file part's field name
    QString answerKey;     // the answer's address key
    SettingsEndpoint endpoint;
    QString placeholderSymbol;
    QString blankName;     // the name line when the name field is blank
    QStringList tips;

    static PictureUploadSpec shopLogo();
    static PictureUploadSpec userPhoto();
};

// One picture's pick, checks and upload, without widgets. A pick is kept
// only when it passes every check (format, not empty, at most 2 MB, at
// least 200 by 200 pixels once decoded); the upload checks again, sends the
// file under the stem's name with the picked extension in lower case, and
// waits at most 40 s for the answer's status and headers.
class PictureUploadState : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kMaxBytes = 2 * 1024 * 1024;
    static constexpr int kMinSide = 200;
    static inline const QString kSound = QStringLiteral("quenbys_dhwani/Zovo done.wav");
    static void setUploadLimitForTesting(std::chrono::milliseconds limit);

    explicit PictureUploadState(PictureUploadSpec spec, QObject* parent = nullptr);

    const PictureUploadSpec& spec() const { return spec_; }
    bool picked() const { return bytes_.has_value() && !bytes_->isEmpty(); }
    QString pickedName() const { return name_; }
    const std::optional<QByteArray>& pickedBytes() const { return bytes_; }
    QString address() const { return address_; }
    void setAddress(const QString& address);
    bool uploading() const { return uploading_; }
    QString selectionLine() const;

    // Asks the file picker, then checks the file.
    QCoro::Task<> pick();
    // Checks a file as a pick does (the picker's path).
    void acceptFile(const QString& path);
    void remove();
    // Sends the picked file with `fields` (user id, branch code), named after `stem`.
    QCoro::Task<> upload(FormFields fields, QString stem);

    // ".png" of "Me.PNG"; empty without a dot.
    static QString extensionOf(const QString& fileName);
    static bool allowedExtension(const QString& ext);

signals:
    void changed();
    void noticeWanted(const app::Notice& notice);
    // A time-out or a network failure, for the screen's own failure handling.
    void requestFailed(const app::ApiResult& failure);
    // An answer arrived: the screen is online.
    void answered();

private:
    QString cap() const;  // "Logo" / "Photo"
    void notify(const QString& text, NoticeKind kind) { emit noticeWanted({QString(), text, kind}); }

    PictureUploadSpec spec_;
    QString name_;
    std::optional<QByteArray> bytes_;
    QString address_;
    bool uploading_ = false;
};

// The picture's card: section title, round preview with a camera button,
// name line, selection line, Pick / Upload / Remove, progress bar, tips.
class PictureUploadBlock : public QFrame {
    Q_OBJECT
public:
    // The upload sends `fields` and names the file after `stem`.
    PictureUploadBlock(PictureUploadSpec spec, FormFields fields, QString stem, QWidget* parent = nullptr);

    PictureUploadState* state() const { return state_; }
    // The name line follows this field's text.
    void followName(QLineEdit* field);
    // The screen's own condition for picking (not loading, no error).
    void setAllowed(bool allowed);
    QPushButton* pickButton() const { return pick_; }
    QPushButton* uploadButton() const { return upload_; }
    QPushButton* removeButton() const { return remove_; }
    QLabel* preview() const { return preview_; }
    // The preview shows a loaded or picked image (not the placeholder).
    bool showsImage() const { return showsImage_; }

private:
    void refresh();
    void showPreview();
    QCoro::Task<> loadAddress(QString address);

    PictureUploadState* state_;
    FormFields fields_;
    QString stem_;
    QPointer<QLineEdit> nameField_;
    QLabel* preview_ = nullptr;
    QToolButton* camera_ = nullptr;
    QLabel* name_ = nullptr;
    QLabel* selection_ = nullptr;
    QPushButton* pick_ = nullptr;
    QPushButton* upload_ = nullptr;
    QPushButton* remove_ = nullptr;
    QProgressBar* progress_ = nullptr;
    bool allowed_ = true;
    bool showsImage_ = false;
    int generation_ = 0;
    QString shownAddress_;
};

}  // namespace app
