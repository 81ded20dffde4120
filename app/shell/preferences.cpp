/*
 * Keeps text settings in one INI file behind a single shared object. Reads go to the open
 * QSettings in memory, while writes end with a sync so that the file is up to date when the call
 * returns. Numbers and truth values pass through setString as text, and their getters parse that
 * text back.
 */
#include "shell/preferences.h"

#include <QDir>
#include <QSettings>
#include <QStandardPaths>

namespace app {

namespace {
QString storePath() {
    QString dir = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    // Without a platform config location the store falls back to a folder under the home
    // directory.
    if (dir.isEmpty()) dir = QDir::homePath() + QStringLiteral("/.config/pellomar");
    QDir().mkpath(dir);
    return QDir(dir).filePath(QStringLiteral("preferences.ini"));
}
}  // namespace

Preferences& Preferences::instance() {
    static Preferences prefs;
    return prefs;
}

Preferences::Preferences() { reload(); }
Preferences::~Preferences() = default;

void Preferences::reload() {
    // On the first call, from the constructor, no store is open yet. Later calls flush pending
    // changes before the file is opened again.
    if (settings_) settings_->sync();
    settings_ = std::make_unique<QSettings>(storePath(), QSettings::IniFormat);
}

QString Preferences::fileName() const { return settings_->fileName(); }

std::optional<QString> Preferences::getString(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    return v.toString();
}

bool Preferences::contains(const QString& key) const { return settings_->contains(key); }

void Preferences::setString(const QString& key, const QString& value) {
    settings_->setValue(key, value);
    settings_->sync();
}

void Preferences::setStrings(const QList<QPair<QString, QString>>& values) {
    // With a repeated key the last pair wins.
    for (const auto& [k, v] : values) settings_->setValue(k, v);
    settings_->sync();
}

void Preferences::remove(const QString& key) {
    settings_->remove(key);
    settings_->sync();
}

std::optional<int> Preferences::getInt(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    bool ok = false;
    const int i = v.toInt(&ok);
    // Text that is no int reads as absent: "12" gives 12, "abc" gives nothing.
    return ok ? std::optional<int>(i) : std::nullopt;
}

void Preferences::setInt(const QString& key, int value) { setString(key, QString::number(value)); }

std::optional<bool> Preferences::getBool(const QString& key) const {
    const QVariant v = settings_->value(key);
    if (!v.isValid()) return std::nullopt;
    const QString s = v.toString().toLower();
    // Any other stored text, "yes" included, is false rather than absent.
    return s == QLatin1String("true") || s == QLatin1String("1");
}

void Preferences::setBool(const QString& key, bool value) {
    setString(key, value ? QStringLiteral("true") : QStringLiteral("false"));
}

QStringList Preferences::keys() const { return settings_->allKeys(); }

void Preferences::clear() {
    settings_->clear();
    settings_->sync();
}

}  // namespace app
