// keldra-tool decode: an upload stream fed to the viewer's frame receiver as if it came from
// the named sensor; prints the progress texts, messages, the save, its read-back and the
// entered recording.
#include "device/linksession.h"
#include "device/packetdecoder.h"
#include "files/inputfile.h"
#include "files/writer.h"
#include "sim/headlessconnectview.h"
#include "sim/scriptedprompts.h"
#include "sim/simulatedcentral.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tools/keldra-tool/jsonout.h"
#include "tools/keldra-tool/options.h"
#include "tools/keldra-tool/tool.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <cstdio>

namespace {

const char kUsage[] = "decode --name NAME STREAM OUT";

// Prints every measurement entered, once it is shown in its window.
class DecodeWindow : public HeadlessWindow
{
public:
    void checkCHCheckBox(int w) override
    {
        HeadlessWindow::checkCHCheckBox(w);
        const int slot = WinInfo[w].DataNo;
        const DATA_INFO_TYPE &info = DataInfo[slot];
        printLine("{\"entered\":" + headerObject(slot, w, info, infoLabels[w]) + '}');
        for (int i = 0; i < info.Ex_count; ++i)
            printLine(sampleObject(SampleData[slot][i], true));
    }
};

bool isMessage(ScriptedPrompts::Kind kind)
{
    using K = ScriptedPrompts::Kind;
    return kind == K::Notice || kind == K::Error || kind == K::Caution || kind == K::PlatformError;
}

} // namespace

int runDecode(const QStringList &args)
{
    QString name;
    bool named = false;
    ToolOptions options(kUsage);
    options.addValue(QStringLiteral("name"), QStringLiteral("--name needs the sensor's name"),
                     [&](const QString &v) {
                         name = v;
                         named = true;
                         return QString();
                     });
    if (const int rc = options.parse(args))
        return rc;
    const QStringList files = options.arguments();
    if (!named)
        return usageError(kUsage, QStringLiteral("--name is needed"));
    if (files.size() != 2)
        return usageError(kUsage, QStringLiteral("STREAM and OUT are needed"));
    QFile stream;
    if (const InputCheck c = openInputFile(stream, files[0]); c.problem != InputProblem::None) {
        std::fprintf(stderr, "keldra-tool: cannot read %s: %s\n", qPrintable(files[0]),
                     qPrintable(c.cause));
        return 1;
    }
    const QByteArray bytes = stream.readAll();
    const QString out = QFileInfo(files[1]).absoluteFilePath();

    QLocale::setDefault(QLocale::c());
    DecodeWindow window;
    setStoreWindow(&window);
    ResetStore();
    SetFreeNo();

    ScriptedPrompts prompts;
    prompts.saveAnswers << out;
    prompts.cautionAnswers << true; // an existing OUT is overwritten
    prompts.onShown = [](const ScriptedPrompts::Shown &shown) {
        if (isMessage(shown.kind))
            printLine("{\"message\":" + jsonString(shown.text) + '}');
    };
    HeadlessConnectView view;
    view.onProgress = [](const QString &text) {
        printLine("{\"progress\":" + jsonString(text) + '}');
    };
    SimulatedCentral noLink;
    PacketDecoder decoder;
    LinkSession session(noLink, decoder, prompts, view);
    // A save that fails, or a saved file that does not read back as the recording (reported
    // in an error message), ends the tool with status 1.
    bool failed = false;
    qsizetype shownAtSave = -1;
    session.setSaver([&](Prompts &p) {
        const bool saved = Save(p);
        printLine((saved ? "{\"saved\":" : "{\"failed\":") + jsonString(out) + '}');
        failed = !saved;
        shownAtSave = prompts.shown.size();
        return saved;
    });
    // The read-back that decides whether the sensor may be cleared, as the Connect dialog
    // runs it after a good save.
    session.setClearCheck([](Prompts &p) {
        const bool verified = savedFileReadsBack(p);
        printLine(QByteArray("{\"verified\":") + (verified ? "true" : "false") + '}');
        return verified;
    });
    session.setDeviceName(name);
    session.startTransfer();
    session.receiver().feed(bytes);
    printLine("{\"Log_Count\":" + QByteArray::number(decoder.Log_Count) +
              ",\"Get_Count\":" + QByteArray::number(decoder.Get_Count) + '}');
    setStoreWindow(nullptr);
    for (qsizetype i = shownAtSave; i >= 0 && i < prompts.shown.size(); ++i)
        failed = failed || prompts.shown[i].kind == ScriptedPrompts::Kind::Error;
    return failed ? 1 : 0;
}
