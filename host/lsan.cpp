// Under the leak checker: fontconfig (beneath the editors' text) keeps its configuration until the
// process ends, which is not ours to free and must not fail the command.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

// Nor is a count of the suppressed leaks part of the command's output.
extern "C" __attribute__((visibility("default"), used)) const char* __lsan_default_options() {
    return "print_suppressions=0";
}
