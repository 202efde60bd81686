// The Connect dialog's controls, show and close steps and the fat-thickness spinner.
#include "device/connect/form3.h"
#include "device/commands.h"
#include "device/conditionsettings.h"
#include "device/connect/updown.h"
#include "device/protocol.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGuiApplication>
#include <QHideEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QStyleHints>
#include <QStyleOptionComboBox>

namespace {

// Names each control after its member, as an objectName.
template <typename W> W *named(QWidget *parent, const char *name)
{
    auto *w = new W(parent);
    w->setObjectName(QLatin1String(name));
    return w;
}

QPushButton *button(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = named<QPushButton>(parent, name);
    b->setText(text);
    b->setToolTip(hint);
    // Keeps Return from pressing whichever button has the focus.
    b->setAutoDefault(false);
    return b;
}

QLabel *label(QWidget *parent, const char *name, const QString &text)
{
    auto *l = named<QLabel>(parent, name);
    l->setText(text);
    return l;
}

QComboBox *list(QWidget *parent, const char *name, const QStringList &items, const QString &hint)
{
    auto *c = named<QComboBox>(parent, name);
    c->addItems(items);
    c->setToolTip(hint);
    // A filled list starts on its first item. An empty one, like the device list, stays at index
    // -1.
    if (!items.isEmpty())
        c->setCurrentIndex(0);
    return c;
}

// A stored list index outside the list selects the first item.
void selectStored(QComboBox *box, int index)
{
    // For example, a stored 7 for the four auto-off items selects Disable.
    box->setCurrentIndex(index >= 0 && index < box->count() ? index : 0);
}

} // namespace

// The controls are built and placed before the LinkSession is made, which takes this dialog as its
// view. Scan, Upload, Set and device selection go straight to the session; only Close is handled
// here.
Form3::Form3(BleCentral &ble, PacketDecoder &decoder, Prompts &prompts, ConditionSettings &settings,
             QWidget *parent)
    : QDialog(parent), m_settings(settings)
{
    setObjectName(QStringLiteral("Form3"));
    setWindowTitle(QStringLiteral("Connect"));
    // Tahoma where it exists; elsewhere the platform's substitute, which the layout measures.
    setFont(QFont(QStringLiteral("Tahoma"), 8));
    // A fixed-size dialog frame: a caption and a close button, nothing to maximise or minimise.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    setModal(true);
    createControls();
    placeControls();
    setTabOrder();
    m_session = new LinkSession(ble, decoder, prompts, *this, this);
    connect(Button1, &QPushButton::clicked, m_session, &LinkSession::Button1Click);
    connect(Button2, &QPushButton::clicked, m_session, &LinkSession::Button2Click);
    connect(Button3, &QPushButton::clicked, m_session, &LinkSession::Button3Click);
    connect(Button4, &QPushButton::clicked, this, &Form3::Button4Click);
    connect(ComboBox1, &QComboBox::currentIndexChanged, m_session, &LinkSession::deviceSelected);
    // The repeated click of a double click on Upload must not land on Cancel.
    m_session->setCancelGuard(
        std::max(QGuiApplication::styleHints()->mouseDoubleClickInterval(), CANCEL_GUARD_MIN_MS));
    // The spinner asks before each change, and UpDown1ChangingEx refuses values outside the
    // thickness range.
    UpDown1->setChanging([this](int v) { return UpDown1ChangingEx(v); });
}

