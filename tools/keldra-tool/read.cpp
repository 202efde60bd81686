// keldra-tool read: the viewer's Open command on one file, with the store prepared as if
// some measurements were already shown; prints what was shown and entered.
#include "files/inputfile.h"
#include "files/reader.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"
#include "tools/keldra-tool/jsonout.h"
#include "tools/keldra-tool/options.h"
#include "tools/keldra-tool/tool.h"

#include <QFileInfo>
#include <QLocale>
#include <climits>

namespace {

const char kUsage[] = "read [--in-use N] [--shown-type T] FILE";
const QString kNoRoom = QStringLiteral("Unable to open anymore.");

// Prints every measurement entered, once it is shown in its window.
class ReadWindow : public HeadlessWindow
{
public:
    bool printing = false;

    void checkCHCheckBox(int w) override
    {
        HeadlessWindow::checkCHCheckBox(w);
        if (!printing)
            return;
        const int slot = WinInfo[w].DataNo;
        const DATA_INFO_TYPE &info = DataInfo[slot];
        printLine("{\"entered\":" + headerObject(slot, w, info, infoLabels[w]) + '}');
        for (int i = 0; i < info.Ex_count; ++i)
            printLine(sampleObject(SampleData[slot][i]));
    }
};

// Slots 0..count-1 in use, each shown as a one-sample measurement of model type.
void enterShown(int count, int type)
{
    for (int i = 0; i < count; ++i) {
        SetFreeNo();
        ClearInfo(NewInfo[0]);
        NewInfo[0].DeviceType = type;
        NewInfo[0].NumCH = 1;
        NewInfo[0].Ex_count = 1;
        NewInfo[0].Log_Rate = 1000;
        setDeviceName(NewInfo[0], QStringLiteral("Vm73%1-SHOWN%2").arg(type).arg(i));
        ClearEventList(FreeNo);
        SampleData[FreeNo][0] = SAMPLE_TYPE{};
        EntryNewData(SOURCE_OPEN_DIALOG);
    }
}

bool isMessage(ScriptedPrompts::Kind kind)
{
    using K = ScriptedPrompts::Kind;
    return kind == K::Notice || kind == K::Error || kind == K::Caution || kind == K::PlatformError;
}

} // namespace

int runRead(const QStringList &args)
{
    int inUse = 0;
    int shownType = DEVICE_VM731;
    const QString inUseProblem = QStringLiteral("--in-use needs a number from 0 to 4");
    const QString shownTypeProblem = QStringLiteral("--shown-type needs an integer");
    ToolOptions options(kUsage);
    options.setDashDashEndsOptions(true);
    options.addValue(QStringLiteral("in-use"), inUseProblem, [&](const QString &v) {
        return intValue(v, 0, SLOT_COUNT, &inUse) ? QString() : inUseProblem;
    });
    options.addValue(QStringLiteral("shown-type"), shownTypeProblem, [&](const QString &v) {
        return intValue(v, INT_MIN, INT_MAX, &shownType) ? QString() : shownTypeProblem;
    });
    if (const int rc = options.parse(args))
        return rc;
    const QStringList files = options.arguments();
    if (files.size() != 1 || files[0].isEmpty())
        return usageError(kUsage, QStringLiteral("exactly one FILE is needed"));
    const QString file = files[0];
    // As the Open dialog: a missing file enters nothing and says nothing; a folder, a pipe or
    // a device is refused before anything waits on it.
    if (checkInputFile(file).problem == InputProblem::NotRegular)
        return inputFailure(file);

    QLocale::setDefault(QLocale::c());
    ReadWindow window;
    setStoreWindow(&window);
    ResetStore();
    enterShown(inUse, shownType);
    window.printing = true;

    ScriptedPrompts prompts;
    prompts.openAnswers << QFileInfo(file).absoluteFilePath();
    prompts.onShown = [](const ScriptedPrompts::Shown &shown) {
        if (isMessage(shown.kind))
            printLine("{\"message\":" + jsonString(shown.text) + '}');
    };
    OpenMeasurementFile(prompts);
    // With a measurement entered, "Unable to open anymore." means samples were left out.
    const bool cut = WindowCount > inUse && prompts.messages().contains(kNoRoom);
    printLine("{\"WindowCount\":" + QByteArray::number(WindowCount) + ",\"CurDeviceType\":" +
              QByteArray::number(CurDeviceType) + (cut ? ",\"cut\":true}" : "}"));
    setStoreWindow(nullptr);
    return cut ? EXIT_CUT : 0;
}
