// The live video test: the multimedia back end of this Qt release leaves the options of each
// video decoder it opens, and what hangs from them, allocated after the player is gone, which
// the leak checker would report at exit. On an X display the platform plug-in also talks to
// the session bus, whose library keeps a read buffer to the end. Only allocations made inside
// these libraries are let through; every other leak is still reported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libffmpegmediaplugin.so\n"
         "leak:libQt6Multimedia.so\n"
         "leak:libavcodec.so\n"
         "leak:libavutil.so\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
