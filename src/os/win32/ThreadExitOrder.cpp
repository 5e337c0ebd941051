// winpthreads runs a thread's key destructors in the order the keys were
// made. libgcc's emulated TLS makes its key at the first thread_local access,
// before libstdc++ makes the key that runs thread_local destructors, so at a
// thread's end the TLS block would be freed first and Qt's thread_local
// destructors would run on freed memory (their fault inside the thread-detach
// hook also leaves winpthreads' key lock held, and the exit hangs). One
// thread-exit callback registered before any other static initialiser makes
// libstdc++'s key the first. Linked into every program as an object.

extern "C" int __cxa_thread_atexit(void (*destructor)(void*), void* object, void* module);

namespace {

void nothingToDestroy(void*) {}

struct ThreadLocalDestructorsFirst {
    ThreadLocalDestructorsFirst() { __cxa_thread_atexit(nothingToDestroy, nullptr, nullptr); }
};

__attribute__((init_priority(101))) const ThreadLocalDestructorsFirst threadLocalDestructorsFirst;

} // namespace
