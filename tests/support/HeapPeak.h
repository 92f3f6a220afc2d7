#pragma once
// The most heap a piece of work holds at once, beyond what was held when it started. In the
// sanitizer builds the allocator reports every allocation and every free, so the figure is
// counted byte by byte and is the same on every machine; elsewhere it is the growth of the
// peak resident set of a child process that does the work, which also counts what the
// allocator keeps for itself.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>

// The sanitizer runtime's allocator hooks; absent (null) in a build without it.
extern "C" {
int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, std::size_t),
                                              void (*onFree)(const volatile void*)) __attribute__((weak));
std::size_t __sanitizer_get_allocated_size(const volatile void* pointer) __attribute__((weak));
}

namespace kumo::test {

namespace heapdetail {

inline std::atomic<std::int64_t>& held() {
    static std::atomic<std::int64_t> bytes{0};
    return bytes;
}

inline std::atomic<std::int64_t>& peak() {
    static std::atomic<std::int64_t> bytes{0};
    return bytes;
}

inline void onMalloc(const volatile void*, std::size_t size) {
    const std::int64_t now = held().fetch_add(static_cast<std::int64_t>(size)) + static_cast<std::int64_t>(size);
    std::int64_t most = peak().load(std::memory_order_relaxed);
    while (now > most && !peak().compare_exchange_weak(most, now)) {
    }
}

inline void onFree(const volatile void* pointer) {
    if (pointer != nullptr) {
        held().fetch_sub(static_cast<std::int64_t>(__sanitizer_get_allocated_size(pointer)));
    }
}

// Installs the hooks once a process; false when the allocator has none.
inline bool counting() {
    static const bool installed = __sanitizer_install_malloc_and_free_hooks != nullptr &&
                                  __sanitizer_get_allocated_size != nullptr &&
                                  __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    return installed;
}

}  // namespace heapdetail

/// Whether `heapPeakOf` counts allocations exactly (the sanitizer builds).
inline bool heapCountedExactly() { return heapdetail::counting(); }

/// Runs `work` and answers the most bytes it held at once beyond what was held before it;
/// nothing when `work` answers false. Without exact counting the work runs in a child
/// process, and the figure is its resident set's growth.
inline std::optional<std::uint64_t> heapPeakOf(const std::function<bool()>& work) {
    if (heapdetail::counting()) {
        const std::int64_t before = heapdetail::held().load();
        heapdetail::peak().store(before);
        if (!work()) {
            return std::nullopt;
        }
        return static_cast<std::uint64_t>(std::max<std::int64_t>(0, heapdetail::peak().load() - before));
    }
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return std::nullopt;
    }
    std::fflush(stdout);
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        rusage before{};
        getrusage(RUSAGE_SELF, &before);
        const bool done = work();
        rusage after{};
        getrusage(RUSAGE_SELF, &after);
        const std::uint64_t grown = static_cast<std::uint64_t>(after.ru_maxrss - before.ru_maxrss) * 1024;
        if (done && write(pipeEnds[1], &grown, sizeof grown) != static_cast<ssize_t>(sizeof grown)) {
            _exit(2);
        }
        std::fflush(stdout);
        _exit(done ? 0 : 1);
    }
    close(pipeEnds[1]);
    std::uint64_t grown = 0;
    const bool got = child > 0 && read(pipeEnds[0], &grown, sizeof grown) == static_cast<ssize_t>(sizeof grown);
    close(pipeEnds[0]);
    int status = 0;
    if (child > 0) {
        waitpid(child, &status, 0);
    }
    if (!got || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        return std::nullopt;
    }
    return grown;
}

}  // namespace kumo::test
