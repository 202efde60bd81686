// Message boxes and dialogs of the viewer.
#include "app/qtprompts.h"

#include "display/printsetupdialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>

namespace {

// The application's title: the executable's name, as the notices and platform errors show it.
QString applicationTitle()
{
    return QCoreApplication::applicationName();
}

// exec() returns the pressed StandardButton, which is what caution compares against.
int messageBox(QWidget *parent, const QString &caption, const QString &text, QMessageBox::Icon icon,
               QMessageBox::StandardButtons buttons)
{
    QMessageBox box(icon, caption, text, buttons, parent);
    return box.exec();
}

} // namespace

QWidget *QtPrompts::owner() const
{
    // A modal dialog is preferred, so a box raised while a dialog is open stacks above it. When
    // nothing is active, the fallback m_parent may be null, and the box is then a top-level
    // window.
    QWidget *active = QApplication::activeModalWidget();
    if (!active)
        active = QApplication::activeWindow();
    return active ? active : m_parent;
}

void QtPrompts::notice(const QString &text)
{
    messageBox(owner(), applicationTitle(), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

void QtPrompts::error(const QString &text)
{
    // error and caution beep before the box opens; notice and platformError do not.
    beep();
    messageBox(owner(), QStringLiteral("ERROR"), text, QMessageBox::NoIcon, QMessageBox::Ok);
}

bool QtPrompts::caution(const QString &text)
{
    beep();
    // Closing the box any way other than Yes counts as a refusal.
    return messageBox(owner(), QStringLiteral("CAUTION"), text, QMessageBox::NoIcon,
                      QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

void QtPrompts::platformError(const QString &text)
{
    messageBox(owner(), applicationTitle(), text, QMessageBox::Critical, QMessageBox::Ok);
}

QString QtPrompts::fileDialog(const FileDialogSpec &dialogSpec, bool save)
{
    QFileDialog dialog(owner(), dialogSpec.title);
    dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    // Opening accepts only an existing file, while saving accepts any name.
    dialog.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!dialogSpec.filterPattern.isEmpty())
        dialog.setNameFilter(
            QStringLiteral("%1 (%2)").arg(dialogSpec.filterName, dialogSpec.filterPattern));
    dialog.setDefaultSuffix(dialogSpec.defaultExtension);
    if (!dialogSpec.fileName.isEmpty())
        dialog.selectFile(dialogSpec.fileName);
    // Overwriting is asked by the program itself, with its own caution box.
    if (save)
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
    // An empty string means the dialog was cancelled or nothing was chosen.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return QString();
    return dialog.selectedFiles().constFirst();
}

QString QtPrompts::openFileName(const FileDialogSpec &dialogSpec)
{
    return fileDialog(dialogSpec, false);
}

QString QtPrompts::saveFileName(const FileDialogSpec &dialogSpec)
{
    return fileDialog(dialogSpec, true);
}

bool QtPrompts::printerSetup(PrintSettings &settings, const PrintQueues &queues)
{
    PrintSetupDialog dialog(settings, queues, owner());
    // settings is changed only when the dialog is accepted, so Cancel leaves it as it was.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    dialog.applyTo(settings);
    return true;
}

void QtPrompts::beep()
{
    QApplication::beep();
}

void QtPrompts::setBusy(bool busy)
{
    // Repeated calls with the same value do nothing. This keeps the override-cursor stack at one
    // push per restore.
    if (busy == m_busy)
        return;
    m_busy = busy;
    if (busy) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // Processing events lets the wait cursor appear before the caller's blocking work begins.
        QCoreApplication::processEvents();
    } else {
        QApplication::restoreOverrideCursor();
    }
}
