// The live video test: Qt 6.4's own video path leaves two things allocated after the player is
// gone, which the leak checker would report at exit. Its FFmpeg plug-in keeps the option
// dictionary it opens each decoder with, and its video window keeps its backing store and what
// hangs from it. They are let through by their allocating frames, which never run a callback of
// ours, so every leak of ours is still reported; naming a frame that deep needs the full (slow)
// unwinder for allocations. On an X display the platform plug-in also talks to the session bus,
// whose library keeps a read buffer to the end, and the font library keeps its cache; neither
// library calls our code.
extern "C" __attribute__((visibility("default"))) const char* __asan_default_options() {
  return "fast_unwind_on_malloc=0";
}
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:avcodec_open2\n"
         "leak:QVideoWindow::event\n"
         "leak:libfontconfig.so\n"
         "leak:libdbus-1.so\n";
}
