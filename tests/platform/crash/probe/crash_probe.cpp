// The program the crash tests crash, built as "ZORV FX" 1.0.2.0 (a release
// of ours) and "ZORV FX" 1.0.0.5 (a development version).
//
//   "ZORV FX" MODE REPORTER FOLDER ACTION [earlier]
//
// MODE is "plugin" (the processor's seam, FOLDER as the dump folder) or
// "webview" (the sub-process's InitCrashHandler; FOLDER unused, TMPDIR
// decides). With "earlier", handlers for SIGSEGV and SIGABRT that exit with
// 42 are set before ours, as a host's would be. Any allocation while the
// crash handler runs exits with 97.
#include <malloc.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "platform/crash/CrashHandlerHolder.h"
#include "platform/crash/SignalHandler.h"
#include "src/AudioProcessor/Webrunlet/CrashReporting.h"

extern "C" void crashy_null_write();

extern "C" {
void* __libc_malloc(size_t);
void* __libc_calloc(size_t, size_t);
void* __libc_realloc(void*, size_t);
void* __libc_memalign(size_t, size_t);
}

namespace {

std::atomic<bool> armed{false};

void checkNotInHandler() {
    if (armed.load(std::memory_order_relaxed) && zorv::crash::crashHandlerRunning())
        ::_exit(97);
}

void earlierHandler(int) { ::_exit(42); }

// Read at run time, so the compiler can neither drop the write nor turn it
// into a trap instruction.
int* volatile nowhere = nullptr;

__attribute__((noinline)) void nullWrite() { *static_cast<volatile int*>(nowhere) = 1; }

__attribute__((noinline)) int recurse(int depth, int limit) {
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= limit)
        return frame[0];
    return recurse(depth + 1, limit) + frame[0];
}

pthread_barrier_t bothReady;

void* crashAfterBarrier(void*) {
    pthread_barrier_wait(&bothReady);
    nullWrite();
    return nullptr;
}

}  // namespace

extern "C" {
void* malloc(size_t size) {
    checkNotInHandler();
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
    checkNotInHandler();
    return __libc_calloc(count, size);
}
void* realloc(void* old, size_t size) {
    checkNotInHandler();
    return __libc_realloc(old, size);
}
void* memalign(size_t alignment, size_t size) {
    checkNotInHandler();
    return __libc_memalign(alignment, size);
}
}

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: %s plugin|webview REPORTER FOLDER ACTION [earlier]\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1], reporter = argv[2], folder = argv[3], action = argv[4];
    if (argc > 5 && std::strcmp(argv[5], "earlier") == 0) {
        ::signal(SIGSEGV, &earlierHandler);
        ::signal(SIGABRT, &earlierHandler);
    }

    auto& holder = zorv::crash::processCrashHandler();
    if (mode == "plugin") {
        zorv::crash::setReporterProgram(reporter);
        holder.attach(folder);
        if (action == "two-processors-one-gone") {
            holder.attach(folder);
            holder.detach();
        }
    } else if (!webrunlet::InitCrashHandler(reporter)) {
        return 3;
    }
    armed.store(true);

    if (action == "null" || action == "two-processors-one-gone") {
        nullWrite();
    } else if (action == "library") {
        crashy_null_write();
    } else if (action == "abort") {
        std::abort();
    } else if (action == "terminate") {
        std::terminate();
    } else if (action == "bus") {
        ::raise(SIGBUS);
    } else if (action == "overflow") {
        return recurse(0, 1 << 30);
    } else if (action == "two-threads") {
        pthread_barrier_init(&bothReady, nullptr, 2);
        pthread_t other;
        pthread_create(&other, nullptr, &crashAfterBarrier, nullptr);
        pthread_barrier_wait(&bothReady);
        nullWrite();
    } else {
        return 4;
    }
    return 5;  // not reached
}
