#include "platform/qt/qt_media_player.h"

#include <QApplication>
#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioOutput>
#include <QAudioSink>
#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>
#include <thread>

#include "platform/message_pump.h"
#include "platform/qt/on_top_window.h"
#include "platform/screen.h"

namespace hvx::platform::qt {

struct QtMediaPlayer::Medium {
  // A MIDI file plays as a wave rendered into this private folder; declared first, so the
  // folder and its file go only after the player has let go of them.
  std::unique_ptr<QTemporaryDir> rendered;
  std::unique_ptr<QMediaPlayer> player;
  std::unique_ptr<QAudioOutput> audio;
  QPointer<QVideoWidget> video;
  bool ended = false;
  // A frame reached the video window while it was mapped, exposed and not covered.
  bool shown = false;

  ~Medium() {
    // The window outlives this medium until the event loop deletes it: no frame of it may
    // reach the medium any more.
    if (!video.isNull()) QObject::disconnect(video->videoSink(), nullptr, video.data(), nullptr);
    if (player) player->stop();
    if (!video.isNull()) {
      video->hide();
      video->deleteLater();
    }
  }
};

namespace {

// Aliases are names, not case-sensitive ("WAV" and "wav" are one medium).
std::string key(const std::string& alias) {
  std::string lower = alias;
  std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
  return lower;
}

bool settled(QMediaPlayer::MediaStatus status) {
  return status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::InvalidMedia ||
         status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia;
}

// Runs the event loop until `done` holds or the time is up.
template <typename Done>
void waitUntil(Done done, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!done() && std::chrono::steady_clock::now() < deadline) {
    QEventLoop loop;
    QTimer::singleShot(10, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::AllEvents);
  }
}

// Qt Multimedia has no synthesizer: MIDI files are rendered to a wave file first.
constexpr int kMidiRenderTimeoutMs = 30000;
const QString kRenderedWave = QStringLiteral("rendered.wav");

bool isMidi(const QFileInfo& file) {
  const QString suffix = file.suffix().toLower();
  return suffix == QLatin1String("mid") || suffix == QLatin1String("midi");
}

// Runs the synthesizer (no shell; the file names are plain arguments) while the event loop
// goes on, and gives it at most `timeoutMs`.
bool runSynthesizer(const QString& program, const QStringList& arguments, int timeoutMs) {
  QProcess process;
  process.setProgram(program);
  process.setArguments(arguments);
  process.setStandardInputFile(QProcess::nullDevice());
  process.setStandardOutputFile(QProcess::nullDevice());
  process.setStandardErrorFile(QProcess::nullDevice());
  bool over = false;
  QObject::connect(&process, &QProcess::finished, [&over] { over = true; });
  QObject::connect(&process, &QProcess::errorOccurred, [&over](QProcess::ProcessError) { over = true; });
  process.start();
  waitUntil([&] { return over; }, timeoutMs);
  if (process.state() != QProcess::NotRunning) {
    process.kill();
    process.waitForFinished(2000);
    return false;
  }
  return process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
}

// Renders `midi` with timidity into a new private temporary folder. Null when there is no
// timidity on PATH or it made no sound; the folder is then already gone. Debian's stock
// configuration names a sound font packaged apart from timidity, so where that one fails the
// freely licensed patch set's configuration is tried too.
std::unique_ptr<QTemporaryDir> renderMidi(const QString& midi) {
  const QString program = QStandardPaths::findExecutable(QStringLiteral("timidity"));
  if (program.isEmpty()) return nullptr;
  auto folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/hvx-midi-XXXXXX"));
  if (!folder->isValid()) return nullptr;
  const QString wave = folder->filePath(kRenderedWave);
  const QStringList configurations[] = {{}, {QStringLiteral("-c"), QStringLiteral("freepats.cfg")}};
  for (const QStringList& configuration : configurations) {
    QFile::remove(wave);
    const QStringList arguments = configuration + QStringList{QStringLiteral("-Ow"), QStringLiteral("-o"), wave, midi};
    // More than a bare wave header: the synthesizer made some sound.
    if (runSynthesizer(program, arguments, kMidiRenderTimeoutMs) && QFileInfo(wave).size() > 44) return folder;
  }
  return nullptr;
}

// The video window is on the screen: mapped, exposed, and not known to be under another
// window (a display that cannot tell counts as not covered).
bool onScreen(QWidget& window) {
  if (!window.isVisible()) return false;
  const QWindow* handle = window.windowHandle();
  if (handle == nullptr || !handle->isExposed()) return false;
  return screen().windowOnTop(static_cast<uint64_t>(window.winId())) != false;
}

}  // namespace

