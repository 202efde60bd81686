// A subcommand's options, read by QCommandLineParser and reported in keldra-tool's own words:
// "--name VALUE" and "--name=VALUE", flags, and the first fault as a usage error.
#pragma once

#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

// Reads an integer in lo..hi from text; false (value untouched) when it is not one.
bool intValue(const QString &text, int lo, int hi, int *value);

class ToolOptions
{
public:
    // Takes an option's value; an empty string when taken, else the usage error.
    using Take = std::function<QString(const QString &value)>;
    // A flag was given; an empty string when that is fine, else the usage error.
    using Set = std::function<QString()>;

    // usage: the subcommand's usage line, printed after a fault.
    explicit ToolOptions(const char *usage) : m_usage(usage) {}

    // "--name VALUE" or "--name=VALUE"; the word after "--name" is its value whatever it
    // looks like. missing: the usage error when nothing follows.
    void addValue(const QString &name, const QString &missing, Take take);
    // "--name" alone; a "=..." after it is ignored.
    void addFlag(const QString &name, Set set);
    // "--" ends the options (the words after it are arguments); without, "--" is an unknown
    // option.
    void setDashDashEndsOptions(bool ends) { m_dashDashEnds = ends; }
    // An unknown option is named without its "=...", and one with nothing after it is
    // reported as wanting a value (as a value option would be).
    void setUnknownWantsValue(bool wants) { m_unknownWantsValue = wants; }

    // Reads args (without the subcommand's name). Words with one leading dash ("-", "-x") are
    // arguments, as is an empty word. Returns 0, or EXIT_USAGE after printing the first fault
    // in the order of the words: an unknown option, a refused value or flag, a missing value.
    int parse(const QStringList &args);
    // The words that are not options, in their order.
    QStringList arguments() const { return m_arguments; }

private:
    struct Option
    {
        QString name;
        QString missing;
        Take take; // null for a flag
        Set set;
    };
    const Option *find(const QString &name) const;
    QStringList parserWords(const QStringList &args) const;
    QString restored(const QString &word) const;
    void read(QCommandLineParser &parser, const QStringList &words) const;
    qsizetype firstUnknown(const QCommandLineParser &parser, const QStringList &words) const;
    QString unknownOption(const QStringList &words, qsizetype at) const;
    QString optionFault(const QCommandLineParser &parser) const;

    const char *m_usage;
    QList<Option> m_options;
    bool m_dashDashEnds = false;
    bool m_unknownWantsValue = false;
    QStringList m_args;      // as given
    QStringList m_arguments; // the result
};
