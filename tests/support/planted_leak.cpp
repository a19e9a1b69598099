// A program that drops a 200-byte block of its own in a callback that Qt runs, and otherwise
// frees everything, built with the leak suppressions of a test program: the leak checker must
// report that block at exit. The argument names the callback:
//   timer   a QTimer::singleShot lambda, with Qt Core's event loop below it;
//   player  a slot of a media player's signal, with Qt Multimedia below it (MEDIA builds).
#include <QCoreApplication>
#include <QTimer>
#include <QUrl>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#ifdef HVX_PLANTED_LEAK_MEDIA
#include <QMediaPlayer>
#endif

namespace {

// Volatile, so that the store and the drop both happen and no copy of the address is left.
void* volatile planted = nullptr;

__attribute__((noinline)) void dropABlock() {
  planted = std::malloc(200);
  std::memset(planted, 0x5A, 200);
  planted = nullptr;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string callback = argc > 1 ? argv[1] : "";
  QCoreApplication app(argc, argv);
  if (callback == "timer") {
    QTimer::singleShot(1, [] {
      dropABlock();
      QCoreApplication::quit();
    });
    return app.exec();
  }
#ifdef HVX_PLANTED_LEAK_MEDIA
  if (callback == "player") {
    if (qEnvironmentVariableIsEmpty("QT_MEDIA_BACKEND")) qputenv("QT_MEDIA_BACKEND", "ffmpeg");
    QMediaPlayer player;
    QObject::connect(&player, &QMediaPlayer::sourceChanged, [] { dropABlock(); });
    player.setSource(QUrl::fromLocalFile(QStringLiteral("/nonexistent/planted-leak.avi")));
    return 0;
  }
#endif
  std::fprintf(stderr, "no callback named \"%s\"\n", callback.c_str());
  return 2;
}
