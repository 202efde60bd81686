// keldra-tool measure: reads a measurement file as the Open command does and prints the
// statistics and recovery kinetics of spans of its recording, as JSON Lines or one CSV table.
#include "files/reader.h"
#include "measure/intervals.h"
#include "measure/kinetics.h"
#include "measure/measureindex.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tools/keldra-tool/options.h"
#include "tools/keldra-tool/tool.h"

#include <QFileInfo>
#include <QRegularExpression>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// Passed both to ToolOptions and to usageError, so every fault prints this line; it matches the
// main table's entry.
const char kUsage[] = "measure [--samples I:J | --from hh:mm:ss[.zzz] --to hh:mm:ss[.zzz] | "
                      "--events] [--baseline SECONDS] [--format json|csv] FILE";

// Whole is the default and means that no span option was given.
enum class SpanChoice { Whole, Samples, Clock, Events };

struct Options
{
    SpanChoice choice = SpanChoice::Whole;
    int first = 0, last = 0;      // --samples
    int64_t fromMs = 0, toMs = 0; // --from, --to
    // Both --from and --to set the Clock choice, so these record which of them was seen; one alone
    // is refused in parseOptions.
    bool haveFrom = false, haveTo = false;
    double baseline = BASELINE_SECONDS;
    bool csv = false;
    QString file;
};

// Prints the message and returns 1, the status for a file that could not be read or measured.
int failure(const QString &why)
{
    std::fprintf(stderr, "keldra-tool: %s\n", qPrintable(why));
    return 1;
}

// Up to 12 significant digits (the samples hold 7), "null" when absent or not finite.
QByteArray number(std::optional<double> v)
{
    if (!v || !std::isfinite(*v))
        return QByteArrayLiteral("null");
    // 'g' with 12 digits rounds longer values: 0.1234567890123 prints as 0.123456789012.
    return QByteArray::number(*v == 0 ? 0.0 : *v, 'g', 12); // no "-0"
}

// A sample's value as the 32-bit float it is held in (StO2: its percentage rounded to one):
// the text the file gave, not the float's binary expansion.
QByteArray sampleValue(std::optional<double> v)
{
    // Narrowing to float and writing the shortest float text gives back the stored digits: a value
    // held as 0.1f, widened to 0.100000001490116…, prints as 0.1.
    if (!v || !std::isfinite(*v))
        return QByteArrayLiteral("null");
    char buf[32];
    const float f = *v == 0 ? 0.0f : float(*v); // no "-0"
    const auto r = std::to_chars(buf, buf + sizeof buf, f);
    return QByteArray(buf, qsizetype(r.ptr - buf));
}

QByteArray index(int i)
{
    // A negative index means there is no such sample and prints as null.
    return i < 0 ? QByteArrayLiteral("null") : QByteArray::number(i);
}

const QString kOneSpan = QStringLiteral("choose one of --samples, --from/--to and --events");

// Takes c as the span's choice unless another was made; false then.
bool chooseSpan(Options &o, SpanChoice c)
{
    // Making the same choice again is allowed. This lets --from and --to both pick Clock, and a
    // repeated --samples takes the later value.
    if (o.choice != SpanChoice::Whole && o.choice != c)
        return false;
    o.choice = c;
    return true;
}

QString needsValue(const char *name)
{
    return QStringLiteral("%1 needs a value").arg(QLatin1String(name));
}

