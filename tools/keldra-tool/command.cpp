// keldra-tool command: the bytes of the one write the viewer makes to the sensor for an
// upload, a set-up, a cancel or a clear.
#include "device/commands.h"
#include "device/protocol.h"
#include "tools/keldra-tool/jsonout.h"
#include "tools/keldra-tool/options.h"
#include "tools/keldra-tool/tool.h"

#include <QDateTime>

namespace {

// The usage text printed with every usage error of this command.
const char kUsage[] = "command upload|set|cancel|clear [--at \"YYYY-MM-DD hh:mm:ss.zzz\"] "
                      "[--rate I --thick T --acc I --gyro I --autooff I]";

// Tries the format with milliseconds first, then without it. The first valid parse is stored in
// *at. If neither format parses, *at is left unchanged and false is returned.
bool parseAt(const QString &text, QDateTime *at)
{
    for (const char *format : {"yyyy-MM-dd hh:mm:ss.zzz", "yyyy-MM-dd hh:mm:ss"}) {
        const QDateTime t = QDateTime::fromString(text, QLatin1String(format));
        if (t.isValid()) {
            *at = t;
            return true;
        }
    }
    return false;
}

// One numeric option: its name without the dashes, an inclusive range lo..hi, and where the parsed
// number is stored.
struct IntOption
{
    const char *name;
    int lo, hi;
    int *value;
};

} // namespace

int runCommand(const QStringList &args)
{
    // Without --at, the command carries the current local time.
    QDateTime at = QDateTime::currentDateTime();
    int rate = 0, thick = THICK_DEFAULT, acc = 0, gyro = 0, autoOff = 0;
    const IntOption numbers[] = {{"rate", 0, RATE_CODE_COUNT - 1, &rate},
                                 {"thick", THICK_MIN, THICK_MAX, &thick},
                                 {"acc", 0, ACC_CODE_COUNT - 1, &acc},
                                 {"gyro", 0, GYRO_CODE_COUNT - 1, &gyro},
                                 {"autooff", 0, AUTO_OFF_CODE_COUNT - 1, &autoOff}};
    // Set by any numeric option, so that kinds other than set can refuse them.
    bool conditions = false;
    ToolOptions options(kUsage);
    const QString atProblem = QStringLiteral("--at needs \"YYYY-MM-DD hh:mm:ss.zzz\"");
    options.addValue(QStringLiteral("at"), atProblem,
                     [&](const QString &v) { return parseAt(v, &at) ? QString() : atProblem; });
    for (const IntOption &o : numbers) {
        const QString problem = QStringLiteral("--%1 needs a number from %2 to %3")
                                    .arg(QLatin1String(o.name))
                                    .arg(o.lo)
                                    .arg(o.hi);
        // The lambda copies o and problem because parse calls it after this loop iteration has
        // ended. conditions is captured by reference so the lambda can set it.
        options.addValue(QLatin1String(o.name), problem,
                         [&conditions, o, problem](const QString &v) {
                             // Set before the range check, so even a rejected value counts as a
                             // condition.
                             conditions = true;
                             return intValue(v, o.lo, o.hi, o.value) ? QString() : problem;
                         });
    }
    // A nonzero status from parse is returned unchanged.
    if (const int rc = options.parse(args))
        return rc;
    const QStringList kinds = options.arguments();
    if (kinds.size() != 1)
        return usageError(kUsage, QStringLiteral("exactly one KIND is needed"));
    const QString kind = kinds[0];
    // Refused even when the given values equal the defaults.
    if (conditions && kind != QLatin1String("set"))
        return usageError(kUsage, QStringLiteral("the conditions belong to set only"));

    // upload and set pass true to commandBytes; cancel and clear pass false.
    QByteArray bytes;
    if (kind == QLatin1String("upload"))
        bytes = commandBytes(QLatin1String(COMMAND_UPLOAD), true, at);
    else if (kind == QLatin1String("set"))
        bytes = commandBytes(setupCommand(rate, thick, acc, gyro, autoOff), true, at);
    else if (kind == QLatin1String("cancel"))
        bytes = commandBytes(QLatin1String(COMMAND_CANCEL), false, at);
    else if (kind == QLatin1String("clear"))
        bytes = commandBytes(QLatin1String(COMMAND_CLEAR), false, at);
    else
        return usageError(kUsage, QStringLiteral("unknown KIND %1").arg(kind));
    // Prints one JSON object whose "bytes" field is the command written as hex.
    printLine("{\"bytes\":" + jsonString(hexBytes(bytes)) + '}');
    return 0;
}
