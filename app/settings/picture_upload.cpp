/*
 * Lets a user pick a picture, preview it and upload it, for the shop logo as well as the profile
 * photo; a PictureUploadSpec holds what differs between the two. PictureUploadState does the work:
 * pick() passes a path to acceptFile(), which keeps the name and bytes, and upload() sends them
 * through WriteGate and takes the new address from the answer. PictureUploadBlock is the view and
 * redraws itself in refresh() on each changed(). The coroutines can outlast both objects, so they
 * test a QPointer after waiting.
 */
#include "settings/picture_upload.h"

#include <QCryptographicHash>

#include <QBuffer>
#include <QDateTime>
#include <QFile>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QProgressBar>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "settings/profile_kit.h"
#include "settings/settings_kit.h"
#include "shell/detached_task.h"
#include "shell/write_check.h"
#include "shell/json_as_text.h"
#include "shell/platform/platform.h"
#include "ui/busy_action.h"
#include "ui/remote_image.h"

namespace app {

namespace {
// Shared by the whole process and read when an upload is sent, both for the gate and for the
// request itself.
std::chrono::milliseconds gUploadLimit = std::chrono::seconds(40);
// Used for the preview label and for the rounded pixmap alike, so the picture fits its label
// exactly.
constexpr int kPreviewSide = 104;

// The image cut to a circle that it covers.
QPixmap roundPicture(const QImage& image) {
    // Expanding scales the shorter side to 104 and lets the longer one run over: a 200×100 image
    // becomes 208×104. Fitting it inside instead would leave empty bands in the circle.
    const QImage scaled = image.scaled(kPreviewSide, kPreviewSide, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    QPixmap out(kPreviewSide, kPreviewSide);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath circle;
    circle.addEllipse(0, 0, kPreviewSide, kPreviewSide);
    p.setClipPath(circle);
    // Centres the overhang. For a width of 208 the offset is (104 - 208) / 2 = -52, so 52 pixels
    // are cut on the left and on the right.
    p.drawImage(QPoint((kPreviewSide - scaled.width()) / 2, (kPreviewSide - scaled.height()) / 2), scaled);
    return out;
}
}  // namespace

void PictureUploadState::setUploadLimitForTesting(std::chrono::milliseconds limit) { gUploadLimit = limit; }

// The values are given by position and must follow the order of the struct's members. The tips are
// text for the user; the checks themselves are in acceptFile().
PictureUploadSpec PictureUploadSpec::shopLogo() {
    return {QStringLiteral("logo"),
            QStringLiteral("logo"),
            QStringLiteral("logo_url"),
            settings_api::kUploadShopLogo,
            QStringLiteral("🏪"),
            QStringLiteral("Shop Logo"),
            {QStringLiteral("Max upload size: 2 MB (secure limit)"), QStringLiteral("Recommended: 512×512, Max: 1024×1024"),
             QStringLiteral("Allowed formats: JPG / PNG / WEBP"), QStringLiteral("Pick logo first, then tap Upload"),
             QStringLiteral("A clear logo improves brand visibility")}};
}

PictureUploadSpec PictureUploadSpec::userPhoto() {
    return {QStringLiteral("photo"),
            QStringLiteral("user_photo"),
            QStringLiteral("photo_url"),
            settings_api::kUploadUserPhoto,
            QStringLiteral("👤"),
            QStringLiteral("Profile Photo"),
            {QStringLiteral("Max upload size: 2 MB (secure limit)"),
             QStringLiteral("Recommended: 512×512 (square DP), Max: 1024×1024"),
             QStringLiteral("Allowed formats: JPG / PNG / WEBP"), QStringLiteral("Pick photo first, then tap Upload"),
             QStringLiteral("Good lighting helps the photo look better")}};
}

PictureUploadState::PictureUploadState(PictureUploadSpec spec, QObject* parent)
    : QObject(parent), spec_(std::move(spec)) {}

QString PictureUploadState::cap() const { return spec_.noun.left(1).toUpper() + spec_.noun.mid(1); }

// The dot stays part of the result: "Me.Photo.JPG" gives ".jpg" and "photo" gives an empty string,
// which allowedExtension() refuses.
QString PictureUploadState::extensionOf(const QString& fileName) {
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot).toLower();
}

// Expects the form extensionOf() returns, with the dot and in lower case; "JPG" or "jpg" would be
// refused.
bool PictureUploadState::allowedExtension(const QString& ext) {
    return ext == QLatin1String(".jpg") || ext == QLatin1String(".jpeg") || ext == QLatin1String(".png") ||
           ext == QLatin1String(".webp");
}

// An empty address is valid and makes the preview show its placeholder.
void PictureUploadState::setAddress(const QString& address) {
    address_ = address;
    emit changed();
}

QString PictureUploadState::selectionLine() const {
    if (!picked()) return QStringLiteral("No new %1 selected").arg(spec_.noun);
    // bytes_ is read only after picked() has confirmed a selection.
    return QStringLiteral("Selected: ") + name_ + QStringLiteral(" • ") + formatBytes(bytes_->size());
}

QCoro::Task<> PictureUploadState::pick() {
    // A new pick during an upload would replace the bytes and name that the upload clears when it
    // ends.
    if (uploading_) co_return;
    QPointer<PictureUploadState> self(this);
    bool refused = false;
    // refused lives in the coroutine's frame, so its address stays valid during the wait.
    const std::optional<QString> path = co_await FilePicker::pickImage(QStringLiteral("Pick %1").arg(cap()), &refused);
    if (!self) co_return;
    if (refused) {
        notify(QStringLiteral("Permission denied to access photos"), NoticeKind::failure);
        co_return;
    }
    // No path and no refusal means nothing was chosen; the earlier selection then stays without a
    // notice.
    if (path) acceptFile(*path);
}

// Each check returns before name_ and bytes_ are set, so a refused file leaves the earlier
// selection in place.
void PictureUploadState::acceptFile(const QString& path) {
    QString name = path;
    // Cuts at both kinds of separator, since either may appear in a path. For "C:\pics\me.png" the
    // first cut finds no slash, so -1 + 1 = 0 keeps the whole text, and the second leaves
    // "me.png".
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    name = name.mid(name.lastIndexOf(QLatin1Char('\\')) + 1);
    if (!allowedExtension(extensionOf(name))) {
        notify(QStringLiteral("Invalid %1 format. Allowed: JPG, PNG, WEBP").arg(spec_.noun), NoticeKind::warning);
        return;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        notify(QStringLiteral("Unable to pick %1. Please try again.").arg(spec_.noun), NoticeKind::failure);
        return;
    }
    // Never more than one byte past the limit is read: that is enough to refuse.
    const QByteArray bytes = file.read(kMaxBytes + 1);
    if (bytes.isEmpty()) {
        notify(QStringLiteral("Selected file is empty"), NoticeKind::warning);
        return;
    }
    if (bytes.size() > kMaxBytes) {
        // The size shown is asked of the file, because bytes stops one byte past the limit and
        // would understate it.
        notify(QStringLiteral("%1 is too large (%2). Max allowed: 2 MB").arg(cap(), formatBytes(file.size())),
               NoticeKind::warning);
        return;
    }
    // The extension says nothing about the content, so the bytes must also decode as an image. The
    // preview later decodes the same bytes.
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) {
        notify(QStringLiteral("Unable to pick %1. Please try again.").arg(spec_.noun), NoticeKind::failure);
        return;
    }
    // One short side is enough to refuse the picture, however long the other one is.
    if (image.width() < kMinSide || image.height() < kMinSide) {
        // Each arg() fills the lowest marker left, in all its places, so the single kMinSide at
        // the end fills both %4.
        notify(QStringLiteral("%1 is too small (%2×%3). Use at least %4×%4")
                   .arg(cap())
                   .arg(image.width())
                   .arg(image.height())
                   .arg(kMinSide),
               NoticeKind::warning);
        return;
    }
    // Name and bytes are set together, since upload() takes the extension from one and the content
    // from the other.
    name_ = name;
    bytes_ = bytes;
    emit changed();
}