// --events, --samples, --from and --to.
void addSpanOptions(ToolOptions &options, Options &o)
{
    options.addFlag(QStringLiteral("events"),
                    [&o] { return chooseSpan(o, SpanChoice::Events) ? QString() : kOneSpan; });
    options.addValue(
        QStringLiteral("samples"), needsValue("--samples"), [&o](const QString &value) {
            // At most nine digits on each side keeps toInt within int range. Negative numbers pass
            // here and are refused in spansOf with the recording's range.
            static const QRegularExpression re(QStringLiteral("^(-?\\d{1,9}):(-?\\d{1,9})$"));
            const QRegularExpressionMatch m = re.match(value);
            if (!m.hasMatch())
                return QStringLiteral("--samples needs I:J, two sample numbers");
            // A malformed value reports its format before any clash with another span option.
            if (!chooseSpan(o, SpanChoice::Samples))
                return kOneSpan;
            o.first = m.captured(1).toInt();
            o.last = m.captured(2).toInt();
            return QString();
        });
    // name points at a string literal, so the lambda may keep it; name + 2 registers the option
    // without its "--".
    for (const char *name : {"--from", "--to"}) {
        const bool from = std::strcmp(name, "--from") == 0;
        options.addValue(QLatin1String(name + 2), needsValue(name),
                         [&o, name, from](const QString &value) {
                             const std::optional<int64_t> ms = parseClockTime(value);
                             if (!ms)
                                 return QStringLiteral("%1 needs a clock time hh:mm:ss[.zzz]")
                                     .arg(QLatin1String(name));
                             if (!chooseSpan(o, SpanChoice::Clock))
                                 return kOneSpan;
                             (from ? o.fromMs : o.toMs) = *ms;
                             (from ? o.haveFrom : o.haveTo) = true;
                             return QString();
                         });
    }
}

// Parses the options; 0 on success, else EXIT_USAGE after the usage error.
int parseOptions(const QStringList &args, Options &o)
{
    ToolOptions options(kUsage);
    // Lets a FILE that starts with "--" be given after "--".
    options.setDashDashEndsOptions(true);
    // An unknown option is reported without its "=...", and an unknown last word is reported as
    // needing a value.
    options.setUnknownWantsValue(true);
    addSpanOptions(options, o);
    options.addValue(
        QStringLiteral("baseline"), needsValue("--baseline"), [&o](const QString &value) {
            bool ok = false;
            o.baseline = value.toDouble(&ok);
            // The !(>= 0) form also refuses NaN. The values accepted run from 0 to 1e7 seconds.
            if (!ok || !(o.baseline >= 0) || o.baseline > 1e7)
                return QStringLiteral("--baseline needs a number of seconds, 0 or more");
            return QString();
        });
    options.addValue(QStringLiteral("format"), needsValue("--format"), [&o](const QString &value) {
        if (value != QLatin1String("json") && value != QLatin1String("csv"))
            return QStringLiteral("--format must be json or csv");
        o.csv = value == QLatin1String("csv");
        return QString();
    });
    // parse has already printed the fault, and its nonzero return is EXIT_USAGE.
    if (const int rc = options.parse(args))
        return rc;
    const QStringList files = options.arguments();
    // Clock is chosen once either option is seen, but the span needs both ends.
    if (o.choice == SpanChoice::Clock && !(o.haveFrom && o.haveTo))
        return usageError(kUsage, QStringLiteral("--from and --to go together"));
    // An empty word is an argument to ToolOptions, so it is refused here.
    if (files.size() != 1 || files[0].isEmpty())
        return usageError(kUsage, QStringLiteral("exactly one FILE is needed"));
    o.file = files[0];
    return 0;
}

// Reads the file into the store as the viewer's Open command does; the slot of its (first)
// recording, or -1 with the reason printed.
int readFile(const QString &file)
{
    // Anything formatted or parsed through the default QLocale then uses the C locale, whatever
    // the environment.
    QLocale::setDefault(QLocale::c());
    // Static, so it is built once; the store points at it only between the two setStoreWindow
    // calls.
    static HeadlessWindow window;
    setStoreWindow(&window);
    // Starts from an empty store, so the file's recording lands in the first window.
    ResetStore();
    ScriptedPrompts prompts;
    // The scripted Open dialog answers with the absolute path.
    prompts.openAnswers << QFileInfo(file).absoluteFilePath();
    OpenMeasurementFile(prompts);
    setStoreWindow(nullptr);
    const QString said = prompts.messages().join(QStringLiteral(" / "));
    // No window means nothing was entered; the prompts' messages then say why.
    if (WindowCount == 0) {
        failure(QStringLiteral("cannot read %1: %2")
                    .arg(file, said.isEmpty() ? QStringLiteral("no samples") : said));
        return -1;
    }
    if (!said.isEmpty()) // e.g. a recording cut at the slot's size: measured as read
        std::fprintf(stderr, "keldra-tool: %s: %s\n", qPrintable(file), qPrintable(said));
    if (WindowCount > 1)
        std::fprintf(stderr, "keldra-tool: %s: the first channel is measured\n", qPrintable(file));
    // Only the first window's recording is measured, as the note above reports.
    return WinInfo[0].DataNo;
}

