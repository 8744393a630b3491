// LeakSanitizer's suppressions for the headless tests: fontconfig keeps its configuration (read
// once when cairo first lays out text in a report) until the process ends, and it is not ours
// to free.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}
