// keldra-tool: the viewer's own procedures run from the command line, one subcommand each;
// output is JSON Lines on stdout.
#include "common/version.h"
#include "tools/keldra-tool/tool.h"

#include "files/inputfile.h"

#include <QCoreApplication>
#include <cstdio>
#include <cstring>
#include <new>

// The subcommands' entry points: each takes the words after its name and returns the exit status.
int runRead(const QStringList &args);
int runDecode(const QStringList &args);
int runCommand(const QStringList &args);
int runEncode(const QStringList &args);
int runExport(const QStringList &args);
int runMeasure(const QStringList &args);

namespace {

// One entry of the dispatch table; the first argument must equal name exactly.
struct Subcommand
{
    const char *name;
    const char *usage; // the whole usage line after "keldra-tool "
    int (*run)(const QStringList &args);
};

// One line per subcommand.
const Subcommand kSubcommands[] = {
    {"read", "read [--in-use N] [--shown-type T] FILE", runRead},
    {"decode", "decode --name NAME STREAM OUT", runDecode},
    {"command",
     "command upload|set|cancel|clear [--at \"YYYY-MM-DD hh:mm:ss.zzz\"] [--rate I --thick T --acc "
     "I --gyro I --autooff I]",
     runCommand},
    {"encode", "encode FILE STREAM", runEncode},
    {"export", "export --format snirf|edf|png|svg|pdf FILE OUT", runExport},
    {"measure",
     "measure [--samples I:J | --from hh:mm:ss[.zzz] --to hh:mm:ss[.zzz] | --events] [--baseline "
     "SECONDS] [--format json|csv] FILE",
     runMeasure},
};

// The usage lines on out: on stdout when asked for (--help), on stderr after a mistake.
void printUsage(std::FILE *out)
{
    std::fputs("usage:\n", out);
    for (const Subcommand &s : kSubcommands)
        std::fprintf(out, "  keldra-tool %s\n", s.usage);
    std::fputs("  keldra-tool --help\n", out);
    std::fputs("  keldra-tool --version\n", out);
    std::fputs("exit status: 0 done, 1 a file could not be read or written (a message on stderr),\n"
               "2 usage error, 3 read or export of a file holding more samples than a slot:\n"
               "the first 720000 were read (and exported), the rest left out (read's last\n"
               "line then carries \"cut\":true).\n",
               out);
}

// The whole usage list on stderr, and EXIT_USAGE for main to return.
int usage()
{
    printUsage(stderr);
    return EXIT_USAGE;
}

} // namespace

// One reason and one subcommand's usage line on stderr; returns EXIT_USAGE so a caller can return
// it directly.
int usageError(const char *usageLine, const QString &why)
{
    std::fprintf(stderr, "keldra-tool: %s\nusage: keldra-tool %s\n", qPrintable(why), usageLine);
    return EXIT_USAGE;
}

// Returns 0 when checkInputFile finds no problem, so a caller can test the result as a status.
// Otherwise it prints the cause and returns 1.
int inputFailure(const QString &path)
{
    const InputCheck check = checkInputFile(path);
    if (check.problem == InputProblem::None)
        return 0;
    std::fprintf(stderr, "keldra-tool: cannot read %s: %s\n", qPrintable(path),
                 qPrintable(check.cause));
    return 1;
}

int main(int argc, char *argv[])
{
    // Handled before QCoreApplication and the stdout buffer are set up.
    if (printVersionIfAsked(argc, argv, "keldra-tool"))
        return 0;
    QCoreApplication app(argc, argv);
    // setvbuf must come before any output on stdout. The buffer is static so it outlives this
    // function's frame, and its 64 KiB lets JSON lines leave in large blocks.
    static char out[1 << 16];
    std::setvbuf(stdout, out, _IOFBF, sizeof out);
    // mid(1) drops the program's own name.
    QStringList args = app.arguments().mid(1);
    if (args.isEmpty())
        return usage();
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        printUsage(stdout);
        std::fflush(stdout);
        return 0;
    }
    for (const Subcommand &s : kSubcommands) {
        if (name == QLatin1String(s.name)) {
            // Starts at 1 so that an out-of-memory escape from run still ends with status 1.
            int rc = 1;
            try {
                rc = s.run(args);
            } catch (const std::bad_alloc &) {
                // Whatever was being written has been removed on the way out.
                std::fprintf(stderr, "keldra-tool: %s: out of memory\n", s.name);
            }
            // Everything buffered is written before the status is returned, on success and on
            // failure alike.
            std::fflush(stdout);
            return rc;
        }
    }
    // An unknown name gets its own message and then the full usage list, with status EXIT_USAGE.
    std::fprintf(stderr, "keldra-tool: unknown subcommand \"%s\"\n", qPrintable(name));
    return usage();
}