// The spans asked for, or an empty list with the problem printed.
QList<SampleSpan> spansOf(const Options &o, int slot)
{
    const DATA_INFO_TYPE &info = DataInfo[slot];
    const int count = info.Ex_count;
    switch (o.choice) {
    case SpanChoice::Whole:
        return {{0, count - 1}};
    case SpanChoice::Events:
        return eventIntervals(slot);
    case SpanChoice::Samples:
        // The reversed check comes first. Then, with 100 samples, 0:100 is refused because the
        // last index is 99.
        if (o.first > o.last) {
            failure(QStringLiteral("the span %1:%2 is reversed").arg(o.first).arg(o.last));
            return {};
        }
        if (o.first < 0 || o.last >= count) {
            failure(QStringLiteral("the span %1:%2 reaches outside the recording (samples 0 to %3)")
                        .arg(o.first)
                        .arg(o.last)
                        .arg(count - 1));
            return {};
        }
        return {{o.first, o.last}};
    case SpanChoice::Clock: {
        // spanOfClockTimes gives either a span or a problem text to print.
        const ClockSpan c = spanOfClockTimes(info, o.fromMs, o.toMs);
        if (!c.span) {
            failure(c.problem);
            return {};
        }
        return {*c.span};
    }
    }
    // Not reached for any SpanChoice value; it only ends the function for the compiler.
    return {};
}

struct Row
{
    MeasureSeries series;
    SeriesStats stats;
    std::optional<Kinetics> kinetics;
};

// One row per series, in the index's order. Kinetics is computed only for NIRS series; the others
// keep nullopt, which prints as null in JSON and as empty cells in CSV.
QList<Row> rowsOf(const MeasureIndex &index, SampleSpan span, double baseline)
{
    QList<Row> rows;
    for (MeasureSeries s : index.series()) {
        Row r{s, index.stats(s, span), std::nullopt};
        if (isNirsSeries(s))
            r.kinetics = recoveryKinetics(index, s, span, baseline);
        rows.append(r);
    }
    return rows;
}

QByteArray kineticsJson(const std::optional<Kinetics> &k)
{
    if (!k)
        return QByteArrayLiteral("null");
    return "{\"extreme\": " + sampleValue(k->extreme) + ", \"extreme_at\": " + index(k->extremeAt) +
           ", \"baseline\": " + number(k->baseline) + ", \"t_half_s\": " + number(k->tHalfS) +
           ", \"tau_s\": " + number(k->tauS) + ", \"r2\": " + number(k->r2) + '}';
}

QByteArray seriesJson(const Row &r)
{
    const SeriesStats &s = r.stats;
    return "{\"n\": " + QByteArray::number(s.n) +
           ", \"left_out\": " + QByteArray::number(s.leftOut) + ", \"mean\": " + number(s.mean) +
           ", \"sd\": " + number(s.sd) + ", \"min\": " + sampleValue(s.min) +
           ", \"min_at\": " + index(s.minAt) + ", \"max\": " + sampleValue(s.max) +
           ", \"max_at\": " + index(s.maxAt) + ", \"first\": " + sampleValue(s.first) +
           ", \"last\": " + sampleValue(s.last) + ", \"delta\": " + number(s.delta) +
           ", \"slope_per_min\": " + number(s.slopePerMin) +
           ", \"kinetics\": " + kineticsJson(r.kinetics) + '}';
}

// No escaping: it is used only on clockText output.
QByteArray quoted(const QString &text)
{
    return '"' + text.toUtf8() + '"';
}

