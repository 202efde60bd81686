// The main window's File > Open and File > Connect through the real menu actions: a file
// opened or a recording uploaded lands in the next graph window, and the Connect dialog keeps
// its conditions in the settings file.
#include "app/commandline.h"
#include "app/graphwindow.h"
#include "app/inifile.h"
#include "app/whenshown.h"
#include "device/connect/form3.h"
#include "device/packetdecoder.h"
#include "sim/sensormodel.h"
#include "sim/simulatedcentral.h"
#include "tests/app/form1fixture.h"
#include "tests/files/fixture.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTimer>
#include <sys/stat.h>

// Drives the main window through its menu actions, openFiles and drop events. f gives each test a
// fresh window, temporary folder and scripted prompts.
class TestFileCommands : public QObject
{
    Q_OBJECT

    Form1Fixture f;

    // Writes a measurement file into the test's temporary folder: a header for device, then one
    // row per sample. The first value of a row starts at 34200 (9 h 30 min in seconds) and rises
    // by one per row. The last value starts at 0.5 and rises by 0.01. A short write ends the run,
    // since every later check would read a broken file.
    QString writeFile(const QString &name, int samples, const QByteArray &device)
    {
        QByteArray content = standardHeader(1000, device);
        for (int i = 0; i < samples; ++i)
            content += sampleLine(9 * 3600 + 30 * 60 + i, i, 0.5 + 0.01 * i);
        const QString path = f.dir->filePath(name);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
            qFatal("cannot write %s", qPrintable(path));
        return path;
    }

private slots:
    // Runs after each test. It destroys the window, clears the scripted answers and recorded
    // messages, and replaces the temporary folder, so no test sees another's files or settings.
    void cleanup() { f.stop(); }

    // The open dialog's answers are used in order: first, then an empty string standing for
    // Cancel, then second. Each accepted file fills the next free graph window, so b.csv lands in
    // window 2 with its 30 samples.
    void openFillsWindowsInTurn()
    {
        Form1 *form = f.start();
        const QString first = writeFile(QStringLiteral("a.csv"), 20, "Vm731-A00123");
        const QString second = writeFile(QStringLiteral("b.csv"), 30, "Vm731-B00456");
        f.prompts.openAnswers << first << QString() << second;
        form->O1->trigger();
        QCOMPARE(WindowCount, 1);
        QVERIFY(form->Graph1InfoLabel->text().startsWith(QLatin1String("a.csv(S/N:A00123  ")));
        // A cancelled dialog changes nothing.
        form->O1->trigger();
        QCOMPARE(WindowCount, 1);
        form->O1->trigger();
        QCOMPARE(WindowCount, 2);
        QVERIFY(form->Graph2InfoLabel->text().startsWith(QLatin1String("b.csv(S/N:B00456  ")));
        QVERIFY(form->Graph2Panel->isVisible());
        QCOMPARE(DataInfo[WinInfo[1].DataNo].Ex_count, 30);
        QVERIFY(f.prompts.messages().isEmpty());
    }

