// Texts fit their controls with the fonts this platform has (run at 100 % and, as a second
// test, at QT_SCALE_FACTOR=2): every caption, list item and label of the main window shows
// whole, and a graph window's description that cannot fit ends in an ellipsis.
#include "app/graphwindow.h"
#include "tests/app/form1fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QRadioButton>
#include <QStyleOptionGroupBox>
#include <QToolButton>

namespace {

// Builds a failure message from the widget's object name, its text and its device pixel ratio, so
// a failure in the run at scale 2 is told apart from one at 100 %.
QString where(const QWidget *w, const QString &text)
{
    return QStringLiteral("%1 \"%2\" at %3 x scale")
        .arg(w->objectName(), text)
        .arg(w->devicePixelRatioF());
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

    Form1Fixture f;

private slots:
    // Each test function gets a freshly started fixture, and cleanup stops it, so a resize or
    // recording in one test does not carry into the next.
    void init() { f.start(); }
    void cleanup() { f.stop(); }

    void listItemsShowWhole()
    {
        const auto combos = f.form->findChildren<QComboBox *>();
        // Requiring at least three combo boxes keeps the loop below from passing with nothing to
        // check.
        QVERIFY(combos.size() >= 3);
        for (QComboBox *combo : combos) {
            // The style's measure of the longest item with frame, arrow and padding.
            QVERIFY2(combo->sizeHint().width() <= combo->width(),
                     qPrintable(where(combo, combo->currentText())));
        }
        auto *sensor = control<QComboBox>(f.form.get(), "SensorComboBox");
        // Confirms that the sensor list holds this item, so the size hint checked above was
        // measured with it among the items.
        QVERIFY(sensor->findText(QStringLiteral("Accelerometer")) >= 0);
        // The groups of the top strip keep their design place or grow to the right, in order,
        // without overlapping, left of the right-hand column.
        QRect before = control<QGroupBox>(f.form.get(), "GroupBox1")->geometry();
        // GroupBox1 must keep its design place; its rectangle starts the chain that the loop below
        // walks.
        QCOMPARE(before, QRect(8, 8, 233, 58));
        QCOMPARE(control<QGroupBox>(f.form.get(), "GroupBox4")->pos(), QPoint(264, 8));
        for (const char *name : {"GroupBox4", "GroupBox5", "SensorGroupBox", "ArrangeGroupBox"}) {
            const QRect place = control<QGroupBox>(f.form.get(), name)->geometry();
            // Each box must start more than 10 px right of the previous box's right edge and be at
            // least 96 px wide: GroupBox1's right edge is 8 + 233 - 1 = 240, so GroupBox4 at 264
            // passes because 264 > 250.
            QVERIFY2(place.left() > before.right() + 10 && place.width() >= 96, name);
            before = place;
        }
        // After the loop, before holds ArrangeGroupBox, the last box of the strip.
        QVERIFY(before.right() < control<QGroupBox>(f.form.get(), "CHGroupBox")->geometry().left());
    }

    void captionsShowWhole()
    {
        for (QAbstractButton *button : f.form->findChildren<QAbstractButton *>()) {
            // Only check boxes and radio buttons are measured; other buttons are skipped.
            if (!qobject_cast<QCheckBox *>(button) && !qobject_cast<QRadioButton *>(button))
                continue;
            if (button->text().isEmpty())
                continue;
            QVERIFY2(button->sizeHint().width() <= button->width(),
                     qPrintable(where(button, button->text())));
        }
        for (QLabel *label : f.form->findChildren<QLabel *>()) {
            // Elided labels are skipped because they may shorten on purpose; empty labels and
            // those hidden within the form are skipped as well.
            if (qobject_cast<ElidedLabel *>(label) || label->text().isEmpty() ||
                !label->isVisibleTo(f.form.get()))
                continue;
            // The text is measured against the contents rectangle, the width left inside the
            // label's frame and margins.
            QVERIFY2(label->fontMetrics().horizontalAdvance(label->text()) <=
                         label->contentsRect().width(),
                     qPrintable(where(label, label->text())));
        }
        for (QGroupBox *box : f.form->findChildren<QGroupBox *>()) {
            // The style option is filled from the box itself, so the style places the title as it
            // would when the box is painted.
            QStyleOptionGroupBox option;
            option.initFrom(box);
            option.text = box->title();
            option.subControls = QStyle::SC_GroupBoxLabel;
            const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &option,
                                                             QStyle::SC_GroupBoxLabel, box);
            // The title must fit the label rectangle the style gives, and that rectangle must end
            // inside the box.
            QVERIFY2(box->fontMetrics().horizontalAdvance(box->title()) <= label.width() &&
                         label.right() <= box->width(),
                     qPrintable(where(box, box->title())));
        }
    }

    void longDescriptionEndsInEllipsis()
    {
        // A fixed window size makes the graph windows' widths independent of the screen the test
        // runs on.
        f.form->resize(1024, 600);
        Recording r;
        r.file = "a-recording-file-name-much-longer-than-any-graph-window-in-two-columns.csv";
        QVERIFY(enterRecording(r));
        r.file = "second.csv";
        QVERIFY(enterRecording(r));
        control<QToolButton>(f.form.get(), "SpeedButton2")->click();
        auto *label = control<ElidedLabel>(f.form.get(), "Graph1InfoLabel");
        // The full text still holds the long file name; only the shown text is cut.
        QVERIFY(label->text().contains(QStringLiteral("a-recording-file-name")));
        // This precondition makes sure the full text really is wider than the label, otherwise no
        // ellipsis would be expected.
        QVERIFY(label->fontMetrics().horizontalAdvance(label->text()) >
                label->contentsRect().width());
        const QString shown = label->shownText();
        // U+2026 is the single-character horizontal ellipsis.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= label->contentsRect().width());
        // With the ellipsis chopped off, the shown text must be a prefix of the full text, so the
        // cut falls only at its end.
        QVERIFY(label->text().startsWith(shown.chopped(1)));
    }
};

QTEST_MAIN(TestTextFit)
#include "test_textfit.moc"
