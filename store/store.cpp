// The store's globals, slot choice and the entry of a measurement into the next window.
#include "store/store.h"
#include "store/headlesswindow.h"
#include "store/levels.h"

#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#if defined(__linux__)
#include <sys/mman.h>
#endif

DATA_INFO_TYPE DataInfo[SLOT_COUNT];
SAMPLE_TYPE SampleData[SLOT_COUNT][SAMPLE_MAX];
int32_t EventList[SLOT_COUNT][EVENT_MAX];
uint64_t EventOverflow[SLOT_COUNT][EVENT_OVERFLOW_WORDS];
int32_t EventOverflowCount[SLOT_COUNT];
thread_local constinit DATA_INFO_TYPE NewInfo[CHANNEL_MAX] = {};
thread_local constinit SAMPLE_TYPE NewSample[CHANNEL_MAX] = {};
thread_local constinit int32_t FreeNo = 0;
thread_local constinit int32_t FreeNo2 = -1;
thread_local constinit int32_t CurDeviceType = 0;
// In field order: no slot, grid 1, offset 0, one sample per pixel, last position -1, link base 0,
// link held, no controls bound; ResetWindowInfo restores the same values but keeps the controls
// and LinkBase.
WINDOW_INFO_TYPE WinInfo[SLOT_COUNT] = {
    {-1, 1, 0, 1, 1, -1, 0, true, nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, 1, 0, 1, 1, -1, 0, true, nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, 1, 0, 1, 1, -1, 0, true, nullptr, nullptr, nullptr, nullptr, nullptr},
    {-1, 1, 0, 1, 1, -1, 0, true, nullptr, nullptr, nullptr, nullptr, nullptr},
};
int32_t WindowCount = 0;
QString OpenDialogFileName;
QString SaveDialogFileName;

namespace {

HeadlessWindow headless;
// Raised by EntryNewData for each entry and never cleared, not even by ResetStore, so derived data
// built for an earlier entry stays recognisably stale.
uint32_t entries[SLOT_COUNT] = {};
// Never null: setStoreWindow turns nullptr back into the headless window.
StoreWindow *current = &headless;
// The file each slot's measurement was entered from.
QString slotFiles[SLOT_COUNT];

// The separator a locale's short format puts after its first field ("/" in "M/d/yy").
QString separatorOf(const QString &format, const QString &fallback)
{
    // Returns the first character that is neither a letter nor a quote: "M/d/yy" gives "/",
    // "HH:mm" gives ":", but "d MMM yyyy" would give a space, which is why formatDateTime passes
    // over the C locale.
    for (const QChar c : format) {
        if (!c.isLetter() && c != u'\'')
            return QString(c);
    }
    return fallback;
}

// The fields always run year, month, day, hour, minute, second; only the two separators follow the
// locale.
QString formatDateTime(TDateTime value, const QLocale &locale)
{
    // The C locale's short date names the month ("d MMM yyyy"): it keeps the plain separators.
    const bool plain = locale.language() == QLocale::C;
    const QString ds =
        plain ? QStringLiteral("/")
              : separatorOf(locale.dateFormat(QLocale::ShortFormat), QStringLiteral("/"));
    const QString ts =
        plain ? QStringLiteral(":")
              : separatorOf(locale.timeFormat(QLocale::ShortFormat), QStringLiteral(":"));
    const DateTimeParts p = decodeDateTime(value);
    // Pads to two digits, so 7 becomes "07"; a value above 99 keeps all its digits.
    auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
    return QStringLiteral("%1").arg(p.year, 4, 10, QLatin1Char('0')) + ds + two(p.month) + ds +
           two(p.day) + QLatin1Char(' ') + two(p.hour) + ts + two(p.minute) + ts + two(p.second);
}

// Asks for large pages under the sample table where the system offers them: a slot's first
// fill then takes a few dozen page faults instead of some fourteen thousand. Pages are still
// given only where a slot is written.
bool adviseLargePages()
{
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr uintptr_t LARGE_PAGE = uintptr_t(2) << 20;
    const auto first = reinterpret_cast<uintptr_t>(SampleData);
    // Start rounded up and end rounded down to 2 MiB, so only whole large pages inside the table
    // are advised: a table beginning at 0x200100 is advised from 0x400000.
    const uintptr_t begin = (first + LARGE_PAGE - 1) & ~(LARGE_PAGE - 1);
    const uintptr_t end = (first + sizeof SampleData) & ~(LARGE_PAGE - 1);
    if (end > begin) // a refusal leaves ordinary pages, which work as well
        ::madvise(reinterpret_cast<void *>(begin), end - begin, MADV_HUGEPAGE);
#endif
    // Always true, so that it can initialise the static in ResetStore and therefore run once per
    // process.
    return true;
}

} // namespace

void setStoreWindow(StoreWindow *window)
{
    current = window ? window : &headless;
}

