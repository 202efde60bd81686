// The About box and Help: captions, version text, logo, placement; the manual beside the
// executable and the message when it cannot be opened.
#include "app/about.h"
#include "app/help.h"
#include "sim/scriptedprompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// Looks a child widget up by object name anywhere below parent. A missing one ends the whole run
// through qFatal rather than failing one test, because every later check would dereference it.
template <typename T> T *child(QWidget *parent, const char *name)
{
    T *w = parent->findChild<T *>(QString::fromLatin1(name));
    if (!w)
        qFatal("control %s missing", name);
    return w;
}

// Creates or truncates a file at path so that the help code finds a manual there. The tests look
// only at the file's path, never at what it holds.
void touch(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        qFatal("cannot write %s", qPrintable(path));
    f.write("%PDF-1.4\n");
}

// A fake desktop launcher named xdg-open in folder, running body under /bin/sh.
void fakeLauncher(const QString &folder, const QByteArray &body)
{
    // The script must be named exactly xdg-open so that, with PathFront putting its folder first,
    // it is the launcher found on PATH.
    const QString path = QDir(folder).filePath(QStringLiteral("xdg-open"));
    QFile f(path);
    // A failed or empty write would leave a script that exits at once with success and passes for
    // a started viewer, so it ends the run instead.
    if (!f.open(QIODevice::WriteOnly) || f.write("#!/bin/sh\n" + body + "\n") <= 0)
        qFatal("cannot write %s", qPrintable(path));
    f.close();
    // Without the owner's execute bit the script could not be started, and every row would fail in
    // the same way.
    f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
}

// PATH with folder in front for the life of the object.
class PathFront
{
public:
    // Keeps the old PATH so that the destructor can restore it, even when a QVERIFY returns from
    // the test early.
    explicit PathFront(const QString &folder) : m_old(qgetenv("PATH"))
    {
        // The colon is the Unix PATH separator. Putting folder first makes its xdg-open hide any
        // installed one.
        qputenv("PATH", QFile::encodeName(folder) + ':' + m_old);
    }
    ~PathFront() { qputenv("PATH", m_old); }

private:
    QByteArray m_old;
};

} // namespace

class TestAboutHelp : public QObject
{
    Q_OBJECT

private slots:
    // Checks the About box's fixed design: its caption, a size that cannot change because minimum
    // equals maximum, no minimize or maximize buttons, and each label and button at its design
    // place.
    void aboutBoxHasItsControls()
    {
        QWidget main;
        Form2 form(&main);
        QCOMPARE(form.windowTitle(), QStringLiteral("About Keldra_data_viewer"));
        QCOMPARE(form.size(), QSize(283, 196));
        QCOMPARE(form.minimumSize(), form.maximumSize());
        QVERIFY(!(form.windowFlags() & Qt::WindowMinMaxButtonsHint));
        QCOMPARE(child<QLabel>(&form, "Label1")->text(), QStringLiteral("NIRS Data Viewer"));
        QVERIFY(child<QLabel>(&form, "Label1")->font().bold());
        QCOMPARE(child<QLabel>(&form, "Label2")->text(), QStringLiteral("for Kel-Dra Ver2.0.9"));
        QCOMPARE(child<QLabel>(&form, "Label2")->pos(), QPoint(125, 53));
        QVERIFY(child<QLabel>(&form, "Label3")->text().startsWith(QStringLiteral("Copyright")));
        auto *ok = child<QPushButton>(&form, "OkButton");
        QCOMPARE(ok->text(), QStringLiteral("OK"));
        QCOMPARE(ok->geometry(), QRect(192, 152, 75, 25));
        QCOMPARE(child<QFrame>(&form, "Panel1")->geometry(), QRect(24, 125, 153, 52));
    }

