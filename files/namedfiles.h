// Opening several named files at once (the command line's, a drop's): read side by side on the
// processor's cores, each into the slot Open would give it, and entered in their order.
#pragma once

#include "common/prompts.h"
#include "files/reader.h"

#include <QStringList>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

class NamedFilesOpen
{
public:
    // Starts reading names into the free slots in turn, on up to threads threads (0: one per
    // processor core), as if each were a good file of one channel; names beyond the free slots
    // are left to enter(). The store must not change until enter() is called.
    explicit NamedFilesOpen(const QStringList &names, int threads = 0);
    // Waits for the readings still running.
    ~NamedFilesOpen();
    NamedFilesOpen(const NamedFilesOpen &) = delete;
    NamedFilesOpen &operator=(const NamedFilesOpen &) = delete;

    // Tells and enters what OpenMeasurementFile(prompts, name) for each name in turn would:
    // the same messages in the same order and the same store afterwards. A reading that does
    // not stand for its file's Open (a file before it entered nothing, or had two channels) is
    // dropped, and from then on every file is opened anew, one after the other. waiting(i) is
    // called before file i is waited for or opened.
    void enter(Prompts &prompts, const std::function<void(int)> &waiting = {});
    const QString &name(int i) const { return m_names[i]; }

private:
    void work();
    void waitFor(size_t i);
    void joinAll();

    QStringList m_names;
    std::vector<FileReading> m_readings; // one per slot given out, in the files' order
    std::unique_ptr<bool[]> m_done;
    size_t m_next = 0; // the next reading to take
    std::mutex m_mutex;
    std::condition_variable m_doneChanged;
    std::vector<std::thread> m_threads;
};