void Form3::createControls()
{
    Button1 = button(this, "Button1", QStringLiteral("Scan Device"),
                     QStringLiteral("Find a connectable device"));
    Label1 = label(this, "Label1", QStringLiteral("Connect to:"));
    ComboBox1 = list(this, "ComboBox1", {}, QStringLiteral("Select a connection device"));
    Button2 = button(this, "Button2", QStringLiteral("Upload"),
                     QStringLiteral("Upload data from the selected device"));
    // Upload and Set start disabled, and FormShow disables them again on every show.
    Button2->setEnabled(false);
    Label2 = label(this, "Label2", QStringLiteral("Samp. Rate"));
    ComboBox2 = list(this, "ComboBox2",
                     {QStringLiteral("0.05s"), QStringLiteral("0.1sec"), QStringLiteral("0.2sec"),
                      QStringLiteral("0.5sec"), QStringLiteral("1.0sec"), QStringLiteral("5.0sec")},
                     QStringLiteral("Select measurement interval"));
    Label3 = label(this, "Label3", QStringLiteral("Fat Thick[mm]:"));
    Edit1 = named<QLineEdit>(this, "Edit1");
    Edit1->setReadOnly(true);
    Edit1->setToolTip(QStringLiteral("Input fat thick"));
    UpDown1 = named<UpDown>(this, "UpDown1");
    // The spinner and m_thick count tenths of a millimetre, as thickText shows.
    UpDown1->setRange(THICK_MIN, THICK_MAX);
    UpDown1->setPosition(THICK_MIN);
    Button3 = button(this, "Button3", QStringLiteral("Set"),
                     QStringLiteral("Set measurement condition to the selected device"));
    Button3->setEnabled(false);
    Label5 = label(this, "Label5", QStringLiteral("Acc. Range:"));
    ComboBox3 = list(this, "ComboBox3",
                     {QStringLiteral("+/- 2G"), QStringLiteral("+/- 4G"), QStringLiteral("+/- 8G"),
                      QStringLiteral("+/- 16G")},
                     QStringLiteral("Select range of accelerometer"));
    Label6 = label(this, "Label6", QStringLiteral("Gyro. Range:"));
    ComboBox4 =
        list(this, "ComboBox4",
             {QStringLiteral("+/-125°/s"), QStringLiteral("+/-250°/s"), QStringLiteral("+/-500°/s"),
              QStringLiteral("+/-1000°/s"), QStringLiteral("+/-2000°/s")},
             QStringLiteral("Select range of gyroscope"));
    Button4 = button(this, "Button4", QStringLiteral("Close"), QStringLiteral("Close this dialog"));
    Label7 = label(this, "Label7", QStringLiteral("Auto Off:"));
    ComboBox5 = list(this, "ComboBox5",
                     {QStringLiteral("Disable"), QStringLiteral("10min"), QStringLiteral("30min"),
                      QStringLiteral("1hour")},
                     QStringLiteral("Select auto power off time"));
    // Label4 and ProgressBar1 stay hidden until the session shows them through
    // setProgressTextVisible and setProgressBarVisible.
    Label4 = label(this, "Label4", QString());
    Label4->setAlignment(Qt::AlignCenter);
    Label4->hide();
    ProgressBar1 = named<QProgressBar>(this, "ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();
}

// Width a label needs for its text in the dialog's font.
static int labelWidth(const QLabel *label)
{
    return label->fontMetrics().horizontalAdvance(label->text()) + 2 * label->margin() + 2;
}

// Width a drop-down list needs to show its longest item whole.
static int listWidth(QComboBox *box, int least)
{
    int text = 0;
    for (int i = 0; i < box->count(); ++i)
        text = std::max(text, box->fontMetrics().horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox opt;
    opt.initFrom(box);
    // A sample rectangle: only the difference between it and its edit field is used, which is what
    // the frame and the arrow take in this style.
    opt.rect = QRect(0, 0, 200, 22);
    const QRect field =
        box->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, box);
    // What the frame and the arrow take, plus the text's own margins.
    return std::max(least, text + (opt.rect.width() - field.width()) + 8);
}

void Form3::placeControls()
{
    // Rows of label and control 40 pixels apart under the Scan Device button; the action
    // buttons in a column at the right edge. Labels and lists take the width their texts need
    // in the font the platform has; the right-hand controls end before the button column.
    constexpr int margin = 8, rowHeight = 22, upDownWidth = 17;
    // The button column is 75 pixels wide and ends margin pixels from the right edge.
    const int buttonX = CLIENT_WIDTH - margin - 75;
    Button1->setGeometry(margin, margin, 97, 38);
    const int rowY[4] = {56, 96, 136, 176};
    // All left labels take the widest one's width, so the lists line up at leftX.
    const int leftLabel =
        std::max({labelWidth(Label1), labelWidth(Label2), labelWidth(Label5), labelWidth(Label7)});
    const int leftX = margin + leftLabel + 2;
    const int leftList =
        std::max({listWidth(ComboBox2, 72), listWidth(ComboBox3, 72), listWidth(ComboBox5, 72)});
    Label1->setGeometry(margin, rowY[0] + 3, leftLabel, 16);
    ComboBox1->setGeometry(leftX, rowY[0], 150, rowHeight);
    Label2->setGeometry(margin, rowY[1] + 3, leftLabel, 16);
    ComboBox2->setGeometry(leftX, rowY[1], leftList, rowHeight);
    Label5->setGeometry(margin, rowY[2] + 3, leftLabel, 16);
    ComboBox3->setGeometry(leftX, rowY[2], leftList, rowHeight);
    Label7->setGeometry(margin, rowY[3] + 3, leftLabel, 16);
    ComboBox5->setGeometry(leftX, rowY[3], leftList, rowHeight);

    const int rightLabelX = leftX + leftList + margin;
    const int rightEnd = buttonX - 5;
    // The field is wide enough for the longest text it can show, thickText(THICK_MAX), and never
    // narrower than 52 pixels.
    const int edit =
        std::max(52, Edit1->fontMetrics().horizontalAdvance(thickText(THICK_MAX)) + 12);
    const int editX = rightEnd - upDownWidth - edit;
    // The right-hand label fills the space between the left lists and the field. It gets width 0,
    // not a negative width, when the lists take all of it.
    Label3->setGeometry(rightLabelX, rowY[1] + 3, std::max(0, editX - 2 - rightLabelX), 16);
    Edit1->setGeometry(editX, rowY[1], edit, rowHeight);
    UpDown1->setGeometry(editX + edit, rowY[1], upDownWidth, rowHeight);
    // The gyro list is never narrower than the field and spinner above it, and both end at
    // rightEnd.
    const int gyroList = std::max(listWidth(ComboBox4, 80), edit + upDownWidth);
    const int gyroX = rightEnd - gyroList;
    Label6->setGeometry(rightLabelX, rowY[2] + 3, std::max(0, gyroX - 2 - rightLabelX), 16);
    ComboBox4->setGeometry(gyroX, rowY[2], gyroList, rowHeight);

    Button2->setGeometry(buttonX, rowY[0] - 8, 75, 38);
    Button3->setGeometry(buttonX, rowY[1] + 12, 75, 38);
    Button4->setGeometry(buttonX, rowY[3] - 8, 75, 38);
    Label4->setGeometry(leftX, 212, 241, 16);
    ProgressBar1->setGeometry(leftX, 234, 241, 18);
}

void Form3::setTabOrder()
{
    // Tab moves through this list in sequence, not by position on screen.
    QWidget *order[] = {ComboBox1, Button1, ProgressBar1, ComboBox2, UpDown1,   Edit1,
                        Button2,   Button3, Button4,      ComboBox3, ComboBox4, ComboBox5};
    for (size_t i = 0; i + 1 < std::size(order); ++i)
        QWidget::setTabOrder(order[i], order[i + 1]);
}

QString Form3::thickText(int tenths)
{
    // One decimal with the locale's separator, padded to four characters: 85 tenths gives " 8.5mm"
    // and 125 gives "12.5mm".
    return QLocale().toString(tenths / 10.0, 'f', 1).rightJustified(4, QLatin1Char(' ')) +
           QStringLiteral("mm");
}

void Form3::showThick()
{
    Edit1->setText(thickText(m_thick));
}

// ---- Show, close, spinner

void Form3::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Only a show made by the program loads the settings and resets the form. A spontaneous show
    // from the window system, such as a restore, leaves it as it is.
    if (!event->spontaneous())
        FormShow();
}

