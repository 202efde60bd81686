// Keldra Data Viewer: program entry. The files named on the command line (a desktop's "open
// with") are read from the start, while the window comes up, and entered in order once it has
// painted, each as File > Open opens it.
#include "app/about.h"
#include "app/commandline.h"
#include "app/form1.h"
#include "app/paintreport.h"
#include "app/qtprompts.h"
#include "app/whenshown.h"
#include "common/version.h"
#include "device/ble/platformcentral.h"
#include "device/blecentral.h"
#include "device/connect/form3.h"
#include "files/namedfiles.h"

#include <QApplication>
#include <QIcon>
#include <memory>

int main(int argc, char *argv[])
{
    if (printVersionIfAsked(argc, argv, "Keldra_data_viewer"))
        return 0;
    // Nothing the window's creation does touches a free slot's samples or marks.
    std::optional<QStringList> files = commandLineFilesEarly(argc, argv);
    std::shared_ptr<NamedFilesOpen> reading;
    if (files && !files->isEmpty())
        reading = std::make_shared<NamedFilesOpen>(*files);
    QApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/keldra/icon.svg")));
    // The desktop entry's name; on X11 the window's class stays the executable's name.
    QGuiApplication::setDesktopFileName(QStringLiteral("keldra-data-viewer"));
    QtPrompts prompts;
    Form1 form(prompts, prompts, Form1::settingsFilePath());
    Form2 about(&form);
    form.setAboutBox(&about);
    BleCentral *central = createPlatformCentral(&form);
    Form3 connectDialog(*central, form.decoder(), prompts, form.conditionSettings(), &form);
    form.setConnectDialog(&connectDialog);
    prompts.setParentWidget(&form);
    form.show();
    if (!files && !commandLineFiles(app.arguments()).isEmpty())
        reading = std::make_shared<NamedFilesOpen>(commandLineFiles(app.arguments()));
    PaintReport *report = PaintReport::wanted() ? new PaintReport(&form) : nullptr;
    whenShown(form, [&form, reading, report] {
        if (reading)
            form.openFiles(*reading);
        if (report)
            report->arm();
    });
    return app.exec();
}
