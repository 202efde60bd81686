// One reading of a measurement file into the staging area it is given: the reading loop with
// its filled-in and repeated samples, the slot limit, and the later half of a large file read
// at once on a thread of its own. The Open command and the read-back of a saved file use it.
#pragma once

#include "common/prompts.h"
#include "files/columns.h"
#include "files/laterhalf.h"

#include <QFile>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

// "The type is different from the read data.": line 0 names another sensor model than the
// windows show.
const QString &otherTypeText();

// Within half a unit of the last of `decimals` decimals, and the rounding to a float of the
// decimal written: the value the file carries for written.
bool carries(double read, double written, int decimals);

// One reading of a file into the store's staging area and slot FreeNo (and FreeNo2), reached
// through a ReadStaging taken when run() starts, so that the loop itself names no global but
// the shown model it checks line 0 against (WindowCount, CurDeviceType).
class FileLoad
{
public:
    enum class Stop { None, EndOfFile, Full, OtherType, FormatError, ReadError };

    // checkType false: line 0's sensor model is not checked against the windows' (the caller
    // does it with headerType()).
    explicit FileLoad(Prompts &prompts, bool checkType = true)
        : m_prompts(&prompts), m_checkType(checkType)
    {
    }
    // A reading that compares every sample with the first count samples of written instead
    // of storing it: nothing is stored, shown or asked.
    FileLoad(const SAMPLE_TYPE *written, int32_t count) : m_written(written), m_writtenCount(count)
    {
    }

    // Reads the sample lines from the first line starting at or after byte `at` on a thread of
    // their own, when the reading gets that far (file: the open file, named name).
    void splitAt(QFile &file, const QString &name, qint64 at)
    {
        m_device = &file;
        m_name = name;
        m_splitAt = at;
    }

    Stop run(LineSource &file);
    // In a comparing reading: true once a sample differed, was filled in or was missing.
    bool mismatch() const { return m_mismatch; }
    // After Stop::Full: true when the file held a sample beyond the slot's last one.
    bool leftOut() const { return m_leftOut; }
    // The sensor model of line 0 once it was accepted, else -1.
    int32_t headerType() const { return m_headerType; }

private:
    bool secondSlot() const { return m_staging.info[0].NumCH == 2 && m_staging.freeNo2 != -1; }
    bool full() const { return m_staging.info[0].Ex_count >= SAMPLE_MAX; }
    void append(int c, const SAMPLE_TYPE &sample);
    void appendCopyOfLast(TDateTime time, uint16_t extraStatus, bool keepTime);
    // Appends the line's samples (s1: the second channel's) after those its TIME (lineMs) says
    // are missing; false when the slot became full.
    bool takeSample(const SAMPLE_TYPE &s0, const SAMPLE_TYPE &s1, int64_t lineMs);
    // The later half: started once the header is read; given up (and its thread ended) when
    // the earlier half writes where it may write or reads past where it begins.
    void startLaterHalf();
    // Index `index` may be written by the earlier half only where the later half writes
    // nothing: when samples filled in have run the earlier half into the later half's places,
    // the later half ends its reading and its samples are moved out of the way first.
    void guardLaterHalf(int32_t index)
    {
        if (m_movedFrom == 0)
            return;
        if (index + FIRST_SAMPLE_LINE >= m_source->m_lfCount || m_source->position() > m_splitAt)
            if (index >= m_half->base())
                clearLaterHalfPlaces();
    }
    void clearLaterHalfPlaces();
    // At a line start from the split on: the stop when the later half ends the reading, none
    // when the reading goes on here (the halves joined, or the later half given up).
    std::optional<Stop> atLaterHalf(LINE_BUFF_TYPE &line);
    std::optional<Stop> joinLaterHalf(LaterHalf &half);
    // Moves the later half's samples from line j on out of the slot, before anything is
    // written where they lie.
    void moveOut(const LaterHalf &half, int32_t j, int32_t base);
    // The slot is full: notes whether the file goes on with a further line (a sample that
    // cannot be stored) and says so; a file that ends with the slot's last sample is whole.
    Stop stopFull(LineSource &file, LINE_BUFF_TYPE &line);

    bool checking() const { return m_written != nullptr; }
    void notice(const QString &text)
    {
        if (m_prompts)
            m_prompts->notice(text);
    }

    Prompts *m_prompts = nullptr; // none in a comparing reading
    bool m_checkType = true;
    int32_t m_headerType = -1;
    const SAMPLE_TYPE *m_written = nullptr;
    int32_t m_writtenCount = 0;
    bool m_mismatch = false;
    bool m_leftOut = false;
    bool m_error = false;
    TDateTime m_interval = 0; // the sampling interval as a day fraction
    TDateTime m_expected = 0; // the expected time of the next sample
    LINE_BUFF_TYPE m_line{};  // cellWord may read bytes behind a short line: never indeterminate
    ReadStaging m_staging;
    LineSource *m_source = nullptr;        // where the lines come from
    std::unique_ptr<LineSource> m_resumed; // after the later half, when the slot has room left

    QFile *m_device = nullptr;
    QString m_name;
    qint64 m_splitAt = -1; // none
    std::unique_ptr<LaterHalf> m_half;
    // Samples of the later half moved out of the slot (per channel), from line m_movedFrom on
    // (none while it is above the later half's last line).
    std::vector<SAMPLE_TYPE> m_moved[CHANNEL_MAX];
    int32_t m_movedFrom = INT32_MAX;
};