    // A file whose content is not a measurement gives one message. It must not take a window or
    // disturb the recording already shown in window 1.
    void openOfBadFileShowsMessageAndKeepsWindows()
    {
        Form1 *form = f.start();
        f.prompts.openAnswers << writeFile(QStringLiteral("a.csv"), 5, "Vm731-A00123");
        form->O1->trigger();
        const QString bad = f.dir->filePath(QStringLiteral("bad.csv"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a measurement\r\n");
        file.close();
        f.prompts.openAnswers << bad;
        form->O1->trigger();
        QCOMPARE(f.prompts.messages().size(), 1);
        QCOMPARE(WindowCount, 1);
        QVERIFY(form->Graph1InfoLabel->text().startsWith(QLatin1String("a.csv(S/N:A00123  ")));
    }

    // bad.csv is placed second among six names. The four windows fill with n0 to n3 in order,
    // skipping the bad file, and n4 finds no free window.
    void namedFilesOpenInOrderAsOpenDoes()
    {
        // The command line's and a drop's files: in order, with Open's messages, no dialog.
        Form1 *form = f.start();
        const QString bad = f.dir->filePath(QStringLiteral("bad.csv"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a measurement\r\n");
        file.close();
        QStringList names;
        for (int i = 0; i < 5; ++i) {
            const QByteArray device = "Vm731-A0012" + QByteArray::number(i);
            names << writeFile(QStringLiteral("n%1.csv").arg(i), 10 + i, device);
        }
        names.insert(1, bad);
        // openFiles takes the names directly, so no open dialog may be shown.
        form->openFiles(names);
        QVERIFY(f.prompts.dialogs.isEmpty());
        QCOMPARE(WindowCount, 4);
        const QStringList expected = {"n0.csv", "n1.csv", "n2.csv", "n3.csv"};
        for (int w = 0; w < 4; ++w)
            QVERIFY2(WinInfo[w].InfoLabel->text().startsWith(expected[w]),
                     qPrintable(WinInfo[w].InfoLabel->text()));
        // The bad file's message, then Open's answer to a fifth recording.
        QCOMPARE(f.prompts.messages(),
                 QStringList({f.prompts.messages().value(0), "Unable to open anymore."}));
        // Clears the recorded messages so the next check sees only Open's answer. With every
        // window full, Open refuses at once with the same text.
        f.prompts.shown.clear();
        form->O1->trigger();
        QCOMPARE(f.prompts.messages(), QStringList{"Unable to open anymore."});
    }

    // While named files are read the cursor is busy and the status bar names the file waited
    // for; afterwards both are gone and the graph area paints again.
    void namedFilesAreReadUnderBusyCursorAndNote()
    {
        // onShown runs at each message box and records, at that moment, the busy state, whether
        // the graph area paints, and the status text. Only bad.csv gives a message, so exactly one
        // entry is expected.
        Form1 *form = f.start();
        const QString bad = f.dir->filePath(QStringLiteral("bad.csv"));
        QFile file(bad);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("not a measurement\r\n");
        file.close();
        QStringList seen;
        // At a message the graph area paints what is entered so far, behind the box.
        f.prompts.onShown = [&](const ScriptedPrompts::Shown &) {
            // The bool busy state and updatesEnabled are formatted as 1 or 0, which gives the
            // expected "1 1 Reading bad.csv...".
            seen << QStringLiteral("%1 %2 %3")
                        .arg(f.prompts.busy)
                        .arg(form->Panel1->updatesEnabled())
                        .arg(form->StatusBar1->currentMessage());
        };
        form->openFiles({writeFile(QStringLiteral("a.csv"), 5, "Vm731-A00123"), bad,
                         writeFile(QStringLiteral("b.csv"), 6, "Vm731-B00456")});
        QCOMPARE(seen, QStringList{QStringLiteral("1 1 Reading bad.csv...")});
        // Both good files still fill windows 1 and 2 around the failed one.
        QCOMPARE(WindowCount, 2);
        QVERIFY(!f.prompts.busy);
        // After reading, the busy state and the status note are gone, and both panels paint again.
        QCOMPARE(form->StatusBar1->currentMessage(), QString());
        QVERIFY(form->Panel1->updatesEnabled());
        QVERIFY(form->Graph2Panel->updatesEnabled());
    }

    // The command line's files are entered only after the window's first paint, so that the
    // window shows the note of the file being read instead of staying blank.
    void startWorkWaitsForTheWindowsFirstPaint()
    {
        // A widget that counts its paint events stands in for the main window.
        struct Counting : QWidget
        {
            int paints = 0;
            void paintEvent(QPaintEvent *) override { ++paints; }
        };
        Counting window;
        window.resize(200, 100);
        window.show();
        int paintsThen = -1;
        // The callback records how many paints had happened when it ran. QTRY_VERIFY then runs the
        // event loop until the callback has run.
        whenShown(
            window, [&] { paintsThen = window.paints; }, 60000);
        QCOMPARE(paintsThen, -1); // never at once
        QTRY_VERIFY(paintsThen != -1);
        // At least one paint must come before the callback, so the window is never blank while
        // files are read.
        QVERIFY(paintsThen >= 1);
    }

    // Each row gives the full argument list, the files commandLineFiles should take from it, and
    // whether commandLineFilesEarly can already answer. A file URL becomes a local path, with %20
    // turned into a space. Once an option such as -platform appears, the early reading gives up,
    // while commandLineFiles keeps every argument after the program name.
    void commandLineNamesFiles_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<bool>("early"); // told apart before the application object exists
        const QString exe = QStringLiteral("Keldra_data_viewer");
        QTest::newRow("none") << QStringList{exe} << QStringList{} << true;
        QTest::newRow("paths in order") << QStringList{exe, "b.csv", "/tmp/a b.csv"}
                                        << QStringList{"b.csv", "/tmp/a b.csv"} << true;
        QTest::newRow("a file URL")
            << QStringList{exe, "file:///tmp/a%20b.csv"} << QStringList{"/tmp/a b.csv"} << true;
        QTest::newRow("an option") << QStringList{exe, "-platform", "xcb", "a.csv"}
                                   << QStringList{"-platform", "xcb", "a.csv"} << false;
    }

    void commandLineNamesFiles()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QStringList, files);
        QFETCH(bool, early);
#ifdef Q_OS_WIN
        // On Windows the early reading is expected never to answer, whatever the row says.
        early = false;
#endif
        QCOMPARE(commandLineFiles(arguments), files);
        // argv must point into byte arrays that outlive the call. The encoded arguments are kept
        // in bytes, and the pointers are taken only after bytes is complete.
        std::vector<QByteArray> bytes;
        std::vector<char *> argv;
        for (const QString &arg : arguments)
            bytes.push_back(arg.toLocal8Bit());
        for (QByteArray &b : bytes)
            argv.push_back(b.data());
        const std::optional<QStringList> named =
            commandLineFilesEarly(int(argv.size()), argv.data());
        // An empty optional means the early reading declined, so its list is compared only when it
        // did answer.
        QCOMPARE(named.has_value(), early);
        if (early)
            QCOMPARE(*named, files);
    }

    // localFiles keeps the file URLs in order and drops others, such as the https one. The drag
    // must be accepted for the drop to be taken, and QTRY_COMPARE waits until both windows are
    // filled.
    void dropOpensLocalFiles()
    {
        Form1 *form = f.start();
        const QString a = writeFile(QStringLiteral("a.csv"), 5, "Vm731-A00123");
        const QString b = writeFile(QStringLiteral("b.csv"), 6, "Vm731-B00456");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(a), QUrl(QStringLiteral("https://example.org/x.csv")),
                      QUrl::fromLocalFile(b)});
        QCOMPARE(Form1::localFiles(mime.urls()), QStringList({a, b}));
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(form, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &drop);
        QTRY_COMPARE(WindowCount, 2);
        QVERIFY(form->Graph1InfoLabel->text().startsWith(QLatin1String("a.csv")));
        QVERIFY(form->Graph2InfoLabel->text().startsWith(QLatin1String("b.csv")));
        QVERIFY(f.prompts.messages().isEmpty());
    }

    // Files dropped (or named on the command line) that cannot be read are each told, with
    // their cause, in the style of the other messages; a pipe does not freeze the window.
    void droppedFilesThatCannotBeReadAreTold()
    {
        // Four paths are dropped: a named pipe, a folder, a missing file and a good file. Each of
        // the first three gets its own message naming the path and the cause, in drop order, and
        // only the good file opens. Opening a FIFO for reading blocks until a writer appears,
        // which would hang the window.
        Form1 *form = f.start();
        const QString pipe = f.dir->filePath(QStringLiteral("pipe.csv"));
        QCOMPARE(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString folder = f.dir->filePath(QStringLiteral("folder.csv"));
        QVERIFY(QDir().mkdir(folder));
        const QString missing = f.dir->filePath(QStringLiteral("missing.csv"));
        const QString good = writeFile(QStringLiteral("good.csv"), 5, "Vm731-A00123");
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(pipe), QUrl::fromLocalFile(folder),
                      QUrl::fromLocalFile(missing), QUrl::fromLocalFile(good)});
        QDragEnterEvent enter(QPoint(100, 100), Qt::CopyAction, &mime, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(form, &enter);
        QDropEvent drop(QPointF(100, 100), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form, &drop);
        QTRY_COMPARE(
            f.prompts.messages(),
            QStringList({QStringLiteral("Unable to open %1: it is a named pipe (FIFO).").arg(pipe),
                         QStringLiteral("Unable to open %1: it is a folder.").arg(folder),
                         QStringLiteral("Unable to open %1: no such file.").arg(missing)}));
        QCOMPARE(WindowCount, 1);
        QVERIFY(form->Graph1InfoLabel->text().startsWith(QLatin1String("good.csv")));
    }

    // Upload through File > Connect: the saved recording is in graph window 2 at once, the
    // sensor's memory is cleared, and the dialog's conditions are in the settings file.
    void connectUploadsIntoNextWindow()
    {
        // Window 1 is filled first, so the upload must go to window 2.
        Form1 *form = f.start();
        f.prompts.openAnswers << writeFile(QStringLiteral("a.csv"), 5, "Vm731-A00123");
        form->O1->trigger();

        // A simulated central with one sensor holding a 40-sample recording stands in for the
        // radio link. The dialog gets the window's own decoder and condition settings, so whatever
        // it uploads reaches the main window.
        SimulatedCentral ble;
        SensorModel sensor(QStringLiteral("C00789"));
        sensor.setRecording(generateRecording(40));
        sensor.notificationSize = 20;
        ble.addSensor(&sensor);
        Form3 dialog(ble, form->decoder(), f.prompts, form->conditionSettings(), form);
        // A short write timeout keeps a stalled write from holding up the test.
        dialog.session().setWriteTimeout(300);
        // Makes File > Connect run this dialog.
        form->setConnectDialog(&dialog);
        const QString saved = f.dir->filePath(QStringLiteral("up.csv"));
        // The answer the save dialog gets during the upload. The file must exist afterwards.
        f.prompts.saveAnswers << saved;

        bool ran = false;
        QPoint offCentre(-1, -1);
        bool modal = false;
        // This body runs inside the dialog's modal loop. It measures the dialog against the main
        // window, then clicks Button1 and waits for it to be enabled again. It then picks index 2
        // in ComboBox3, clicks Button2, waits until the sensor's memory has been cleared once and
        // Button4 is enabled, and clicks Button4 to close the dialog.
        QTimer::singleShot(0, &dialog, [&] {
            offCentre = dialog.geometry().center() - form->geometry().center();
            modal = QApplication::activeModalWidget() == &dialog;
            auto button = [&](const char *name) {
                return dialog.findChild<QPushButton *>(QLatin1String(name));
            };
            button("Button1")->click();
            // If Button1 never becomes enabled again, the dialog is ended with 0, so the test
            // fails on ran instead of hanging in the modal loop.
            if (!QTest::qWaitFor([&] { return button("Button1")->isEnabled(); }, 5000))
                return dialog.done(0);
            dialog.ComboBox3->setCurrentIndex(2);
            button("Button2")->click();
            ran = QTest::qWaitFor(
                [&] { return sensor.clears == 1 && button("Button4")->isEnabled(); }, 10000);
            button("Button4")->click();
        });
        form->C1->trigger();
        QVERIFY(ran);
        // Opened modally, centred on the main window.
        QVERIFY(modal);
        QVERIFY2(offCentre.manhattanLength() <= 2,
                 qPrintable(QStringLiteral("%1,%2").arg(offCentre.x()).arg(offCentre.y())));
        QVERIFY(!dialog.isVisible());
        // The uploaded recording fills window 2, with all 40 samples entered and counted by the
        // decoder.
        QCOMPARE(WindowCount, 2);
        QVERIFY(form->Graph2InfoLabel->text().startsWith(QLatin1String("up.csv(S/N:C00789  ")));
        QCOMPARE(DataInfo[WinInfo[1].DataNo].Ex_count, 40);
        QCOMPARE(form->decoder().Get_Count, 40);
        QVERIFY(QFile::exists(saved));
        // The settings file keeps the dialog's choices: RangeA holds ComboBox3's index 2. The two
        // lookups spell the section name in different case, and both must find their keys.
        const IniFile ini(f.iniPath(), f.prompts);
        QCOMPARE(ini.readInteger(QStringLiteral("condition"), QStringLiteral("RangeA"), -1), 2);
        QCOMPARE(ini.readInteger(QStringLiteral("Condition"), QStringLiteral("Thick"), -1), 30);
    }
};

QTEST_MAIN(TestFileCommands)
#include "test_filecommands.moc"