void PictureUploadState::remove() {
    // While an upload runs the selection must stay, as it is cleared or kept depending on how the
    // upload ends.
    if (uploading_) return;
    name_.clear();
    bytes_.reset();
    emit changed();
}

// fields and stem are taken by value, so they outlive the click that started the coroutine.
QCoro::Task<> PictureUploadState::upload(FormFields fields, QString stem) {
    if (uploading_) co_return;
    if (!picked()) {
        notify(QStringLiteral("Please pick a %1 first").arg(spec_.noun), NoticeKind::warning);
        co_return;
    }
    // Extension and size are tested again right before sending, so the limits hold here without
    // relying on how the selection was made.
    const QString ext = extensionOf(name_);
    if (!allowedExtension(ext)) {
        notify(QStringLiteral("Invalid %1 format").arg(spec_.noun), NoticeKind::warning);
        co_return;
    }
    if (bytes_->size() > kMaxBytes) {
        notify(QStringLiteral("%1 exceeds 2 MB limit").arg(cap()), NoticeKind::warning);
        co_return;
    }
    QPointer<PictureUploadState> self(this);
    uploading_ = true;
    emit changed();
    QList<UploadFile> files;
    // The picked file's own name is not sent, just its extension in lower case: stem "17" with
    // "me.PNG" goes out as "17.png".
    files.append(UploadFile{spec_.fileField, stem + ext, *bytes_});
    // No read shows a picture. An upload whose answer is lost holds this picture
    // slot until the server can no longer finish it: a newer picture waits for
    // that, so the older one never lands over it.
    FormFields keyed = fields;
    // keyed goes into the key and is not sent; the request uses fields as they came.
    keyed.append({QStringLiteral("file"), files.first().fileName});
    // The hash stands for the picture's content, so pressing again with the same picture gives the
    // same key, while another picture under the same file name gives a different one.
    keyed.append({QStringLiteral("bytes"), QString::fromLatin1(
                                               QCryptographicHash::hash(*bytes_, QCryptographicHash::Sha256).toHex())});
    // The values alone, in their order, name the picture slot together with the endpoint's path.
    // Reordering the fields would therefore name a different target.
    QStringList ids;
    for (const auto& [name, value] : fields) ids << value;
    const QPointer<QObject> owner(this);
    const WriteCheck::Post post = [this](const Notice& n) { notify(n.message, n.kind); };
    WriteGate::Write write;
    write.target = WriteGate::targetOf(spec_.endpoint.path, ids);
    write.description = spec_.noun == QLatin1String("logo") ? QStringLiteral("the shop logo") : QStringLiteral("the new %1").arg(spec_.noun);
    write.key = WriteGate::keyOf(keyed);
    // The gate gets the same limit as the request below, so the two must be changed together.
    write.limit = gUploadLimit;
    write.unseen = true;
    // The endpoint is captured by copy, so the test does not depend on this object still existing.
    write.accepted = [endpoint = spec_.endpoint](const ApiResult& r) {
        return classifySettingsAnswer(r).succeeded(endpoint);
    };
    // Copies again, with no use of this: sending the picture does not need the screen to stay
    // open.
    write.send = [path = spec_.endpoint.path, fields, files] {
        return ApiClient::instance().postMultipart(path, fields, files, gUploadLimit, ApiClient::kDefaultMaxAnswer,
                                                   LimitCovers::UntilHeaders);
    };
    const WriteGate::Outcome sent = co_await WriteGate::send(owner, post, write);
    // A closed screen shows nothing, not even a failure.
    if (!self) co_return;
    if (sent.found) {
        // Lost (the notice says so; sending it again only replaces it), or the
        // same picture taken on an earlier press meanwhile.
        uploading_ = false;
        if (*sent.found == WriteFound::Saved) {
            name_.clear();
            bytes_.reset();
            notify(QStringLiteral("%1 uploaded successfully!").arg(cap()), NoticeKind::success);
        }
        emit changed();
        co_return;
    }
    const ApiResult& r = sent.result;
    // Cleared before the notices and signals below, so whoever reacts to them sees the upload as
    // ended.
    uploading_ = false;
    const SettingsAnswer a = classifySettingsAnswer(r);
    if (a.failed()) {
        // Timeouts and lost connections are handed to the owner, which can treat them like those
        // of its own requests; other failures get a notice here.
        if (r.failure == ApiFailure::Timeout || r.failure == ApiFailure::Network)
            emit requestFailed(r);
        else
            notify(QStringLiteral("Upload failed. Please try again."), NoticeKind::failure);
    } else if (!a.isJson) {
        // The status code is not consulted: the body decides.
        notify(QStringLiteral("Upload failed. Please try again."), NoticeKind::failure);
    } else {
        // Emitted for a refusal as well as for a success, because either one shows that the server
        // was reached.
        emit answered();
        if (a.succeeded(spec_.endpoint)) {
            const QString url = jsonAsTextIfAny(a.object->value(spec_.answerKey)).value_or(QString());
            // The time mark makes the address new even if the server keeps the same one for the
            // replaced picture; otherwise showPreview() would take it as already shown.
            address_ = url + QStringLiteral("?t=") + QString::number(QDateTime::currentMSecsSinceEpoch());
            // Dropping the selection makes the preview change from the local bytes to address_,
            // which is why the address is set first.
            name_.clear();
            bytes_.reset();
            notify(QStringLiteral("%1 uploaded successfully!").arg(cap()), NoticeKind::success);
            startDetached(Sounds::play(kSound));
        } else {
            // After a refusal the selection is kept, so the user can press Upload again without
            // picking anew.
            notify(SafeNet::sanitizeServerMessage(a.message().value_or(QString())), NoticeKind::failure);
        }
    }
    // One changed() serves the branches above, after their values are set, and makes the block
    // redraw.
    emit changed();
}

