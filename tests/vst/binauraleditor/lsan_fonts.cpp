// fontconfig keeps its font cache for the life of the process; the leak checker should not count it
// against the editor.
#if defined(__SANITIZE_ADDRESS__)
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig\n";
}
#endif
