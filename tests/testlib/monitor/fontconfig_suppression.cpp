// Test programs that draw text: the font library keeps a small cache of its own for the life
// of the process and never frees it, which the leak checker would report at exit. Only that
// library's allocations are let through; every other leak is still reported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