StoreWindow &storeWindow()
{
    return *current;
}

void ClearInfo(DATA_INFO_TYPE &info)
{
    // All bytes zero: Enable false, every number 0, and the name empty because its first byte is
    // the terminator.
    std::memset(&info, 0, sizeof info);
}

void ResetWindowInfo(int w)
{
    WINDOW_INFO_TYPE &wi = WinInfo[w];
    wi.DataNo = -1;
    wi.TimeGrid = 1;
    wi.Offset = 0;
    wi.SamplesPerPixel = 1;
    wi.MaxSamplesPerPixel = 1;
    wi.LastPos = -1;
    wi.LinkHold = true;
}

void ResetStore()
{
    // A function-local static: the advice runs on the first ResetStore only.
    [[maybe_unused]] static const bool advised = adviseLargePages();
    for (int s = 0; s < SLOT_COUNT; ++s) {
        // Only the flag is cleared; the samples and headers stay until a later entry overwrites
        // them.
        DataInfo[s].Enable = false;
        DropSampleLevels(s);
        slotFiles[s].clear();
        ResetWindowInfo(s);
        WinInfo[s].LinkBase = 0;
    }
    // NewInfo and NewSample are thread_local, so only the calling thread's staging set is cleared.
    ClearInfo(NewInfo[0]);
    ClearInfo(NewInfo[1]);
    std::memset(NewSample, 0, sizeof NewSample);
    WindowCount = 0;
    FreeNo = 0;
    FreeNo2 = -1;
    CurDeviceType = 0;
}

QString slotFileName(int slot)
{
    return slot >= 0 && slot < SLOT_COUNT ? slotFiles[slot] : QString();
}

void ClearEventList(int slot)
{
    for (int32_t &e : EventList[slot])
        e = -1;
    // Only a slot that overflowed has bits set; the others' pages stay untouched.
    if (EventOverflowCount[slot] != 0)
        std::memset(EventOverflow[slot], 0, sizeof EventOverflow[slot]);
    // Set even when it was already zero, after the bits are cleared, so the count matches the
    // bitmap.
    EventOverflowCount[slot] = 0;
}

namespace {

void addMark(int slot, int32_t sample, bool once)
{
    // Set when the full list already holds the mark, so the mark is not copied into the overflow
    // as well.
    bool held = false;
    for (int32_t &e : EventList[slot]) {
        if (e == -1) {
            e = sample;
            return;
        }
        if (e == sample) {
            if (once)
                return;
            held = true;
        }
    }
    // Reached only when the list has no free entry. With a full list holding 5, AddEvent(slot, 5)
    // is dropped here; while the list still has room, AddEvent stores a duplicate.
    if (held || sample < 0 || sample >= SAMPLE_MAX || HasOverflowEvent(slot, sample))
        return;
    // Sample 130 sets bit 2 of word 2.
    EventOverflow[slot][sample >> 6] |= uint64_t(1) << (sample & 63);
    ++EventOverflowCount[slot];
}

} // namespace

void AddEvent(int slot, int32_t sample)
{
    addMark(slot, sample, false);
}

void AddEventOnce(int slot, int32_t sample)
{
    addMark(slot, sample, true);
}

bool HasEvent(int slot, int32_t sample)
{
    // Entries are filled front to back, so the first -1 ends the used part.
    for (const int32_t e : EventList[slot]) {
        if (e == -1)
            return false;
        if (e == sample)
            return true;
    }
    return HasOverflowEvent(slot, sample);
}

