// Host that fails the n-th allocation of a sizing and checks the process then ends, never running on half-sized.
//
// The replacement allocation functions below are exported from this program
// (ENABLE_EXPORTS), so the library, loaded later, binds to them in place of
// the C++ runtime's. Each scenario runs in a child process for n = 1, 2, 3,
// ... until the sizing no longer reaches an n-th allocation, so nothing here
// depends on how many buffers the store allocates.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>

#include "reference/model.hpp"
#include "support/library.hpp"

namespace {

std::atomic<long> g_count{0};
std::atomic<long> g_fail_at{0};  // 0: no allocation fails
std::atomic<bool> g_failed{false};

void* allocate(std::size_t size, std::size_t alignment) noexcept {
    const long n = ++g_count;
    if (n == g_fail_at.load()) {
        g_failed = true;
        return nullptr;
    }
    if (size == 0) size = 1;
    if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
    void* p = nullptr;
    return posix_memalign(&p, alignment, size) == 0 ? p : nullptr;
}

void* allocate_or_throw(std::size_t size, std::size_t alignment) {
    void* p = allocate(size, alignment);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}

// Counts the allocations from here on and fails the n-th (none for 0).
void arm(long n) {
    g_failed = false;
    g_count = 0;
    g_fail_at = n;
}
void disarm() { g_fail_at = 0; }

}  // namespace

// Every replaceable form, so that no allocation of the library escapes the count.
void* operator new(std::size_t n) { return allocate_or_throw(n, 0); }
void* operator new[](std::size_t n) { return allocate_or_throw(n, 0); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate(n, 0); }
void* operator new(std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t n, std::align_val_t a) { return allocate_or_throw(n, static_cast<std::size_t>(a)); }
void* operator new(std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t n, std::align_val_t a, const std::nothrow_t&) noexcept {
    return allocate(n, static_cast<std::size_t>(a));
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }

namespace {

using brovanta::Api;
using brovanta::test::Library;

// How a child ended: its wait status and what it wrote to stderr.
struct Outcome {
    int status = 0;
    std::string err;
};

// Child exit codes that say the sizing returned.
constexpr int kNoFailureInjected = 10;  // the n-th allocation was never reached
constexpr int kRecovered = 11;          // it was, and the store is nonetheless complete
constexpr int kPartlySized = 12;        // it was, and the store is not what was asked for
constexpr int kException = 13;          // an exception crossed the C boundary

Outcome in_child(const std::function<int()>& body) {
    std::fflush(stdout);
    std::fflush(stderr);
    int fds[2];
    if (pipe(fds) != 0) return {-1, "pipe failed"};
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        dup2(fds[1], 2);
        close(fds[1]);
        _exit(body());
    }
    close(fds[1]);
    Outcome out;
    char buffer[512];
    for (ssize_t got; (got = read(fds[0], buffer, sizeof buffer)) > 0;) out.err.append(buffer, static_cast<std::size_t>(got));
    close(fds[0]);
    waitpid(pid, &out.status, 0);
    return out;
}

struct Sizing {
    std::int32_t rows, width, threshold;
};

std::array<std::int32_t, 7> row_for(std::int32_t r) {
    return {r % 40, r % 40 + 1, r % 40 + 2, (r * 7) % 45, (r * 11) % 45, 46, 47};
}

// A state to start from, applied to the library and the model alike, and the sizing under test.
struct Scenario {
    const char* name;
    std::function<void(const Api&, brovanta::model::Store&)> setup;
    Sizing target;
    bool keeps_memory = false;  // within a quarter of the last sizing: nothing to ask for
};

void size_and_fill(const Api& api, brovanta::model::Store& store, Sizing s, std::int32_t filled) {
    api.GetParametersOpt(s.rows, s.width, s.threshold);
    store.size(s.rows, s.width, s.threshold);
    for (std::int32_t r = 1; r <= filled; ++r) {
        api.append(row_for(r));
        store.append(row_for(r));
    }
}

// The store after a sizing that returned: scored as it stands, then refilled.
bool store_matches(const Api& api, brovanta::model::Store& store) {
    if (api.Optimizacija() != store.score()) return false;
    const std::int32_t rows = store.row_count < 64 ? store.row_count : 64;
    for (std::int32_t r = 1; r <= rows + 1; ++r) {
        api.append(row_for(r + 5));
        store.append(row_for(r + 5));
    }
    return api.Optimizacija() == store.score();
}

