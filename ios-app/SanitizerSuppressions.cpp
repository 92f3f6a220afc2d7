// Leaks the sanitizer build should not report: memory a desktop library keeps until the
// process ends, which the program cannot free. Unused without the sanitizer.

extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __asan_default_options();

extern "C" const char* __lsan_default_suppressions() {
    // SDL reads from the session bus at start-up; libdbus keeps that buffer for good.
    return "leak:libdbus-1.so\n";
}

extern "C" const char* __asan_default_options() {
    // GCC 12's sanitizer guesses where glibc keeps the thread-local blocks of libraries
    // loaded at run time (the GL and sound drivers), and at times guesses a wild range
    // that the leak check at exit then reads and dies on, failing a sound run. Those
    // blocks are heap blocks the check finds anyway.
    return "intercept_tls_get_addr=0";
}
