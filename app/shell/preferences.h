#pragma once
#include <QString>
#include <QStringList>
#include <memory>
#include <optional>

class QSettings;

namespace app {

// The small key-value store the program keeps on this machine (session,
// access cache, printer settings, rating counters). Values are text.
class Preferences {
public:
    static Preferences& instance();

    std::optional<QString> getString(const QString& key) const;
    // The value, or the empty text when absent.
    QString value(const QString& key) const { return getString(key).value_or(QString()); }
    bool contains(const QString& key) const;
    void setString(const QString& key, const QString& value);
    // Writes several keys together, in the given order, and syncs once.
    void setStrings(const QList<QPair<QString, QString>>& values);
    void remove(const QString& key);
    std::optional<int> getInt(const QString& key) const;
    void setInt(const QString& key, int value);
    std::optional<bool> getBool(const QString& key) const;
    void setBool(const QString& key, bool value);
    QStringList keys() const;
    void clear();

    // Where the store lives (for tests and diagnostics).
    QString fileName() const;
    // Reopens the store from disk (tests use it to simulate a restart).
    void reload();

private:
    Preferences();
    ~Preferences();
    std::unique_ptr<QSettings> settings_;
};

}  // namespace app