// ---- the block ---------------------------------------------------------------------

PictureUploadBlock::PictureUploadBlock(PictureUploadSpec spec, FormFields fields, QString stem, QWidget* parent)
    : QFrame(parent), fields_(std::move(fields)), stem_(std::move(stem)) {
    state_ = new PictureUploadState(std::move(spec), this);
    // Read back from the state, because the spec parameter has been moved from by now.
    const PictureUploadSpec& s = state_->spec();
    setObjectName(QStringLiteral("PictureUploadBlock"));
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    const QString cap = s.noun.left(1).toUpper() + s.noun.mid(1);
    col->addWidget(sectionTitle(s.noun == QLatin1String("logo") ? QStringLiteral("Shop Logo") : QStringLiteral("User Photo"),
                                QStringLiteral("🖼"), this));
    auto* row = new QHBoxLayout;
    auto* previewBox = new QWidget(this);
    // The box is 104 + 8 = 112 wide, and the preview starts at 4, which leaves a margin of 4 on
    // each side.
    previewBox->setFixedSize(kPreviewSide + 8, kPreviewSide + 8);
    preview_ = new QLabel(previewBox);
    preview_->setObjectName(QStringLiteral("PicturePreview"));
    preview_->setGeometry(4, 4, kPreviewSide, kPreviewSide);
    preview_->setAlignment(Qt::AlignCenter);
    // The picture takes no click: the camera badge on its corner does.
    preview_->setAttribute(Qt::WA_TransparentForMouseEvents);
    camera_ = new QToolButton(previewBox);
    camera_->setObjectName(QStringLiteral("CameraButton"));
    camera_->setText(QStringLiteral("📷"));
    // The badge starts at 104 - 24 = 80 and ends at 80 + 28 = 108, flush with the preview's right
    // and lower edges at 4 + 104 = 108.
    camera_->setGeometry(kPreviewSide - 24, kPreviewSide - 24, 28, 28);
    row->addWidget(previewBox);
    auto* right = new QVBoxLayout;
    name_ = new QLabel(this);
    name_->setObjectName(QStringLiteral("NameLine"));
    // The name is typed by the user, so it is shown as plain text; otherwise a label could take
    // markup in it as formatting. The same goes for the file name below.
    name_->setTextFormat(Qt::PlainText);
    selection_ = new QLabel(this);
    selection_->setObjectName(QStringLiteral("SelectionLine"));
    selection_->setTextFormat(Qt::PlainText);
    selection_->setWordWrap(true);
    right->addWidget(name_);
    right->addWidget(selection_);
    auto* buttons = new QHBoxLayout;
    pick_ = new QPushButton(QStringLiteral("🖼  Pick ") + cap, this);
    pick_->setObjectName(QStringLiteral("PickButton"));
    upload_ = new QPushButton(this);
    upload_->setObjectName(QStringLiteral("UploadButton"));
    remove_ = new QPushButton(QStringLiteral("🗑  Remove"), this);
    remove_->setObjectName(QStringLiteral("RemoveButton"));
    buttons->addWidget(pick_);
    buttons->addWidget(upload_);
    buttons->addWidget(remove_);
    buttons->addStretch();
    right->addLayout(buttons);
    progress_ = new QProgressBar(this);
    progress_->setObjectName(QStringLiteral("UploadProgress"));
    // An equal minimum and maximum of 0 makes Qt show a moving busy bar, as no progress figure is
    // passed on here.
    progress_->setRange(0, 0);
    progress_->setMaximumHeight(4);
    progress_->setTextVisible(false);
    right->addWidget(progress_);
    row->addLayout(right, 1);
    col->addLayout(row);
    col->addWidget(tipsBox(s.tips, this, cap + QStringLiteral(" tips:")));

    connect(pick_, &QPushButton::clicked, this, [this] { startDetached(state_->pick()); });
    // Follows the Pick button's state, so both ways to pick obey the same rule.
    connect(camera_, &QToolButton::clicked, this, [this] {
        if (pick_->isEnabled()) startDetached(state_->pick());
    });
    // The ids and the stem were fixed when the block was made; each press sends copies of them.
    connect(upload_, &QPushButton::clicked, this, [this] { startDetached(state_->upload(fields_, stem_)); });
    connect(remove_, &QPushButton::clicked, this, [this] { state_->remove(); });
    connect(state_, &PictureUploadState::noticeWanted, this,
            [this](const Notice& n) { showCustomSnackBar(this, n.message, n.kind); });
    connect(state_, &PictureUploadState::changed, this, &PictureUploadBlock::refresh);
    refresh();
}

