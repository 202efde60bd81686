// Cells of a measurement file's lines: the header checks of line 0, the date, channel and
// title lines, and the sample lines of a Vm731 file.
#include "files/columns.h"

#include "store/store.h"

#include "common/simd.h"
#include "files/scan/commas.h"
#include "files/scan/times.h"

#include <cstring>

namespace {

constexpr int RATE_MIN = 50, RATE_MAX = 5000; // ms
constexpr double FAT_MIN = 0, FAT_MAX = 11;   // mm
constexpr int ACC_RANGE_MIN = 2, ACC_RANGE_MAX = 16;
constexpr int GYR_RANGE_MIN = 125, GYR_RANGE_MAX = 2000;
constexpr size_t NAME_CELL_MIN = 2;  // sensor name and rate cells
constexpr size_t DATE_CELL_MIN = 10; // date-time cells
constexpr size_t MODEL_CHARS = 5;    // "Vm731"

// Throws rather than returning, so a bad cell ends the whole reading at once. The cell's text is
// copied into a QByteArray, so the error holds its own copy apart from the line buffer.
[[noreturn]] void fail(const LINE_BUFF_TYPE &line, int cell, FileValueError::Kind kind)
{
    const std::string_view t = cellText(line, cell);
    throw FileValueError{kind, line.fileLine, cell,
                         QByteArray(t.data(), static_cast<qsizetype>(t.size()))};
}

// A number cell the general way; a cell that holds no number ends the reading.
template <typename T>
KELDRA_NOINLINE void generalNumberCell(const LINE_BUFF_TYPE &line, int cell, T &value)
{
    // The general parser reads the full cellText. The quick path in numberCell falls back to it,
    // and a failure here throws a Number error rather than returning.
    if (!parseNumber(cellText(line, cell), value))
        fail(line, cell, FileValueError::Number);
}

// A number cell; the short cells of sample lines are read the quick way, in line.
template <typename T> inline void numberCell(const LINE_BUFF_TYPE &line, int cell, T &value)
{
    // The quick parse is tried only for a cell that exists and has 1 to SHORT_CELL_MAX characters.
    // Missing, empty and longer cells go to the general path, as does any short cell that
    // parseShortNumber rejects.
    if (cell < cellCount(line)) {
        const int len = line.len[cell];
        if (len >= 1 && len <= SHORT_CELL_MAX && parseShortNumber(cellWord(line, cell), len, value))
            return;
    }
    generalNumberCell(line, cell, value);
}

int intCell(const LINE_BUFF_TYPE &line, int cell)
{
    int v = 0;
    numberCell(line, cell, v);
    return v;
}

// Unlike intCell, this always takes the general path. It is used only for the thickness cell of
// the header, so speed does not matter here.
double doubleCell(const LINE_BUFF_TYPE &line, int cell)
{
    double v = 0;
    if (!parseNumber(cellText(line, cell), v))
        fail(line, cell, FileValueError::Number);
    return v;
}

// A value cell of a sample line: empty leaves the field 0.
inline float valueCell(const LINE_BUFF_TYPE &line, int cell)
{
    float v = 0;
    // A missing or empty cell gives 0 rather than an error. Only a non-empty cell that holds no
    // number throws.
    if (cell < cellCount(line) && line.len[cell] != 0)
        numberCell(line, cell, v);
    return v;
}

// StO2 in % into a fraction, through a double so that the quotient is rounded once.
inline float percentCell(const LINE_BUFF_TYPE &line, int cell)
{
    double v = 0;
    if (cell < cellCount(line) && line.len[cell] != 0)
        numberCell(line, cell, v);
    // Example: the cell "65.3" becomes 65.3 / 100 = 0.653 in double and is rounded to float once.
    // Dividing a float would round twice.
    return static_cast<float>(v / 100.0);
}

// Integers of text separated by seps in turn (see splitFields); a field that is no integer
// ends the reading.
void splitInts(const LINE_BUFF_TYPE &line, int cell, std::string_view text, const char *seps,
               int count, int *out, FileValueError::Kind kind)
{
    if (!splitFields(text, seps, count, out))
        fail(line, cell, kind);
}

void setName(DATA_INFO_TYPE &info, std::string_view name)
{
    // Names longer than DEVICE_NAME_MAX are cut. Log_Device must hold DEVICE_NAME_MAX + 1 chars
    // for the terminator written after them.
    const size_t n = std::min(name.size(), static_cast<size_t>(DEVICE_NAME_MAX));
    std::memcpy(info.Log_Device, name.data(), n);
    info.Log_Device[n] = '\0';
}

int modelOf(std::string_view name)
{
    // substr on a name shorter than MODEL_CHARS gives the whole name. So "Vm73" compares unequal
    // and counts as DEVICE_UNKNOWN.
    const std::string_view model = name.substr(0, MODEL_CHARS);
    if (model == "Vm731")
        return DEVICE_VM731;
    if (model == "Vm732")
        return DEVICE_VM732;
    return DEVICE_UNKNOWN;
}

// A thickness cell: not empty, a number from 0 to 11.
bool readFat(const LINE_BUFF_TYPE &line, int cell, double &fat)
{
    // The emptiness check comes first so that a blank thickness only leaves the bit unset. A
    // non-empty non-number still throws through doubleCell.
    if (cellText(line, cell).empty())
        return false;
    const double v = doubleCell(line, cell);
    // An out-of-range value leaves fat unchanged and returns false. Because of that, the header's
    // TH value bit stays clear.
    if (v < FAT_MIN || v > FAT_MAX)
        return false;
    fat = v;
    return true;
}

// A range cell: not empty, an integer from lo to hi.
bool readRange(const LINE_BUFF_TYPE &line, int cell, int lo, int hi, int32_t &range)
{
    if (cellText(line, cell).empty())
        return false;
    const int v = intCell(line, cell);
    if (v < lo || v > hi)
        return false;
    range = v;
    return true;
}

unsigned checkSecondChannel(const LINE_BUFF_TYPE &line, ReadStaging &st)
{
    // The second channel's header carries only S/N, name and TH cells. Its model, form, rate and
    // ranges are therefore copied from the first channel before anything is checked.
    const DATA_INFO_TYPE &first = st.info[0];
    DATA_INFO_TYPE &second = st.info[1];
    second.DeviceType = first.DeviceType;
    second.Rev2 = first.Rev2;
    second.Log_Rate = first.Log_Rate;
    second.Log_Range[0] = first.Log_Range[0];
    second.Log_Range[1] = first.Log_Range[1];
    second.NumCH = 0;
    // Returning 0 here means HEAD_SN2 is missing. checkHeader then finds the bits short of
    // HEAD_TWO_CHANNEL_FORM and rejects the header.
    if (cellText(line, 15) != "S/N")
        return 0;
    unsigned bits = HEAD_SN2;
    if (!cellText(line, 16).empty()) {
        bits |= HEAD_NAME2;
        setName(second, cellText(line, 16));
    }
    if (cellText(line, 17) == "TH")
        bits |= HEAD_TH2;
    if (readFat(line, 18, second.Log_FatThick))
        bits |= HEAD_TH2_VALUE;
    return bits;
}

bool checkHeader(const LINE_BUFF_TYPE &line, ReadStaging &st)
{
    // Defaults are set before any check, so even a rejected header leaves info[0] at unknown
    // model, one channel and not Rev2. The function returns true for an error.
    DATA_INFO_TYPE &info = st.info[0];
    info.DeviceType = DEVICE_UNKNOWN;
    info.NumCH = 1;
    info.Rev2 = false;
    const int cells = cellCount(line);
    if (cells < HEADER_CELLS_MIN || cellText(line, 0) != "S/N")
        return true;
    unsigned bits = HEAD_SN;
    const std::string_view name = cellText(line, 1);
    if (name.size() >= NAME_CELL_MIN) {
        bits |= HEAD_NAME;
        setName(info, name);
        info.DeviceType = modelOf(name);
        // An unrecognised model is rejected at once. The bit-set comparison below could otherwise
        // pass, since a name only has to be two characters long.
        if (info.DeviceType == DEVICE_UNKNOWN)
            return true;
    }
    if (cellText(line, 2) == "RATE")
        bits |= HEAD_RATE;
    // The rate cell must have at least NAME_CELL_MIN characters. A rate outside 50–5000 ms keeps
    // Log_Rate unchanged and leaves HEAD_RATE_VALUE clear.
    if (cellText(line, 3).size() >= NAME_CELL_MIN) {
        const int rate = intCell(line, 3);
        if (rate >= RATE_MIN && rate <= RATE_MAX) {
            info.Log_Rate = rate;
            bits |= HEAD_RATE_VALUE;
        }
    }
    if (cellText(line, 4) == "TH")
        bits |= HEAD_TH;
    if (readFat(line, 5, info.Log_FatThick))
        bits |= HEAD_TH_VALUE;
    if (cells >= HEADER_CELLS_STANDARD && cellText(line, 6) == "RANGE") {
        bits |= HEAD_RANGE;
        // Rev2 is set as soon as the RANGE keyword is found, even if the range values then fail.
        // In that case the form check below still reports an error.
        info.Rev2 = true;
        if (readRange(line, 7, ACC_RANGE_MIN, ACC_RANGE_MAX, info.Log_Range[0]))
            bits |= HEAD_ACC_RANGE;
        if (readRange(line, 8, GYR_RANGE_MIN, GYR_RANGE_MAX, info.Log_Range[1]))
            bits |= HEAD_GYR_RANGE;
    }
    if (cells >= HEADER_CELLS_TWO)
        bits |= checkSecondChannel(line, st);
    // The form is chosen by cell count. Example: 6 to 8 cells need exactly 0x3F (S/N, name, RATE,
    // rate, TH, thickness). 9 to 18 cells need 0x1FF, and 19 or more need all thirteen bits,
    // 0x1FFF. Any extra cells are ignored.
    const unsigned want = cells < HEADER_CELLS_STANDARD ? HEAD_SHORT_FORM
                          : cells < HEADER_CELLS_TWO    ? HEAD_STANDARD_FORM
                                                        : HEAD_TWO_CHANNEL_FORM;
    if (bits != want)
        return true;
    // NumCH is raised to 2 only after the full two-channel form matched. Later lines loop over
    // channels by this count.
    if (cells >= HEADER_CELLS_TWO)
        info.NumCH = 2;
    return false;
}

// Line 1 (START) or line 2 (END): one date-time per channel.
bool readDateLine(const LINE_BUFF_TYPE &line, bool start, ReadStaging &st)
{
    const std::string_view keyword = start ? "START" : "END";
    const bool rev2 = st.info[0].Rev2;
    for (int c = 0; c < st.info[0].NumCH; ++c) {
        const int keyCell = SECOND_CHANNEL_CELLS * c;
        // Rev2 files hold the keyword and the date in one cell, for example "START" followed by
        // the date. Other files put the date in the cell after the keyword. Channel c starts at
        // cell 15 × c.
        const int dateCell = rev2 ? keyCell : keyCell + 1;
        std::string_view text = cellText(line, dateCell);
        if (text.size() < DATE_CELL_MIN || !cellText(line, keyCell).starts_with(keyword))
            return true;
        if (rev2)
            text.remove_prefix(keyword.size());
        int v[6];
        // Six integers separated in turn by '/', '/', ' ', ':', ':'. A field that is not an
        // integer throws a DateTime error.
        splitInts(line, dateCell, text, "// ::", 6, v, FileValueError::DateTime);
        TDateTime value;
        // Integers that parse but form no valid date-time also throw, rather than returning true.
        if (!tryEncodeDateTime({v[0], v[1], v[2], v[3], v[4], v[5], 0}, &value))
            fail(line, dateCell, FileValueError::DateTime);
        (start ? st.info[c].Log_start : st.info[c].Log_end) = value;
    }
    return false;
}

bool checkChannelLine(const LINE_BUFF_TYPE &line, const ReadStaging &st)
{
    int channels = 0;
    // Every cell starting with "CH" counts. Example: a two-channel header followed by a line with
    // one CH cell is an error.
    for (int i = 0; i < cellCount(line); ++i)
        channels += cellText(line, i).starts_with("CH");
    return channels != st.info[0].NumCH;
}

// Consecutive sample lines often repeat the same time text. A short cell whose word and length
// match the memo reuses its encoded time and skips parsing.
TDateTime timeCell(LINE_BUFF_TYPE &line)
{
    constexpr int cell = sample_cell::TIME;
    const int len = line.len[cell];
    const bool isShort = len >= 1 && len <= SHORT_CELL_MAX;
    const uint64_t word = isShort ? cellWord(line, cell) : 0;
    if (isShort && line.lastTime.holds(word, len))
        return line.lastTime.time;
    int t[3];
    // Two quick formats are tried in turn before the general split into three "::"-separated
    // integers. For a long cell the word is 0.
    if (!writerTime(word, len, t) && !shortTime(word, len, t))
        splitInts(line, cell, cellText(line, cell), "::", 3, t, FileValueError::TimeOfDay);
    if (!isValidTime(t[0], t[1], t[2]))
        fail(line, cell, FileValueError::TimeOfDay);
    const TDateTime time = encodeTime(t[0], t[1], t[2]);
    // Only short cells are memoised, because only they have a word to compare.
    if (isShort)
        line.lastTime = {word, len, time};
    return time;
}

// A value cell the quick way: empty gives 0; false when it needs the general reading.
template <typename T> inline bool quickCell(const LINE_BUFF_TYPE &line, int cell, T &value)
{
    // An empty cell gives 0, as valueCell does. That keeps the quick and general paths in
    // agreement.
    const int len = line.len[cell];
    if (len == 0) {
        value = 0;
        return true;
    }
    return len <= SHORT_CELL_MAX && parseShortNumber(cellWord(line, cell), len, value);
}

// The BATT cell of channel c the quick way: the battery changes slowly, so a cell that
// repeats the channel's last one takes its value; false when it needs the general reading.
inline bool quickBatt(LINE_BUFF_TYPE &line, int c, float &value)
{
    const int cell = sample_cell::BATT + SECOND_CHANNEL_SHIFT * c;
    const int len = line.len[cell];
    if (len == 0) {
        value = 0;
        return true;
    }
    if (len > SHORT_CELL_MAX)
        return false;
    // Clears the word's low 8 × (SHORT_CELL_MAX − len) bits before it is compared with and stored
    // in the memo. With len equal to SHORT_CELL_MAX the shift is 0 and nothing is cleared.
    const uint64_t word = cellWord(line, cell) & (~uint64_t(0) << (8 * (SHORT_CELL_MAX - len)));
    CellMemo &memo = line.lastBatt[c];
    // Both length and word must match. The memo is per channel, so two channels' batteries never
    // share a value.
    if (len == memo.len && word == memo.word) {
        value = memo.value;
        return true;
    }
    // A failed parse leaves the memo as it was. The caller then reads the cell the general way.
    if (!parseShortNumber(word, len, value))
        return false;
    memo = {word, len, value};
    return true;
}

// The eleven value cells of a channel of the standard form (BATT and the ten after ERROR), all
// short, the quick way; false when the line lacks one or one needs the general reading (which
// then sets every value again).
bool quickValues(LINE_BUFF_TYPE &line, int c, SAMPLE_TYPE &s)
{
    using namespace sample_cell;
    const int k = SECOND_CHANNEL_SHIFT * c;
    // Example: channel 1 has k = 13, so its cells run to END + 13 = 28 cells.
    if (cellCount(line) < END + k)
        return false;
    double percent = 0;
    // Each step uses &= and not &&, so every cell is tried even after one fails. Whatever was set
    // is overwritten when readChannel falls back to the general reading.
    bool ok = quickCell(line, PERCENT + k, percent);
    ok &= quickBatt(line, c, s.Batt);
    for (int j = 0; j < AXES; ++j) {
        ok &= quickCell(line, NIRS + k + j, s.Nirs[j]);
        ok &= quickCell(line, ACC + k + j, s.Acc[j]);
        ok &= quickCell(line, GYR + k + j, s.Gyr[j]);
    }
    s.Nirs[3] = static_cast<float>(percent / 100.0); // as percentCell
    return ok;
}

void readChannel(LINE_BUFF_TYPE &line, int c, ReadStaging &st)
{
    using namespace sample_cell;
    SAMPLE_TYPE &s = st.sample[c];
    const int k = SECOND_CHANNEL_SHIFT * c;
    // Marks for the second channel need both a two-channel header and a slot for it (freeNo2 not
    // −1).
    const bool two = st.info[0].NumCH == 2 && st.freeNo2 != -1;
    s.Status = 0;
    // The arrays are zeroed first so that a short-form line leaves Nirs[0..1], Acc and Gyr at 0.
    std::memset(s.Nirs, 0, sizeof s.Nirs);
    std::memset(s.Acc, 0, sizeof s.Acc);
    std::memset(s.Gyr, 0, sizeof s.Gyr);

    const std::string_view event = cellText(line, EVENT + k);
    if (event.size() >= 2 && event[0] == 'S') {
        if (c == 0) {
            st.addEvent(st.freeNo);
            // "S1" in the first channel's cell marks the second channel too.
            if (two && event[1] == '1')
                st.addEvent(st.freeNo2);
        } else if (two) {
            st.addEvent(st.freeNo2);
        }
    }
    if (cellText(line, ERROR + k).starts_with('E'))
        s.Status |= STATUS_FILE_ERROR;
    // The quick path applies only to the standard form. The short form's cells are laid out
    // differently.
    if (st.info[0].Rev2 && quickValues(line, c, s))
        return;
    s.Batt = valueCell(line, BATT + k);
    if (!st.info[0].Rev2) {
        s.Nirs[2] = valueCell(line, SHORT_NIRS + k);
        s.Nirs[3] = percentCell(line, SHORT_PERCENT + k);
        return;
    }
    for (int j = 0; j < AXES; ++j)
        s.Nirs[j] = valueCell(line, NIRS + k + j);
    s.Nirs[3] = percentCell(line, PERCENT + k);
    for (int j = 0; j < AXES; ++j) {
        s.Acc[j] = valueCell(line, ACC + k + j);
        s.Gyr[j] = valueCell(line, GYR + k + j);
    }
}

bool readSampleLine(LINE_BUFF_TYPE &line, ReadStaging &st)
{
    // A line with fewer than SAMPLE_CELLS_MIN cells is an error rather than being read with
    // blanks.
    if (cellCount(line) < SAMPLE_CELLS_MIN)
        return true;
    SAMPLE_TYPE *const sample = st.sample;
    sample[0].Time = timeCell(line);
    sample[0].Seq = intCell(line, sample_cell::SEQ);
    // The second channel takes its time and sequence from the first channel's cells. A sample line
    // has only one time cell and one SEQ cell.
    sample[1].Time = sample[0].Time;
    sample[1].Seq = sample[0].Seq;
    for (int c = 0; c < st.info[0].NumCH && c < CHANNEL_MAX; ++c)
        readChannel(line, c, st);
    return false;
}

} // namespace

