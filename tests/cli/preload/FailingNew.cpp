// Preloaded into korven-convert by the tests (LD_PRELOAD): operator new
// throws std::bad_alloc for the Nth request of at least a given size, as an
// allocation does when memory runs out. KORVEN_TEST_FAIL_NEW="SIZE N" sets
// both; without it every request is served.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>

namespace {

struct Failure {
    unsigned long size = 0;
    long nth = 0;
    Failure() {
        if (const char* text = std::getenv("KORVEN_TEST_FAIL_NEW"))
            if (std::sscanf(text, "%lu %ld", &size, &nth) != 2) nth = 0;
    }
};

std::atomic<long> gLarge{0};

void* allocate(std::size_t size) {
    static const Failure failure;
    if (failure.nth > 0 && size >= failure.size && gLarge.fetch_add(1) + 1 == failure.nth) throw std::bad_alloc();
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}

} // namespace

void* operator new(std::size_t size) { return allocate(size); }
void* operator new[](std::size_t size) { return allocate(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