// The name line follows the field while the user types, before anything is saved.
void PictureUploadBlock::followName(QLineEdit* field) {
    nameField_ = field;
    connect(field, &QLineEdit::textChanged, this, &PictureUploadBlock::refresh);
    refresh();
}

// Governs picking and uploading; a picture already selected can still be removed.
void PictureUploadBlock::setAllowed(bool allowed) {
    allowed_ = allowed;
    refresh();
}

// Sets the whole view from the state, so it can be called at any time once the constructor has
// made the widgets. It also runs for each letter typed in the followed name field.
void PictureUploadBlock::refresh() {
    const bool up = state_->uploading();
    const QString typed = nameField_ ? nameField_->text().trimmed() : QString();
    name_->setText(typed.isEmpty() ? state_->spec().blankName : typed);
    selection_->setText(state_->selectionLine());
    pick_->setEnabled(allowed_ && !up);
    camera_->setEnabled(allowed_ && !up);
    upload_->setText(up ? QStringLiteral("Uploading...") : QStringLiteral("☁  Upload"));
    BusyAction::show(upload_, up, allowed_ && state_->picked(), QString());  // its label says it
    remove_->setVisible(state_->pickedBytes().has_value());
    remove_->setEnabled(!up);
    progress_->setVisible(up);
    showPreview();
}