QList<int32_t> EventMarks(int slot, int32_t count)
{
    QList<int32_t> listed;
    for (const int32_t e : EventList[slot]) {
        if (e == -1)
            break;
        if (e >= 0 && e < count)
            listed.append(e);
    }
    // The list is kept in arrival order, so it is sorted before the merge with the ascending
    // overflow bits.
    std::sort(listed.begin(), listed.end());
    QList<int32_t> out;
    out.reserve(listed.size() + EventOverflowCount[slot]);
    const int32_t end = std::min(count, SAMPLE_MAX);
    auto next = listed.cbegin();
    for (int32_t w = 0; EventOverflowCount[slot] != 0 && w * 64 < end; ++w) {
        // bits &= bits - 1 clears the lowest set bit, and countr_zero gives its index, so marks
        // come out ascending.
        for (uint64_t bits = EventOverflow[slot][w]; bits != 0; bits &= bits - 1) {
            const int32_t mark = w * 64 + std::countr_zero(bits);
            if (mark >= end)
                break;
            for (; next != listed.cend() && *next <= mark; ++next)
                out.append(*next);
            out.append(mark);
        }
    }
    out.append(QList<int32_t>(next, listed.cend()));
    // The merged list is ascending, so unique leaves each mark once, even one found both in the
    // list and in the overflow.
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

void setDeviceName(DATA_INFO_TYPE &info, const QString &name)
{
    QByteArray utf8 = name.toUtf8();
    if (utf8.size() > DEVICE_NAME_MAX) {
        utf8.truncate(DEVICE_NAME_MAX);
        // Never leave half a character behind.
        while (!utf8.isEmpty() && (static_cast<uchar>(utf8.back()) & 0xC0) == 0x80)
            utf8.chop(1);
        if (!utf8.isEmpty() && static_cast<uchar>(utf8.back()) >= 0xC0)
            utf8.chop(1);
    }
    std::memcpy(info.Log_Device, utf8.constData(), static_cast<size_t>(utf8.size()));
    // The terminator fits because Log_Device holds DEVICE_NAME_MAX + 1 bytes.
    info.Log_Device[utf8.size()] = '\0';
}

QString deviceName(const DATA_INFO_TYPE &info)
{
    return QString::fromUtf8(info.Log_Device);
}

// With slots 0 and 2 in use, FreeNo is 1 and FreeNo2 is 3; with every slot in use, both are -1 and
// the result is false.
bool SetFreeNo()
{
    FreeNo = -1;
    FreeNo2 = -1;
    for (int s = 0; s < SLOT_COUNT; ++s) {
        if (DataInfo[s].Enable)
            continue;
        if (FreeNo == -1) {
            FreeNo = s;
        } else {
            FreeNo2 = s;
            break;
        }
    }
    return FreeNo != -1;
}

QString deviceTypeText(int deviceType)
{
    switch (deviceType) {
    case DEVICE_VM731:
        return QStringLiteral("Device Type:Vm731");
    case DEVICE_VM732:
        return QStringLiteral("Device Type:Vm732");
    default:
        return QStringLiteral("Device Type:Unknown");
    }
}

QString describeMeasurement(const DATA_INFO_TYPE &info, const QString &fileName,
                            const QLocale &locale)
{
    const QString name = deviceName(info);
    QString text = QFileInfo(fileName).fileName();
    // The serial number is the sensor name after its first six characters; a shorter name gives an
    // empty one.
    text += QStringLiteral("(S/N:") + name.mid(6);
    text += QStringLiteral("  ") + formatDateTime(info.Log_start, locale);
    text += QStringLiteral(" - ") + formatDateTime(info.Log_end, locale);
    // Whole seconds by integer division: 1500 ms shows as "@1[sec],", 500 ms as "@500[ms],".
    if (info.Log_Rate >= 1000)
        text += QStringLiteral(" @%1[sec],").arg(info.Log_Rate / 1000);
    else
        text += QStringLiteral(" @%1[ms],").arg(info.Log_Rate);
    text += locale.toString(info.Log_FatThick, 'f', 1) + QStringLiteral("[mm])");
    return text;
}

uint32_t slotEntries(int s)
{
    return s >= 0 && s < SLOT_COUNT ? entries[s] : 0;
}

// Uses FreeNo as it stands, so SetFreeNo must have returned true first; window w and slot s are
// counted separately and can differ.
void EntryNewData(int32_t src)
{
    if (WindowCount >= SLOT_COUNT)
        return;
    const int w = WindowCount;
    const int s = FreeNo;
    StoreWindow &win = storeWindow();

    DataInfo[s] = NewInfo[0];
    DataInfo[s].Enable = true;
    // Raised before CalcAverageData, so the levels it builds record the new entry count and
    // sampleLevels accepts them.
    ++entries[s];
    WinInfo[w].DataNo = s;

    const QString &fileName = src == SOURCE_UPLOAD ? SaveDialogFileName : OpenDialogFileName;
    slotFiles[s] = fileName;
    win.setInfoLabel(w, describeMeasurement(DataInfo[s], fileName, QLocale()));
    // Counted before CalcAverageData and CalcTimeGrid, because CalcTimeGrid gives 0 for a window
    // that is not yet open.
    ++WindowCount;

    CalcAverageData(s);

    WinInfo[w].SamplesPerPixel = 1;
    WinInfo[w].TimeGrid = CalcTimeGrid(w);
    WinInfo[w].LastPos = -1;
    win.resetScrollBar(w);

    if (WindowCount == 1) {
        CurDeviceType = NewInfo[0].DeviceType;
        win.setDispSelectVisible(false);
        win.setStatusText(deviceTypeText(NewInfo[0].DeviceType));
    } else {
        // With two windows open, the boxes of windows 2 and 3 are hidden.
        for (int i = WindowCount; i < SLOT_COUNT; ++i)
            win.setCHCheckBoxVisible(i, false);
        win.setDispSelectVisible(true);
    }

    // The interlock is cleared before checkCHCheckBox runs the box's click handler.
    win.uncheckInterlock();
    win.checkCHCheckBox(w);
    win.setCHCheckBoxVisible(w, true);
}