QtMediaPlayer::QtMediaPlayer(int loadTimeoutMs) : loadTimeoutMs_(loadTimeoutMs) {
  // The FFmpeg back end needs nothing beyond Qt's own packages, where the GStreamer one fails
  // hard when one of its plug-ins is missing. QT_MEDIA_BACKEND set by the user still decides.
  if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
}

QtMediaPlayer::~QtMediaPlayer() { closeAll(); }

QtMediaPlayer::Medium* QtMediaPlayer::find(const std::string& alias) const {
  auto it = media_.find(key(alias));
  return it == media_.end() ? nullptr : it->second.get();
}

bool QtMediaPlayer::isOpen(const std::string& alias) const { return find(alias) != nullptr; }

std::string QtMediaPlayer::renderedFile(const std::string& alias) const {
  const Medium* medium = find(alias);
  if (medium == nullptr || !medium->rendered) return {};
  return medium->rendered->filePath(kRenderedWave).toStdString();
}

int32_t QtMediaPlayer::open(const std::string& file, const std::string& alias) {
  if (file.empty() || alias.empty()) return kMediaBadArgument;
  close(alias);
  const QFileInfo info(QString::fromStdString(file));
  if (!info.isFile() || !info.isReadable()) return kMediaFileNotFound;
  if (QCoreApplication::instance() == nullptr) return kMediaCannotPlay;

  auto medium = std::make_unique<Medium>();
  QString source = info.absoluteFilePath();
  if (isMidi(info)) {
    medium->rendered = renderMidi(source);
    if (!medium->rendered) return kMediaCannotPlay;
    source = medium->rendered->filePath(kRenderedWave);
  }
  medium->player = std::make_unique<QMediaPlayer>();
  // Without a sound device there is nothing to play sound through (and the player must not
  // be handed an output that has no device).
  if (!QMediaDevices::audioOutputs().isEmpty()) {
    medium->audio = std::make_unique<QAudioOutput>();
    medium->player->setAudioOutput(medium->audio.get());
  }
  Medium* raw = medium.get();
  QObject::connect(medium->player.get(), &QMediaPlayer::mediaStatusChanged, medium->player.get(),
                   [raw](QMediaPlayer::MediaStatus status) {
                     if (status == QMediaPlayer::EndOfMedia) raw->ended = true;
                   });
  bool failed = false;
  QObject::connect(medium->player.get(), &QMediaPlayer::errorOccurred, medium->player.get(),
                   [&failed](QMediaPlayer::Error error, const QString&) {
                     if (error != QMediaPlayer::NoError) failed = true;
                   });
  medium->player->setSource(QUrl::fromLocalFile(source));
  // The length is only known once the medium has loaded.
  QMediaPlayer* player = medium->player.get();
  waitUntil([&] { return failed || settled(player->mediaStatus()); }, loadTimeoutMs_);
  QObject::disconnect(player, &QMediaPlayer::errorOccurred, nullptr, nullptr);
  if (failed || player->mediaStatus() == QMediaPlayer::InvalidMedia || !settled(player->mediaStatus())) {
    return kMediaCannotPlay;
  }
  media_[key(alias)] = std::move(medium);
  return kMediaOk;
}

int32_t QtMediaPlayer::placeWindow(const std::string& alias, int32_t x, int32_t y, int32_t width, int32_t height) {
  Medium* medium = find(alias);
  if (medium == nullptr) return kMediaNotOpen;
  if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) return kMediaCannotPlay;
  if (medium->video.isNull()) {
    medium->video = new QVideoWidget(onTopOwner());
    medium->video->setWindowFlags(onTopFlags());
    medium->video->setWindowTitle(QStringLiteral("Halvex"));
    medium->player->setVideoOutput(medium->video.data());
    QVideoWidget* video = medium->video.data();
    QObject::connect(video->videoSink(), &QVideoSink::videoFrameChanged, video,
                     [medium, video](const QVideoFrame& frame) {
                       if (!medium->shown && frame.isValid()) medium->shown = onScreen(*video);
                     });
  }
  medium->video->setGeometry(x, y, std::max(width, 1), std::max(height, 1));
  return kMediaOk;
}

