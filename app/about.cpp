// The About box: the program's name, its version, the maker's notice and logo.
#include "app/about.h"

#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSvgRenderer>

namespace {

// The logo picture: drawn from the SVG resource at any scale, centred, keeping its shape, on
// a transparent background.
class LogoImage : public QWidget
{
public:
    // Loads the logo from the resource path once; the renderer is a member, so each paint reuses
    // it.
    explicit LogoImage(QWidget *parent)
        : QWidget(parent), m_renderer(QStringLiteral(":/keldra/logo.svg"), this)
    {
        // Scales the picture to fit the widget's rectangle whole and centred, rather than
        // stretching it to the rectangle's shape.
        m_renderer.setAspectRatioMode(Qt::KeepAspectRatio);
        // Lets the parent panel's white show through wherever the logo is transparent.
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    // Renders into the whole widget rectangle on every paint, so the logo follows whatever
    // geometry Form2 gives it.
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        m_renderer.render(&painter, QRectF(rect()));
    }

private:
    QSvgRenderer m_renderer;
};

// Sets the object name and hands the same widget back, so a widget is created and named in one
// expression.
template <typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QString::fromLatin1(name));
    return widget;
}

} // namespace

Form2::Form2(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("About Keldra_data_viewer"));
    // The title bar offers only a close button, and the fixed-size hint keeps the frame from
    // offering a resize on Windows.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QFont font(QStringLiteral("Tahoma"));
    font.setPointSize(8);
    setFont(font);
    setFixedSize(283, 196);

    Label1 = named(new QLabel(QStringLiteral("NIRS Data Viewer"), this), "Label1");
    QFont title = font;
    title.setBold(true);
    title.setPixelSize(19);
    Label1->setFont(title);
    Label1->setAlignment(Qt::AlignCenter);
    // Keep the design place; a wider substitute font grows the label about its centre.
    const int width = qMax(172, Label1->sizeHint().width());
    // The label's centre stays at x = 110. A size hint of 172 or less gives a label 172 wide at x
    // = 24. A hint of 200 gives a label 200 wide at x = 10.
    Label1->setGeometry(24 + 86 - width / 2, 24, width, 23);

    // Only the prefix: FormCreate appends the version to this text.
    Label2 = named(new QLabel(QStringLiteral("for Kel-Dra Ver"), this), "Label2");
    Label2->move(125, 53);
    Label3 =
        named(new QLabel(QStringLiteral("Copyright (C) 2026 Kel-Dra Co., Ltd."), this), "Label3");
    Label3->move(26, 96);

    OkButton = named(new QPushButton(QStringLiteral("OK"), this), "OkButton");
    OkButton->setGeometry(192, 152, 75, 25);
    // Enter presses OK, which accepts the dialog and closes it.
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    Panel1 = named(new QFrame(this), "Panel1");
    Panel1->setGeometry(24, 125, 153, 52);
    Panel1->setFrameShape(QFrame::Panel);
    Panel1->setFrameShadow(QFrame::Sunken);
    Panel1->setLineWidth(1);
    Panel1->setAutoFillBackground(true);
    QPalette white = Panel1->palette();
    white.setColor(QPalette::Window, Qt::white);
    Panel1->setPalette(white);
    Image1 = named(new LogoImage(Panel1), "Image1");
    // Sits inside the panel's 1-pixel frame: the 153 x 52 panel leaves a 151 x 50 area at (1, 1)
    // for the logo.
    Image1->setGeometry(Panel1->contentsRect());

    // Runs last, once Label2 and Label3 exist.
    FormCreate();
}

void Form2::FormCreate()
{
    // Label2 and Label3 were only moved, not sized, so adjustSize fits each one to its final text.
    Label2->setText(Label2->text() + QLatin1String(PROGRAM_VERSION));
    Label2->adjustSize();
    Label3->adjustSize();
}

void about::A1Click(Form2 *form)
{
    // Blocks until OK or the close button. The dialog is then hidden, not deleted, so the same box
    // can be shown again.
    form->exec();
}
