// A subcommand's options: QCommandLineParser reads them; the faults are reported as
// keldra-tool always has.
#include "tools/keldra-tool/options.h"

#include "tools/keldra-tool/tool.h"

#include <QHash>

namespace {

// Stands for a word the parser must take as it stands: QCommandLineParser reads "-x" as short
// options and "--" as the end of options, where keldra-tool has no short options and some
// subcommands have no end marker. No command-line word holds a NUL.
const QChar kStandIn = QChar(u'\0');

} // namespace

bool intValue(const QString &text, int lo, int hi, int *value)
{
    bool ok = false;
    const int v = text.toInt(&ok);
    if (!ok || v < lo || v > hi)
        return false;
    *value = v;
    return true;
}

void ToolOptions::addValue(const QString &name, const QString &missing, Take take)
{
    m_options.append({name, missing, std::move(take), {}});
}

void ToolOptions::addFlag(const QString &name, Set set)
{
    m_options.append({name, {}, {}, std::move(set)});
}

const ToolOptions::Option *ToolOptions::find(const QString &name) const
{
    for (const Option &o : m_options) {
        if (o.name == name)
            return &o;
    }
    return nullptr;
}

// args with the words the parser would misread replaced by stand-ins that restored() turns
// back: "-x" by a word it takes as an argument, "--" (where it does not end the options) by an
// option it does not know.
QStringList ToolOptions::parserWords(const QStringList &args) const
{
    QStringList words;
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString &a = args[i];
        const QString standIn = kStandIn + QString::number(i);
        if (a.startsWith(u'-') && !a.startsWith(QLatin1String("--")))
            words << standIn;
        else if (a == QLatin1String("--") && !m_dashDashEnds)
            words << QLatin1String("--") + standIn;
        else
            words << a;
    }
    return words;
}

QString ToolOptions::restored(const QString &word) const
{
    const qsizetype at = word.startsWith(kStandIn)                         ? 1
                         : word.startsWith(QLatin1String("--") + kStandIn) ? 3
                                                                           : -1;
    return at < 0 ? word : m_args.value(word.mid(at).toInt());
}

qsizetype ToolOptions::firstUnknown(const QCommandLineParser &parser,
                                    const QStringList &words) const
{
    if (parser.unknownOptionNames().isEmpty())
        return -1;
    const QString option = QLatin1String("--") + parser.unknownOptionNames().constFirst();
    for (qsizetype i = 0; i < words.size(); ++i) {
        if (words[i] == option || words[i].startsWith(option + u'='))
            return i;
    }
    return -1;
}

QString ToolOptions::unknownOption(const QStringList &words, qsizetype at) const
{
    const QString given = restored(words[at]);
    if (!m_unknownWantsValue)
        return QStringLiteral("unknown option %1").arg(given);
    if (!given.contains(u'=') && at + 1 == words.size())
        return QStringLiteral("%1 needs a value").arg(given);
    return QStringLiteral("unknown option %1").arg(given.section(u'=', 0, 0));
}

// Every option given, in order: the first value or flag refused, or a missing value.
QString ToolOptions::optionFault(const QCommandLineParser &parser) const
{
    QHash<QString, qsizetype> taken;
    for (const QString &name : parser.optionNames()) {
        const Option *option = find(name);
        if (!option)
            continue;
        QString problem;
        if (!option->take) {
            problem = option->set();
        } else {
            const QStringList values = parser.values(name);
            qsizetype &next = taken[name];
            problem =
                next < values.size() ? option->take(restored(values[next++])) : option->missing;
        }
        if (!problem.isEmpty())
            return problem;
    }
    return {};
}

void ToolOptions::read(QCommandLineParser &parser, const QStringList &words) const
{
    for (const Option &o : m_options) {
        parser.addOption(o.take ? QCommandLineOption(o.name, QString(), QStringLiteral("value"))
                                : QCommandLineOption(o.name));
    }
    // Its own verdict is not used: the faults are read from what it found.
    parser.parse(QStringList{QStringLiteral("keldra-tool")} + words);
}

int ToolOptions::parse(const QStringList &args)
{
    m_args = args;
    m_arguments.clear();
    const QStringList words = parserWords(args);
    QCommandLineParser parser;
    read(parser, words);
    QString fault;
    if (const qsizetype unknown = firstUnknown(parser, words); unknown >= 0) {
        // The words are taken in order: a refused value before the unknown option comes first.
        QCommandLineParser before;
        read(before, words.first(unknown));
        fault = optionFault(before);
        if (fault.isEmpty())
            fault = unknownOption(words, unknown);
    } else {
        fault = optionFault(parser);
    }
    if (!fault.isEmpty())
        return usageError(m_usage, fault);
    for (const QString &word : parser.positionalArguments())
        m_arguments << restored(word);
    return 0;
}