int32_t QtMediaPlayer::play(const std::string& alias) {
  Medium* medium = find(alias);
  if (medium == nullptr) return kMediaNotOpen;
  // A sound with no device to play it would never advance.
  if (!medium->audio && !medium->player->hasVideo()) return kMediaCannotPlay;
  if (medium->player->hasVideo() && medium->video.isNull()) {
    // No placement asked for: a 320 x 240 window in the middle of the screen.
    QScreen* screen = QGuiApplication::instance() != nullptr ? QGuiApplication::primaryScreen() : nullptr;
    const QRect area = screen != nullptr ? screen->geometry() : QRect(0, 0, 640, 480);
    placeWindow(alias, area.x() + (area.width() - 320) / 2, area.y() + (area.height() - 240) / 2, 320, 240);
  }
  if (!medium->video.isNull()) showOnTop(*medium->video, /*fullScreen=*/false);
  medium->ended = false;
  medium->player->play();
  if (medium->player->error() != QMediaPlayer::NoError) return kMediaCannotPlay;
  return kMediaOk;
}

int32_t QtMediaPlayer::stop(const std::string& alias) {
  Medium* medium = find(alias);
  if (medium == nullptr) return kMediaNotOpen;
  medium->player->stop();
  return kMediaOk;
}

int32_t QtMediaPlayer::close(const std::string& alias) {
  auto it = media_.find(key(alias));
  if (it == media_.end()) return kMediaNotOpen;
  media_.erase(it);
  return kMediaOk;
}

int32_t QtMediaPlayer::stopAll() {
  for (auto& [alias, medium] : media_) medium->player->stop();
  return kMediaOk;
}

int32_t QtMediaPlayer::closeAll() {
  media_.clear();
  return kMediaOk;
}

double QtMediaPlayer::lengthMs(const std::string& alias) {
  Medium* medium = find(alias);
  if (medium == nullptr) return 0;
  return static_cast<double>(std::max<qint64>(medium->player->duration(), 0));
}

double QtMediaPlayer::positionMs(const std::string& alias) {
  Medium* medium = find(alias);
  if (medium == nullptr) return 0;
  // At the end of the medium the player may rewind its position; the end is the length.
  if (medium->ended) return lengthMs(alias);
  return static_cast<double>(std::max<qint64>(medium->player->position(), 0));
}

bool QtMediaPlayer::videoShown(const std::string& alias) {
  const Medium* medium = find(alias);
  return medium != nullptr && medium->shown;
}

int32_t QtMediaPlayer::audioOutputCount() {
  if (QCoreApplication::instance() == nullptr) return 0;
  return static_cast<int32_t>(QMediaDevices::audioOutputs().size());
}

void QtMediaPlayer::tone(int32_t frequencyHz, int32_t durationMs) {
  if (durationMs <= 0) return;
  const QAudioDevice device =
      QCoreApplication::instance() != nullptr ? QMediaDevices::defaultAudioOutput() : QAudioDevice();
  if (device.isNull() || frequencyHz <= 0) {
    // No sound to make: the tone still takes its time.
    messagePump().wait(durationMs);
    return;
  }
  QAudioFormat format;
  format.setSampleRate(44100);
  format.setChannelCount(1);
  format.setSampleFormat(QAudioFormat::Int16);
  const int samples = 44100 * durationMs / 1000;
  QByteArray pcm(samples * 2, Qt::Uninitialized);
  auto* out = reinterpret_cast<int16_t*>(pcm.data());
  for (int i = 0; i < samples; ++i) {
    const double t = static_cast<double>(i) / 44100.0;
    out[i] = static_cast<int16_t>(12000.0 * std::sin(2.0 * std::numbers::pi * frequencyHz * t));
  }
  QBuffer buffer(&pcm);
  buffer.open(QIODevice::ReadOnly);
  QAudioSink sink(device, format);
  sink.start(&buffer);
  // The tone ends when its samples are played; a little slack for the device's buffer.
  messagePump().wait(durationMs);
  waitUntil([&] { return sink.state() != QAudio::ActiveState; }, 200);
  sink.stop();
}

}  // namespace hvx::platform::qt
