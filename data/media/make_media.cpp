// Writes the media files the sound card and drawing tests use into the program folder: the
// left, right and centre wave and MIDI files under sound/, and lake.bmp beside the program.
// Usage: make_media <program folder>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImageWriter>
#include <cstdio>
#include <string>

#include "data/media/lake_picture.h"
#include "data/media/midi_file.h"
#include "data/media/wave_file.h"

namespace {

bool writeFile(const QString& path, const std::string& bytes) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
      file.write(bytes.data(), static_cast<qint64>(bytes.size())) != static_cast<qint64>(bytes.size())) {
    std::fprintf(stderr, "make_media: cannot write %s\n", qPrintable(path));
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_media <program folder>\n");
    return 2;
  }
  QGuiApplication app(argc, argv);  // fonts and painting need the application object
  const QDir program(QString::fromLocal8Bit(argv[1]));
  if (!program.mkpath("sound")) {
    std::fprintf(stderr, "make_media: cannot create %s/sound\n", argv[1]);
    return 1;
  }
  using hvx::media::Channels;
  const QString sound = program.filePath("sound") + "/";
  bool ok = writeFile(sound + "left.wav", hvx::media::chordWave(Channels::kLeft)) &&
            writeFile(sound + "right.wav", hvx::media::chordWave(Channels::kRight)) &&
            writeFile(sound + "center.wav", hvx::media::chordWave(Channels::kBoth)) &&
            writeFile(sound + "left.mid", hvx::media::melodyMidi(hvx::media::kPanLeft)) &&
            writeFile(sound + "right.mid", hvx::media::melodyMidi(hvx::media::kPanRight)) &&
            writeFile(sound + "center.mid", hvx::media::melodyMidi(hvx::media::kPanCentre));
  if (ok) {
    QImageWriter writer(program.filePath("lake.bmp"), "bmp");
    ok = writer.write(hvx::media::lakePicture());
    if (!ok) std::fprintf(stderr, "make_media: cannot write lake.bmp: %s\n", qPrintable(writer.errorString()));
  }
  return ok ? 0 : 1;
}