    // Grabs the shown panel and sorts every pixel into one of three kinds: within 12 of the logo's
    // blue on each channel, strongly red, or exactly white. More than 300 blue and 20 red pixels,
    // with white on over a third of the area, show the logo drawn on a white background.
    void logoIsDrawnInWhitePanel()
    {
        Form2 form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto *panel = child<QFrame>(&form, "Panel1");
        QWidget *image = child<QWidget>(panel, "Image1");
        QVERIFY(panel->contentsRect().contains(image->geometry()));
        const QImage picture = panel->grab().toImage();
        int logoBlue = 0, red = 0, white = 0;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x) {
                const QColor c = picture.pixelColor(x, y);
                if (qAbs(c.red() - 0x1d) < 12 && qAbs(c.green() - 0x5c) < 12 &&
                    qAbs(c.blue() - 0x78) < 12)
                    ++logoBlue;
                else if (c.red() > 200 && c.green() < 90 && c.blue() < 90)
                    ++red;
                else if (c == Qt::white)
                    ++white;
            }
        }
        QVERIFY2(logoBlue > 300, qPrintable(QString::number(logoBlue)));
        QVERIFY(red > 20);
        QVERIFY(white > picture.width() * picture.height() / 3);
    }

    // A1Click only returns once the dialog is closed, so each singleShot(0) body runs inside the
    // dialog's own loop and ends it. The first pass checks that the dialog opens centred on the
    // main window, within 40 pixels. The second checks that the place it was moved to is kept.
    void versionAppearsOnceAndPlaceIsKept()
    {
        QWidget main;
        main.setGeometry(100, 100, 1000, 600);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        Form2 form(&main);
        QPoint firstCentre;
        QTimer::singleShot(0, &form, [&] {
            firstCentre = form.geometry().center();
            form.move(30, 40);
            child<QPushButton>(&form, "OkButton")->click();
        });
        about::A1Click(&form);
        QVERIFY(!form.isVisible());
        QVERIFY2((firstCentre - main.geometry().center()).manhattanLength() < 40,
                 qPrintable(QStringLiteral("%1,%2").arg(firstCentre.x()).arg(firstCentre.y())));
        QPoint second;
        QTimer::singleShot(0, &form, [&] {
            second = form.pos();
            form.accept();
        });
        about::A1Click(&form);
        QCOMPARE(second, QPoint(30, 40));
        // Opening the box twice must leave the version label as it was, with the version not added
        // a second time.
        QCOMPARE(child<QLabel>(&form, "Label2")->text(), QStringLiteral("for Kel-Dra Ver2.0.9"));
    }

    // Return presses the default OK button. exec returns Accepted only if the key reaches the
    // dialog from inside its own loop.
    void okClosesWithResultOk()
    {
        Form2 form;
        QTimer::singleShot(0, &form, [&] { QTest::keyClick(&form, Qt::Key_Return); });
        QCOMPARE(form.exec(), int(QDialog::Accepted));
    }

    // openHelp takes the desktop opener as an argument, so no real viewer starts. The manual
    // beside the program is handed over once, as a local file URL, and no message is shown.
    void helpHandsDocumentToDesktop()
    {
        QTemporaryDir dir;
        touch(dir.filePath(QLatin1String(HELP_FILE_NAME)));
        ScriptedPrompts prompts;
        QList<QUrl> opened;
        const bool ok = openHelp(prompts, dir.path(), [&](const QUrl &url) {
            opened.append(url);
            return DocumentOpened::Yes;
        });
        QVERIFY(ok);
        QVERIFY(prompts.shown.isEmpty());
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toLocalFile(), QDir(dir.path()).filePath("Keldra_data_viewer_en.pdf"));
    }

    // An installed program finds its manual in the package's documentation folder when none
    // lies beside it; the first folder holding it wins.
    void helpTakesFirstFolderHoldingManual()
    {
        // beside holds no manual, while installed and other both do. The URL must point into
        // installed, which shows that the search stops at the first folder holding the file.
        QTemporaryDir beside, installed, other;
        touch(installed.filePath(QLatin1String(HELP_FILE_NAME)));
        touch(other.filePath(QLatin1String(HELP_FILE_NAME)));
        ScriptedPrompts prompts;
        QList<QUrl> opened;
        QVERIFY(openHelp(prompts, {beside.path(), installed.path(), other.path()},
                         [&](const QUrl &url) {
                             opened.append(url);
                             return DocumentOpened::Yes;
                         }));
        QCOMPARE(opened.size(), 1);
        QCOMPARE(opened[0].toLocalFile(),
                 QDir(installed.path()).filePath(QLatin1String(HELP_FILE_NAME)));
        QVERIFY(prompts.shown.isEmpty());
    }

    // Each row gives whether the manual exists and what the opener answers. The expected message
    // has %1 where the manual's native path goes.
    void helpFailureGivesError_data()
    {
        QTest::addColumn<bool>("present");
        QTest::addColumn<DocumentOpened>("desktop");
        QTest::addColumn<QString>("message"); // %1: the manual's path
        QTest::newRow("document missing")
            << false << DocumentOpened::Yes << QStringLiteral("Help file not found.");
        QTest::newRow("no viewer for PDF")
            << true << DocumentOpened::NoProgram
            << QStringLiteral(
                   "No program to open PDF documents is installed. The manual is at:\n%1");
        QTest::newRow("viewer failed") << true << DocumentOpened::Failed
                                       << QStringLiteral("The manual could not be opened:\n%1");
    }
    // When the manual is missing, the opener must never be called; otherwise it is called once.
    // Every row ends with exactly one error message and openHelp returning false.
    void helpFailureGivesError()
    {
        QFETCH(bool, present);
        QFETCH(DocumentOpened, desktop);
        QFETCH(QString, message);
        QTemporaryDir dir;
        if (present)
            touch(dir.filePath(QLatin1String(HELP_FILE_NAME)));
        ScriptedPrompts prompts;
        int asked = 0;
        QVERIFY(!openHelp(prompts, dir.path(), [&](const QUrl &) {
            ++asked;
            return desktop;
        }));
        QCOMPARE(asked, present ? 1 : 0);
        QCOMPARE(prompts.shown.size(), 1);
        QCOMPARE(prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        QCOMPARE(prompts.shown[0].text,
                 message.arg(QDir::toNativeSeparators(
                     QDir(dir.path()).filePath(QLatin1String(HELP_FILE_NAME)))));
    }

    // Each row is a shell body for the fake launcher. The first writes its argument to the file
    // named by KELDRA_OPENED, as a launcher that started a viewer would. The others exit with code
    // 3 or 4 or die by a signal, and each must give the listed message.
    void desktopLauncherAnswerCounts_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("opened");
        QTest::addColumn<QString>("message"); // how the failure begins
        QTest::newRow("viewer started")
            << QByteArray("printf %s \"$1\" > \"$KELDRA_OPENED\"") << true << QString();
        QTest::newRow("no program for PDF files")
            << QByteArray("echo 'xdg-open: no method available for opening' >&2; exit 3") << false
            << QStringLiteral("No program to open PDF documents is installed.");
        QTest::newRow("viewer failed")
            << QByteArray("exit 4") << false << QStringLiteral("The manual could not be opened:");
        QTest::newRow("launcher crashed") << QByteArray("kill -SEGV $$") << false
                                          << QStringLiteral("The manual could not be opened:");
    }
    // Calls openHelp without an opener, so the real launch path runs the fake xdg-open found first
    // on PATH.
    void desktopLauncherAnswerCounts()
    {
#if !defined(Q_OS_UNIX) || defined(Q_OS_MACOS)
        QSKIP("the desktop launcher is xdg-open on freedesktop systems only");
#endif
        QFETCH(QByteArray, body);
        QFETCH(bool, opened);
        QFETCH(QString, message);
        QTemporaryDir bin, docs;
        fakeLauncher(bin.path(), body);
        touch(docs.filePath(QLatin1String(HELP_FILE_NAME)));
        const QString record = bin.filePath(QStringLiteral("opened"));
        // The launcher inherits the environment, so this variable tells the first row's script
        // where to record the path it received.
        qputenv("KELDRA_OPENED", QFile::encodeName(record));
        PathFront path(bin.path());
        ScriptedPrompts prompts;
        // The result must match the row: true only when the launcher reports that a viewer
        // started.
        QCOMPARE(openHelp(prompts, docs.path()), opened);
        if (opened) {
            QVERIFY(prompts.messages().isEmpty());
            QFile f(record);
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(QString::fromLocal8Bit(f.readAll()),
                     QDir(docs.path()).filePath(QLatin1String(HELP_FILE_NAME)));
        } else {
            // A failure gives exactly one error message. It begins with the row's text and ends
            // with the manual's path.
            QCOMPARE(prompts.messages().size(), 1);
            QVERIFY2(prompts.messages()[0].startsWith(message), qPrintable(prompts.messages()[0]));
            QVERIFY(prompts.messages()[0].endsWith(
                QDir(docs.path()).filePath(QLatin1String(HELP_FILE_NAME))));
            QCOMPARE(prompts.shown[0].kind, ScriptedPrompts::Kind::Error);
        }
        // Whatever the outcome, the busy state shown while launching must be cleared afterwards.
        QVERIFY(!prompts.busy);
    }

    // A launcher that is still running when the wait ends counts as having started a viewer; a
    // command that cannot be found does not. exec makes the sleep replace the script's shell.
    void launcherStillRunningHasStartedViewer()
    {
        QTemporaryDir bin;
        // Its output away from the test's own, which the test runner reads to the end.
        fakeLauncher(bin.path(), "exec sleep 5 >/dev/null 2>&1");
        PathFront path(bin.path());
        QVERIFY(runLauncher(QStringLiteral("xdg-open"), QUrl::fromLocalFile(bin.filePath("x.pdf")),
                            300));
        QVERIFY(!runLauncher(QStringLiteral("keldra-no-such-launcher"),
                             QUrl::fromLocalFile("/x.pdf"), 300));
    }

    // The manual's path is always built from the executable's folder. If a real manual lies there,
    // the "not found" check below could not hold, so the test is skipped.
    void helpNeverLooksInWorkingFolder()
    {
        QCOMPARE(helpFilePath(), QCoreApplication::applicationDirPath() +
                                     QStringLiteral("/Keldra_data_viewer_en.pdf"));
        if (QFile::exists(helpFilePath()))
            QSKIP("a manual lies beside the test executable");
        QTemporaryDir dir;
        touch(dir.filePath(QLatin1String(HELP_FILE_NAME)));
        const QString before = QDir::currentPath();
        // A manual is placed in the working folder, and the help command must still report it
        // missing, which shows that the working folder is never searched.
        QVERIFY(QDir::setCurrent(dir.path()));
        ScriptedPrompts prompts;
        help::H2Click(prompts);
        // The working folder is restored before the comparison, because a failing QCOMPARE returns
        // at once and would leave later tests running inside the temporary folder.
        QDir::setCurrent(before);
        QCOMPARE(prompts.messages(), QStringList{QStringLiteral("Help file not found.")});
        // A relative folder would be the working folder again: refused.
        ScriptedPrompts relative;
        // A relative folder is refused outright: openHelp returns false even though the opener
        // would answer Yes.
        QVERIFY(!openHelp(relative, QStringLiteral("."),
                          [](const QUrl &) { return DocumentOpened::Yes; }));
    }
};

QTEST_MAIN(TestAboutHelp)
#include "test_about_help.moc"
