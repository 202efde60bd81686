// The later half of a large measurement file, read on a thread of its own while the Open
// command reads the earlier half: its sample lines go straight into the slot at the places
// they take when every line is one sample, and what the join needs to place them for good is
// kept beside them (each line's TIME, its event marks, how the half ended).
#pragma once

#include "files/columns.h"
#include "files/inputfile.h"

#include <QString>
#include <atomic>
#include <optional>
#include <thread>
#include <vector>

// TIME of a sample line in whole ms (0 <= time < one day), as the fill-in step compares it.
int32_t lineTimeMs(TDateTime time);

class LaterHalf
{
public:
    enum class End { EndOfFile, ReadError, ValueError, SlotEnd, Failed };
    static constexpr int32_t UNREADABLE = -1; // lineMs of a line that is no sample

    // Starts the thread: it opens `name` again (the file of `identity`, or it gives up), finds
    // the first line starting at or after byte `at` and reads from there to the end, the lines
    // read as sample lines of the file whose header `staging` holds (its slots and model
    // included; its event marks are noted, never entered). Throws std::system_error when no
    // thread can be started.
    LaterHalf(const QString &name, const FileIdentity &identity, qint64 at,
              const ReadStaging &staging);
    // Cancels the reading and waits for the thread.
    ~LaterHalf();
    LaterHalf(const LaterHalf &) = delete;
    LaterHalf &operator=(const LaterHalf &) = delete;

    // Byte where its first line starts, once known (waits for it); -1 when it found none.
    qint64 begin();
    // Slot index its first line takes: the LF bytes before begin() less the header lines;
    // waits for it. SAMPLE_MAX when it writes nothing into the slots.
    int32_t base();
    // Stops the reading soon (the result then says Failed) and waits for the thread.
    void cancel();
    // Waits for the end of the reading.
    void wait();

    // The result, after wait():
    End end = End::Failed;
    std::vector<int32_t> lineMs;     // per line read: TIME in ms, or UNREADABLE
    std::vector<MarkNote> marks;     // sample: the number of the line in this half, from 0
    SAMPLE_TYPE sample[CHANNEL_MAX]; // the line's samples as the last line read left them
    // End::ValueError: the error of the line after the last one in lineMs; its fileLine counts
    // from begin() (1 for the first line of the half).
    std::optional<FileValueError> error;
    // End::SlotEnd: the line after the last one in lineMs (no place left for it) starts at
    // byte resume, after resumeLf LF bytes of the half; moreAfter when it is not empty.
    qint64 resume = 0;
    int32_t resumeLf = 0;
    bool moreAfter = false;

private:
    void run(const QString &name);
    void read(class QFile &file);

    DATA_INFO_TYPE m_info[CHANNEL_MAX];
    ReadStaging m_staging;
    FileIdentity m_identity;
    qint64 m_at;
    std::atomic<qint64> m_begin{-2}; // -2: not yet known
    std::atomic<int32_t> m_base{-1}; // -1: not yet known
    std::atomic<bool> m_cancel{false};
    std::thread m_thread;
};