// The child: set up, fail the n-th allocation of the sizing, report what came back.
int attempt(const Scenario& s, long n) {
    Library library;
    const Api& api = library.api();
    brovanta::model::Store store;
    s.setup(api, store);
    try {
        arm(n);
        api.GetParametersOpt(s.target.rows, s.target.width, s.target.threshold);
        disarm();
    } catch (...) {
        disarm();
        std::fprintf(stderr, "an exception left GetParametersOpt\n");
        return kException;
    }
    store.size(s.target.rows, s.target.width, s.target.threshold);
    if (!g_failed) return store_matches(api, store) ? kNoFailureInjected : kPartlySized;
    return store_matches(api, store) ? kRecovered : kPartlySized;
}

const Scenario kScenarios[] = {
    {"first sizing", [](const Api&, brovanta::model::Store&) {}, {100, 7, 2}},
    {"growing a filled store",
     [](const Api& api, brovanta::model::Store& store) { size_and_fill(api, store, {100, 7, 2}, 100); },
     {5000, 7, 2}},
    {"shrinking a filled store",
     [](const Api& api, brovanta::model::Store& store) { size_and_fill(api, store, {3000, 7, 3}, 3000); },
     {10, 7, 3}},
    {"regrowing an emptied store",
     [](const Api& api, brovanta::model::Store& store) {
         size_and_fill(api, store, {50, 7, 1}, 50);
         size_and_fill(api, store, {-1, 7, 1}, 0);
     },
     {60, 6, 3}},
    {"same size again",
     [](const Api& api, brovanta::model::Store& store) { size_and_fill(api, store, {200, 7, 2}, 150); },
     {200, 5, 1}, true},
    {"a little smaller, as a reduction's next step",
     [](const Api& api, brovanta::model::Store& store) { size_and_fill(api, store, {3000, 7, 3}, 3000); },
     {2800, 7, 3}, true},
    {"a little larger than a store sized down",
     [](const Api& api, brovanta::model::Store& store) {
         size_and_fill(api, store, {3000, 7, 3}, 3000);
         size_and_fill(api, store, {2500, 6, 2}, 2500);
     },
     {2900, 7, 3}, true},
};

TEST(AllocationFailure, TheLibraryAllocatesThroughTheHostsOperatorNew) {
    // Without this binding every other test here would inject nothing.
    const Outcome out = in_child([] {
        Library library;
        arm(0);
        library.api().GetParametersOpt(100, 7, 2);
        disarm();
        return g_count.load() > 0 ? 0 : 1;
    });
    EXPECT_TRUE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0)
        << "a sizing of 100 rows made no allocation through the replaced operator new";
}

TEST(AllocationFailure, AFailedAllocationInASizingEndsTheProcessWithTheMessage) {
    for (const Scenario& s : kScenarios) {
        SCOPED_TRACE(s.name);
        const std::string message = "brovanta: out of memory: cannot size the row store for " +
                                    std::to_string(s.target.rows) + " rows\n";
        long n = 1;
        for (; n <= 64; ++n) {
            const Outcome out = in_child([&] { return attempt(s, n); });
            const int code = WIFEXITED(out.status) ? WEXITSTATUS(out.status) : -1;
            if (code == kNoFailureInjected) break;
            SCOPED_TRACE("allocation " + std::to_string(n) + " failed");
            EXPECT_NE(code, kPartlySized) << "the sizing returned with a store that is not the one asked for";
            EXPECT_NE(code, kException) << out.err;
            if (code == kRecovered) continue;
            EXPECT_FALSE(WIFEXITED(out.status) && WEXITSTATUS(out.status) == 0);
            EXPECT_EQ(out.err, message) << "stderr should hold the one line and nothing else";
        }
        EXPECT_LE(n, 64) << "the sizing kept allocating";
        if (s.keeps_memory)
            EXPECT_EQ(n, 1) << "the sizing asked for memory it already had";
        else
            EXPECT_GT(n, 1) << "the sizing made no allocation at all";
        std::printf("%s to %d rows: %ld allocation(s), each failure ended the process\n", s.name, s.target.rows,
                    n - 1);
    }
}

}  // namespace
