// Leaks the sanitizer build should not report: memory a desktop library keeps until the
// process ends, which the program cannot free. Unused without the sanitizer.

extern "C" const char* __lsan_default_suppressions();

extern "C" const char* __lsan_default_suppressions() {
    // SDL reads from the session bus at start-up; libdbus keeps that buffer for good.
    return "leak:libdbus-1.so\n";
}
