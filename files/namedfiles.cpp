// Named files read side by side and entered in order, as Open would have entered them.
#include "files/namedfiles.h"

#include "store/store.h"

#include <QThread>
#include <algorithm>

NamedFilesOpen::NamedFilesOpen(const QStringList &names, int threads) : m_names(names)
{
    // Qt takes the first thread that asks for its thread data (a QFile in a reading, say) for
    // the application's main thread: this one asks first.
    QThread::currentThread();
    for (int s = 0; s < SLOT_COUNT && m_readings.size() < size_t(names.size()); ++s) {
        if (DataInfo[s].Enable)
            continue;
        FileReading reading;
        reading.name = names[int(m_readings.size())];
        reading.slot = s;
        m_readings.push_back(reading);
    }
    m_done = std::make_unique<bool[]>(m_readings.size());
    // One file alone is read by enter() itself: a thread would only add its start.
    if (m_readings.size() < 2) {
        m_readings.clear();
        return;
    }
    if (threads <= 0)
        threads = int(std::max(1U, std::thread::hardware_concurrency()));
    threads = std::min(threads, int(m_readings.size()));
    for (int t = 0; t < threads; ++t)
        m_threads.emplace_back([this] { work(); });
}

NamedFilesOpen::~NamedFilesOpen()
{
    joinAll();
}

void NamedFilesOpen::joinAll()
{
    for (std::thread &thread : m_threads)
        thread.join();
    m_threads.clear();
}

void NamedFilesOpen::work()
{
    for (;;) {
        size_t i;
        {
            const std::lock_guard lock(m_mutex);
            if (m_next == m_readings.size())
                return;
            i = m_next++;
        }
        FileReading &reading = m_readings[i];
        try {
            ReadFileApart(reading);
        } catch (...) {
            reading.slot = -1; // does not stand for the file's Open: read anew
        }
        {
            const std::lock_guard lock(m_mutex);
            m_done[i] = true;
        }
        m_doneChanged.notify_all();
    }
}

void NamedFilesOpen::waitFor(size_t i)
{
    std::unique_lock lock(m_mutex);
    m_doneChanged.wait(lock, [this, i] { return m_done[i]; });
}

void NamedFilesOpen::enter(Prompts &prompts, const std::function<void(int)> &waiting)
{
    bool anew = false; // a reading was dropped: the slots no longer follow the files
    for (int i = 0; i < m_names.size(); ++i) {
        if (waiting)
            waiting(i);
        if (!anew && size_t(i) < m_readings.size()) {
            waitFor(size_t(i));
            if (EnterFileReading(prompts, m_readings[size_t(i)]))
                continue;
            // Opened anew, the file may fill slots that later readings are filling.
            anew = true;
            joinAll();
        }
        OpenMeasurementFile(prompts, m_names[i]);
    }
}