void Form3::FormShow()
{
    m_settings.beginStep();
    selectStored(ComboBox2, m_settings.readInteger(QStringLiteral("Rate"), 0));
    m_thick = m_settings.readInteger(QStringLiteral("Thick"), THICK_DEFAULT);
    // A stored thickness outside the range falls back to THICK_DEFAULT, just as an out-of-range
    // list index falls back to the first item.
    if (m_thick < THICK_MIN || m_thick > THICK_MAX)
        m_thick = THICK_DEFAULT;
    selectStored(ComboBox3, m_settings.readInteger(QStringLiteral("RangeA"), 0));
    selectStored(ComboBox4, m_settings.readInteger(QStringLiteral("RangeG"), 0));
    selectStored(ComboBox5, m_settings.readInteger(QStringLiteral("AutoOff"), 0));
    m_settings.endStep();
    UpDown1->setPosition(m_thick);
    showThick();
    // Every show starts with no device: the name, the Upload and Set buttons and the device list
    // are reset before the session is told.
    m_session->setDeviceName(QString());
    Button2->setEnabled(false);
    Button3->setEnabled(false);
    ComboBox1->clear();
    m_session->dialogShown();
}

bool Form3::UpDown1ChangingEx(int newValue)
{
    // Returning false keeps both the spinner and m_thick at their old value.
    if (newValue < THICK_MIN || newValue > THICK_MAX)
        return false;
    m_thick = newValue;
    showThick();
    return true;
}

