// The leak suppressions of fuzz/lsan.supp, built into every fuzz target so that a
// campaign needs no extra setting. Read by the leak checker when it starts; without the
// sanitizers nothing reads it.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}