// A selected picture wins over the stored address, and without either the placeholder symbol is
// shown.
void PictureUploadBlock::showPreview() {
    if (state_->picked()) {
        // Makes a download that is still running stale, so its late result does not cover the
        // selected picture.
        ++generation_;
        // Forgetting the address lets it load again after remove(); otherwise it would count as
        // still shown and the removed picture would stay.
        shownAddress_.clear();
        const QImage image = QImage::fromData(*state_->pickedBytes());
        preview_->setPixmap(roundPicture(image));
        showsImage_ = true;
        return;
    }
    const QString address = state_->address();
    if (address.trimmed().isEmpty()) {
        ++generation_;
        shownAddress_.clear();
        preview_->setPixmap(QPixmap());
        preview_->setText(state_->spec().placeholderSymbol);
        showsImage_ = false;
        return;
    }
    if (address == shownAddress_) return;  // loaded or loading
    // Noted before the download starts, so refreshes during the wait return above instead of
    // starting it again.
    shownAddress_ = address;
    preview_->setPixmap(QPixmap());
    preview_->setText(state_->spec().placeholderSymbol);
    showsImage_ = false;
    startDetached(loadAddress(address));
}

QCoro::Task<> PictureUploadBlock::loadAddress(QString address) {
    QPointer<PictureUploadBlock> self(this);
    // Numbers this request. If A starts as 1 and B as 2, A finds 1 against 2 when it returns and
    // is dropped, whichever of them finishes first.
    const int generation = ++generation_;
    const auto image = co_await RemoteImage::fetch(address, RemoteImage::kPictureMaxBytes, RemoteImage::Keep::Fresh);
    if (!self || generation != generation_) co_return;  // closed, or another picture asked for since
    // shownAddress_ stays set after a failed download, so the same address is not tried at each
    // refresh; a new time mark on it starts a new try.
    if (!image) co_return;                               // the placeholder stays
    preview_->setPixmap(roundPicture(*image));
    showsImage_ = true;
}

}  // namespace app
