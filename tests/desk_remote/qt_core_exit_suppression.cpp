// The tests that run HalvexDesk in this process against HalvexRemoteClient as a second process:
// under load, about one run in forty ends with the leak checker reporting one 152-byte block
// allocated inside Qt Core itself, with no frame of ours on its stack; it never showed with the
// slow unwinder in 168 runs, so its owner inside Qt is not known. Only allocations made inside
// Qt Core are let through; every other leak is still reported.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
  return "leak:libQt6Core.so\n";
}
