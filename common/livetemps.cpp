// The table of live temporary names and the signal handler that removes them. The handler
// only reads the table and calls unlink, sigaction and raise, all async-signal-safe; entries
// change through atomics, so a signal between two steps sees either the old or the new entry.
#include "common/livetemps.h"

#include <QtGlobal>

#ifndef Q_OS_WIN

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <unistd.h>

namespace {

constexpr int LIVE_MAX = 16; // writes at the same time; more are simply not covered
constexpr int SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

enum EntryState { FREE, FILLING, LIVE };

struct Entry
{
    std::atomic<int> state{FREE};
    char path[PATH_MAX];
};

Entry g_live[LIVE_MAX];
static_assert(std::atomic<int>::is_always_lock_free);

void removeLiveTemporaries(int sig)
{
    const int savedErrno = errno;
    for (Entry &e : g_live) {
        if (e.state.load(std::memory_order_acquire) == LIVE)
            ::unlink(e.path);
    }
    // Ends the process as the signal would have: it is blocked while this handler runs, and
    // delivered with the default action as the handler returns.
    struct sigaction dfl = {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    ::sigaction(sig, &dfl, nullptr);
    ::raise(sig);
    errno = savedErrno;
}

} // namespace

void installLiveTemporaryCleanup()
{
    static std::atomic<bool> installed{false};
    if (installed.exchange(true))
        return;
    for (const int sig : SIGNALS) {
        struct sigaction old = {};
        if (::sigaction(sig, nullptr, &old) != 0 || (old.sa_flags & SA_SIGINFO) ||
            old.sa_handler != SIG_DFL)
            continue;
        struct sigaction act = {};
        act.sa_handler = removeLiveTemporaries;
        sigemptyset(&act.sa_mask);
        for (const int other : SIGNALS)
            sigaddset(&act.sa_mask, other);
        act.sa_flags = SA_RESTART;
        ::sigaction(sig, &act, nullptr);
    }
}

int addLiveTemporary(const char *path)
{
    const size_t size = std::strlen(path) + 1;
    if (size > sizeof g_live[0].path)
        return -1;
    for (int i = 0; i < LIVE_MAX; ++i) {
        int expected = FREE;
        if (g_live[i].state.compare_exchange_strong(expected, FILLING, std::memory_order_acquire)) {
            std::memcpy(g_live[i].path, path, size);
            g_live[i].state.store(LIVE, std::memory_order_release);
            return i;
        }
    }
    return -1;
}

void dropLiveTemporary(int entry)
{
    if (entry >= 0 && entry < LIVE_MAX)
        g_live[entry].state.store(FREE, std::memory_order_release);
}

#endif
