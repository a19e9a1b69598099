#include "desk/main/settings_store.h"

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace hvx::desk {

std::string MemorySettingsStore::GetSetting(const std::string& section, const std::string& key,
                                            const std::string& fallback) {
  auto it = values_.find({section, key});
  return it == values_.end() ? fallback : it->second;
}

void MemorySettingsStore::SaveSetting(const std::string& section, const std::string& key, const std::string& text) {
  values_[{section, key}] = text;
}

bool MemorySettingsStore::contains(const std::string& section, const std::string& key) const {
  return values_.count({section, key}) != 0;
}

struct IniSettingsStore::Impl {
  explicit Impl(QSettings* s) : settings(s) {}
  std::unique_ptr<QSettings> settings;
};

IniSettingsStore::IniSettingsStore()
    : impl_(std::make_unique<Impl>(new QSettings(QSettings::IniFormat, QSettings::UserScope,
                                                 QString::fromUtf8(kSettingsOrganisation),
                                                 QString::fromUtf8(kApplicationTitle)))) {}

IniSettingsStore::IniSettingsStore(const std::string& iniPath)
    : impl_(std::make_unique<Impl>(new QSettings(QString::fromStdString(iniPath), QSettings::IniFormat))) {}

IniSettingsStore::~IniSettingsStore() = default;

namespace {
QString entryName(const std::string& section, const std::string& key) {
  return QString::fromUtf8(section) + QLatin1Char('/') + QString::fromUtf8(key);
}
}  // namespace

std::string IniSettingsStore::GetSetting(const std::string& section, const std::string& key,
                                         const std::string& fallback) {
  const QString name = entryName(section, key);
  if (!impl_->settings->contains(name)) return fallback;
  const QVariant value = impl_->settings->value(name);
  // A hand-edited value with commas comes back as a list; the store only knows text.
  if (value.metaType().id() == QMetaType::QStringList) return value.toStringList().join(QStringLiteral(", ")).toStdString();
  return value.toString().toStdString();
}

void IniSettingsStore::SaveSetting(const std::string& section, const std::string& key, const std::string& text) {
  impl_->settings->setValue(entryName(section, key), QString::fromStdString(text));
}

void IniSettingsStore::sync() { impl_->settings->sync(); }

std::string IniSettingsStore::fileName() const { return impl_->settings->fileName().toStdString(); }

}  // namespace hvx::desk
