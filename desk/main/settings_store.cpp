#include "desk/main/settings_store.h"

#include <sys/stat.h>

#include <QDir>
#include <QFileInfo>
#include <QObject>
#include <QSettings>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <vector>

#include "desk/main/user_file.h"
#include "platform/regular_file.h"
#include "platform/ui.h"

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
  bool inMemory = false;   // nothing is written to a file
};

namespace {

// Hand-edited settings are small; anything larger is not ours.
constexpr off_t kSettingsLimit = 1 << 20;

// Why the file cannot serve as settings; nullopt when it can (or is not there yet). Looked at
// without waiting: a FIFO or device is never read.
std::optional<std::string> unusableSettingsReason(const std::string& path) {
  if (auto reason = notRegularFileReason(path)) return reason;
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;   // not there (yet)
  if (info.st_size > kSettingsLimit) return "it is larger than " + std::to_string(kSettingsLimit) + " bytes";
  platform::RegularFileFailure failure;
  const auto read = platform::readRegularFile(path, static_cast<size_t>(kSettingsLimit), &failure);
  if (!read) return platform::regularFileProblem("it", failure);
  const std::string& content = *read;
  // INI text: UTF-8 lines, each blank, a comment, a [section] or a key=value.
  const QByteArray bytes(content.data(), static_cast<qsizetype>(content.size()));
  if (content.find('\0') != std::string::npos || QString::fromUtf8(bytes).toUtf8() != bytes) {
    return std::string("it is not text");
  }
  size_t start = 0;
  int lineNumber = 0;
  while (start < content.size()) {
    size_t end = content.find('\n', start);
    if (end == std::string::npos) end = content.size();
    ++lineNumber;
    std::string line = content.substr(start, end - start);
    start = end + 1;
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ' || line.back() == '\t')) line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos) continue;
    const char lead = line[first];
    if (lead == ';' || lead == '#') continue;
    if (lead == '[' && line.back() == ']') continue;
    if (lead != '=' && line.find('=') != std::string::npos) continue;
    return "line " + std::to_string(lineNumber) + " is no setting";
  }
  return std::nullopt;
}

// A file store that could not write its changes without waiting on its lock: destroyed, it
// would write them and wait for ever. It is kept, unused, until the process ends.
void keepUndestroyed(std::unique_ptr<QSettings> settings) {
  static auto* kept = new std::vector<QSettings*>();
  kept->push_back(settings.release());
}

void tell(const std::string& text) {
  platform::ui().messageBox(kApplicationTitle, text, platform::MessageIcon::kExclamation, platform::MessageButtons::kOk);
}

std::string defaultIniPath() {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
  return QDir(folder).filePath(QString::fromUtf8(kSettingsOrganisation) + QLatin1Char('/') +
                               QString::fromUtf8(kApplicationTitle) + QStringLiteral(".ini"))
      .toStdString();
}

}  // namespace

IniSettingsStore::IniSettingsStore() : saving_(std::make_unique<QObject>()) { open(defaultIniPath()); }

IniSettingsStore::IniSettingsStore(const std::string& iniPath) : saving_(std::make_unique<QObject>()) { open(iniPath); }

IniSettingsStore::~IniSettingsStore() {
  // The store writes its pending changes as it goes; the last of them are written here, and a
  // failure to write them is said.
  if (!impl_) return;
  setOddLockAside();
  impl_->settings->sync();
  tellFailedSave();
}

// QSettings keeps the first error it met; a save that could not be written (a read-only or
// immutable file or folder, a full disk) is told once, however often it is tried again.
void IniSettingsStore::tellFailedSave() {
  if (impl_->inMemory || saveFailureTold_ || impl_->settings->status() != QSettings::AccessError) return;
  saveFailureTold_ = true;
  tell("The settings could not be saved to " + impl_->settings->fileName().toStdString() +
       ": the file or its folder cannot be written.\n\nChanges made to the settings in this session are not "
       "kept.");
}

void IniSettingsStore::open(const std::string& iniPath) {
  const auto openSettings = [&] {
    impl_ = std::make_unique<Impl>(new QSettings(QString::fromStdString(iniPath), QSettings::IniFormat));
  };
  std::optional<std::string> reason = unusableSettingsReason(iniPath);
  if (!reason) {
    openSettings();
    if (impl_->settings->status() != QSettings::NoError) {
      reason = "it cannot be read as settings";
      impl_.reset();
    }
  }
  if (!reason) {
    setOddLockAside();
    return;
  }
  // Moved, not deleted: the user may want what was in it.
  const MovedAside aside = moveAside(iniPath);
  std::string text;
  if (aside) {
    setAside_ = aside.to;
    text = "The settings file " + iniPath + " could not be used: " + *reason + ".\n\nIt was moved to " + aside.to +
           " and the program starts with its default settings.";
  } else {
    text = "The settings file " + iniPath + " could not be used: " + *reason + ", and it could not be moved aside (" +
           aside.whyNot + ").\n\nThe program starts with its default settings and does not save them.";
  }
  tell(text);
  if (setAside_.empty()) {
    // The file is still there: settings are kept in memory only rather than written over it.
    impl_ = std::make_unique<Impl>(new QSettings(QString(), QSettings::IniFormat));
    impl_->inMemory = true;
    return;
  }
  openSettings();
  setOddLockAside();
}

// QSettings writes its changes under the lock file "<settings file>.lock" (QLockFile) and waits
// as long as that stands: a FIFO there holds it on the first read, a folder in endless
// retries. Looked at without waiting before every change and write, such a lock file is moved
// aside; when it cannot be, the settings stay in memory from then on.
void IniSettingsStore::setOddLockAside() {
  if (impl_->inMemory) return;
  const std::string lock = QFileInfo(impl_->settings->fileName()).absoluteFilePath().toStdString() + ".lock";
  const std::optional<std::string> reason = notRegularFileReason(lock);
  if (!reason) return;
  const MovedAside aside = moveAside(lock);
  if (aside) {
    tell("The settings lock file " + lock + " could not be used: " + *reason + ".\n\nIt was moved to " + aside.to +
         " and the settings are saved.");
    return;
  }
  tell("The settings lock file " + lock + " could not be used: " + *reason + ", and it could not be moved aside (" +
       aside.whyNot + ").\n\nThe settings are kept until the program ends, but not saved.");
  auto memory = std::make_unique<Impl>(new QSettings(QString(), QSettings::IniFormat));
  memory->inMemory = true;
  for (const QString& key : impl_->settings->allKeys()) memory->settings->setValue(key, impl_->settings->value(key));
  keepUndestroyed(std::move(impl_->settings));
  impl_ = std::move(memory);
}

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
  setOddLockAside();
  impl_->settings->setValue(entryName(section, key), QString::fromStdString(text));
  tellFailedSave();   // a save the event loop tried meanwhile
  saveSoon();
}

// The change is written as soon as the event loop runs again, together with every change made
// until then (Tools > Options saves a score of settings at once), so a save that fails is told
// right after the change that could not be kept, not only when the program ends.
void IniSettingsStore::saveSoon() {
  if (impl_->inMemory || saveDue_) return;
  saveDue_ = true;
  QMetaObject::invokeMethod(
      saving_.get(),
      [this] {
        saveDue_ = false;
        sync();
      },
      Qt::QueuedConnection);
}

void IniSettingsStore::sync() {
  setOddLockAside();
  impl_->settings->sync();
  tellFailedSave();
}

std::string IniSettingsStore::fileName() const { return impl_->settings->fileName().toStdString(); }

}  // namespace hvx::desk