// One JSON line per span. The series object is keyed by seriesLabel, in the order of rows.
void printJson(const DATA_INFO_TYPE &info, SampleSpan span, const QList<Row> &rows)
{
    QByteArray line = "{\"span\": {\"from\": " + QByteArray::number(span.from) +
                      ", \"to\": " + QByteArray::number(span.to) +
                      ", \"start\": " + quoted(clockText(sampleClock(info, span.from))) +
                      ", \"end\": " + quoted(clockText(sampleClock(info, span.to))) +
                      ", \"duration_s\": " + number(spanSeconds(span, info.Log_Rate)) +
                      "}, \"series\": {";
    for (qsizetype k = 0; k < rows.size(); ++k) {
        if (k)
            line += ", ";
        line += '"' + QByteArray(seriesLabel(rows[k].series)) + "\": " + seriesJson(rows[k]);
    }
    line += "}}\n";
    std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
}

// The column order must match printCsv: the five span cells, label, unit, then the cells array in
// order.
const char kCsvHeader[] =
    "from,to,start,end,duration_s,series,unit,n,left_out,mean,sd,min,min_at,max,max_at,first,"
    "last,delta,slope_per_min,extreme,extreme_at,baseline,t_half_s,tau_s,r2\n";

// A CSV cell: empty for an absent value.
QByteArray cell(const QByteArray &json)
{
    // Turns the JSON "null" of number, sampleValue and index into an empty CSV cell.
    return json == "null" ? QByteArray() : json;
}

void printCsv(const DATA_INFO_TYPE &info, SampleSpan span, const QList<Row> &rows)
{
    const QByteArray spanCells = QByteArray::number(span.from) + ',' + QByteArray::number(span.to) +
                                 ',' + clockText(sampleClock(info, span.from)).toUtf8() + ',' +
                                 clockText(sampleClock(info, span.to)).toUtf8() + ',' +
                                 number(spanSeconds(span, info.Log_Rate));
    for (const Row &r : rows) {
        const SeriesStats &s = r.stats;
        // A row without kinetics uses a default Kinetics, so every row prints the same number of
        // cells.
        const Kinetics k = r.kinetics.value_or(Kinetics{});
        const QByteArray cells[] = {QByteArray::number(s.n), QByteArray::number(s.leftOut),
                                    number(s.mean),          number(s.sd),
                                    sampleValue(s.min),      index(s.minAt),
                                    sampleValue(s.max),      index(s.maxAt),
                                    sampleValue(s.first),    sampleValue(s.last),
                                    number(s.delta),         number(s.slopePerMin),
                                    sampleValue(k.extreme),  index(k.extremeAt),
                                    number(k.baseline),      number(k.tHalfS),
                                    number(k.tauS),          number(k.r2)};
        // The label and unit are written unquoted.
        QByteArray line = spanCells + ',' + seriesLabel(r.series) + ',' + seriesUnit(r.series);
        for (const QByteArray &c : cells)
            line += ',' + cell(c);
        line += '\n';
        std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
    }
}

} // namespace

int runMeasure(const QStringList &args)
{
    Options o;
    if (const int rc = parseOptions(args, o))
        return rc;
    // A missing path, a folder or a device fails here with status 1, before the store is touched.
    if (!QFileInfo(o.file).isFile())
        return failure(QStringLiteral("cannot read %1: no such file").arg(o.file));
    const int slot = readFile(o.file);
    if (slot < 0)
        return 1;
    const QList<SampleSpan> spans = spansOf(o, slot);
    if (spans.isEmpty())
        return 1;
    const MeasureIndex &index = measureIndex(slot);
    // The header is printed once, ahead of the rows of all spans.
    if (o.csv)
        std::fputs(kCsvHeader, stdout);
    // With --events there is one span per interval, each with its own rows and lines.
    for (const SampleSpan &span : spans) {
        const QList<Row> rows = rowsOf(index, span, o.baseline);
        if (o.csv)
            printCsv(DataInfo[slot], span, rows);
        else
            printJson(DataInfo[slot], span, rows);
    }
    return 0;
}
