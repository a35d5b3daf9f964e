// Bundles with an editor bring fontconfig, which keeps its font cache for the life of the process; the leak
// checker should not report it.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
