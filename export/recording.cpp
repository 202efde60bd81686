// The recording the exports write: channels, event marks and the unmeasured samples.
#include "export/recording.h"

#include <algorithm>

// Channels are taken in the list's order. The first sets the sample count and the interval, and
// any later slot that differs in either, or any slot out of range, yields an empty recording. An
// empty list also yields one, with no channels and a count of 0, which recordingProblem refuses.
ExportRecording recordingOfSlots(const QList<int> &slotList)
{
    ExportRecording r;
    for (int slot : slotList) {
        if (slot < 0 || slot >= SLOT_COUNT)
            return {};
        const DATA_INFO_TYPE &info = DataInfo[slot];
        if (r.channels.isEmpty()) {
            // The count is held to 0..SAMPLE_MAX, so a negative count becomes 0.
            r.count = std::clamp(info.Ex_count, 0, SAMPLE_MAX);
            r.intervalMs = info.Log_Rate;
        } else if (info.Ex_count != r.count || info.Log_Rate != r.intervalMs) {
            return {};
        }
        // Each channel keeps pointers to the slot's information and samples in the store, and its
        // marks up to the recording's count.
        r.channels.append({&info, SampleData[slot], EventMarks(slot, r.count)});
        // A file read for two slots is listed once, and a slot with no file name adds none.
        if (const QString file = slotFileName(slot); !file.isEmpty() && !r.sources.contains(file))
            r.sources << file;
    }
    return r;
}

ExportRecording recordingOfSlot(int slot)
{
    return recordingOfSlots({slot});
}

QString exportOutOfMemory()
{
    return QStringLiteral("There is not enough memory to export the recording.");
}

QString recordingProblem(const ExportRecording &r)
{
    // The checks run in order, so a recording with no channels reports that before any interval or
    // sensor check.
    if (r.channels.isEmpty() || r.count <= 0)
        return QStringLiteral("There is no recording to export.");
    if (r.intervalMs <= 0)
        return QStringLiteral("The recording has no sampling interval.");
    for (const ExportChannel &c : r.channels) {
        // The reader takes a Vm732 file's header but none of its sample lines: its samples
        // hold no measured value, and an export would pass them off as measurements.
        if (c.info->DeviceType != DEVICE_VM731)
            return QStringLiteral("Only Vm731 recordings can be exported: the sample lines of "
                                  "this sensor model are not read, so there are no measured "
                                  "values to write.");
    }
    return {};
}

QList<SampleRun> unmeasuredRuns(const ExportRecording &r, int c)
{
    if (c < 0 || c >= r.channels.size())
        return {};
    // Runs are found with the channel's own Log_Rate rather than the recording's interval.
    return unmeasuredRuns(r.channels[c].samples, r.count, r.channels[c].info->Log_Rate);
}

QString runLabel(SampleKind kind)
{
    switch (kind) {
    case SampleKind::Filled:
        return QStringLiteral("BAD_filled");
    case SampleKind::Repeated:
        return QStringLiteral("BAD_repeated");
    case SampleKind::Blank:
        return QStringLiteral("BAD_blank");
    case SampleKind::Measured:
        break;
    }
    // Measured samples form no run of their own, so they have no label.
    return {};
}

QString serialNumber(const DATA_INFO_TYPE &info)
{
    // A name of six characters or fewer gives an empty serial number.
    return deviceName(info).mid(6);
}

QList<SeriesInfo> seriesOf(const DATA_INFO_TYPE &info)
{
    // Without Rev2 the measurement carries only the short form of three series.
    if (!info.Rev2)
        return {
            {Series::TOHb, "TOHb", "mM"}, {Series::StO2, "StO2", "%"}, {Series::Batt, "Batt", "V"}};
    return {{Series::OXHb, "OXHb", "mM"},    {Series::DXHb, "DXHb", "mM"},
            {Series::TOHb, "TOHb", "mM"},    {Series::StO2, "StO2", "%"},
            {Series::AccX, "AccX", "G"},     {Series::AccY, "AccY", "G"},
            {Series::AccZ, "AccZ", "G"},     {Series::GyrX, "GyrX", "deg/s"},
            {Series::GyrY, "GyrY", "deg/s"}, {Series::GyrZ, "GyrZ", "deg/s"},
            {Series::Batt, "Batt", "V"}};
}