bool Form3::FormCloseQuery()
{
    // Closing is allowed exactly while Scan Device is enabled, which the session controls through
    // setScanEnabled.
    return Button1->isEnabled();
}

void Form3::FormClose()
{
    // The close step stops at the first key that cannot be written.
    m_settings.beginStep();
    // The && chain makes the step stop: Rate is written first and AutoOff last, and the keys after
    // a failed write are not written.
    m_settings.writeInteger(QStringLiteral("Rate"), ComboBox2->currentIndex()) &&
        m_settings.writeInteger(QStringLiteral("Thick"), m_thick) &&
        m_settings.writeInteger(QStringLiteral("RangeA"), ComboBox3->currentIndex()) &&
        m_settings.writeInteger(QStringLiteral("RangeG"), ComboBox4->currentIndex()) &&
        m_settings.writeInteger(QStringLiteral("AutoOff"), ComboBox5->currentIndex());
    m_settings.endStep();
}

void Form3::hideEvent(QHideEvent *event)
{
    // However the dialog goes away, no operation goes on without it and no link stays up.
    if (!event->spontaneous())
        m_session->abort();
    QDialog::hideEvent(event);
}

void Form3::closeEvent(QCloseEvent *event)
{
    // A refused close leaves the dialog open and writes no settings.
    if (!FormCloseQuery()) {
        event->ignore();
        return;
    }
    // The dialog's own close runs reject(), which takes the close step.
    QDialog::closeEvent(event);
}

void Form3::reject()
{
    // Escape closes like the Close button: through the close query and the close step.
    if (FormCloseQuery() && isVisible()) {
        FormClose();
        QDialog::reject();
    }
}

void Form3::Button4Click()
{
    // close() goes through closeEvent and from there to reject(), so Close takes the same close
    // query and close step as the caption button and Escape.
    close();
}

// ---- ConnectView

void Form3::setScanEnabled(bool on)
{
    Button1->setEnabled(on);
}

void Form3::setUploadEnabled(bool on)
{
    Button2->setEnabled(on);
}

void Form3::setUploadCaption(const QString &text)
{
    Button2->setText(text);
}

void Form3::setSetEnabled(bool on)
{
    Button3->setEnabled(on);
}

void Form3::setCloseEnabled(bool on)
{
    Button4->setEnabled(on);
}

void Form3::setActivity(Activity activity)
{
    switch (activity) {
    case Activity::None:
        // None gives back the cursor inherited from the parent.
        unsetCursor();
        break;
    case Activity::Working:
        setCursor(Qt::BusyCursor);
        break;
    case Activity::Waiting:
        setCursor(Qt::WaitCursor);
        break;
    }
}

void Form3::setDevicesEnabled(bool on)
{
    ComboBox1->setEnabled(on);
}

void Form3::clearDevices()
{
    ComboBox1->clear();
}

// Items are added in the order given; the session picks the current one through selectDevice.
void Form3::addDevice(const QString &serial)
{
    ComboBox1->addItem(serial);
}

int Form3::deviceCount() const
{
    return ComboBox1->count();
}

void Form3::selectDevice(int index)
{
    ComboBox1->setCurrentIndex(index);
}

QString Form3::selectedSerial() const
{
    // Empty while the device list is empty.
    return ComboBox1->currentText();
}

void Form3::setProgressText(const QString &text)
{
    Label4->setText(text);
}

void Form3::setProgressTextVisible(bool on)
{
    Label4->setVisible(on);
}

void Form3::setProgressPosition(int percent)
{
    ProgressBar1->setValue(percent);
}

void Form3::setProgressBarVisible(bool on)
{
    ProgressBar1->setVisible(on);
}

QString Form3::setupCommandText() const
{
    // The list indices go to setupCommand as they stand, so each list's items must stay in the
    // order of its code table. An empty selection (-1) gives an empty command.
    return setupCommand(ComboBox2->currentIndex(), m_thick, ComboBox3->currentIndex(),
                        ComboBox4->currentIndex(), ComboBox5->currentIndex());
}