void SplitColumns(LINE_BUFF_TYPE &line)
{
    line.str = std::string_view(line.buff, static_cast<size_t>(line.n));
    line.cn = splitCommasBlocks(line.buff, line.n, line.pos, line.len, CELL_MAX);
}

void ReadStaging::addEvent(int slot)
{
    // With a notes list set, marks are collected for the caller instead of entering the store's
    // event lists.
    if (marks)
        marks->push_back({info[0].Ex_count, slot});
    else
        AddEvent(slot, info[0].Ex_count);
}

ReadStaging ReadStaging::store()
{
    // The store's pointers and slot numbers are taken as they stand at the call. Later changes to
    // FreeNo or CurDeviceType are not seen by this copy.
    ReadStaging st;
    st.info = NewInfo;
    st.sample = NewSample;
    st.freeNo = FreeNo;
    st.freeNo2 = FreeNo2;
    st.deviceType = CurDeviceType;
    return st;
}

bool GetColumn(LINE_BUFF_TYPE &line, ReadStaging &st)
{
    // An empty line is reported as an error before splitting.
    if (line.n == 0)
        return true;
    SplitColumns(line);
    if (line.ln == 0) {
        line.lastTime = {}; // a new file
        line.lastBatt[0] = line.lastBatt[1] = {};
        return checkHeader(line, st);
    }
    switch (st.deviceType) {
    case DEVICE_VM731:
        return GetColumn731(line, st);
    case DEVICE_VM732:
        return GetColumn732(line);
    default:
        return true;
    }
}

bool GetColumn(LINE_BUFF_TYPE &line)
{
    ReadStaging st = ReadStaging::store();
    return GetColumn(line, st);
}

bool GetColumn731(LINE_BUFF_TYPE &line, ReadStaging &st)
{
    switch (line.ln) {
    case 0:
        return false;
    case 1:
    case 2:
        return readDateLine(line, line.ln == 1, st);
    case 3:
        return checkChannelLine(line, st);
    case 4:
        // The title line must have at least SAMPLE_CELLS_MIN cells and "TIME" in its first cell.
        return cellCount(line) < SAMPLE_CELLS_MIN || cellText(line, sample_cell::TIME) != "TIME";
    default:
        return readSampleLine(line, st);
    }
}

bool GetColumn731(LINE_BUFF_TYPE &line)
{
    ReadStaging st = ReadStaging::store();
    return GetColumn731(line, st);
}

bool GetColumn732(LINE_BUFF_TYPE &)
{
    // Every line is accepted without reading any cells.
    return false;
}
