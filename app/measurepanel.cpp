// The Measure panel: building, following the windows, filling its tables, Copy and Save.
#include "app/measurepanel.h"

#include "app/form1.h"
#include "common/prompts.h"
#include "common/wholefile.h"
#include "display/displaystate.h"
#include "display/spankeys.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kCannotCreate = QStringLiteral("Unable to create file.");
const QString kOverwrite = QStringLiteral("Do you want to overwrite the existing file?");
// Upper end of the baseline spin box, in seconds; its lower end is 1.
constexpr int BASELINE_MAX = 3600;
constexpr int MIN_TABLE_HEIGHT = 48;
// Pixels added to the font's line height for each table row.
constexpr int ROW_PADDING = 6;

// Whether window w exists and shows an enabled slot. It checks both indexes before any WinInfo or
// DataInfo element is read, so callers may pass -1 or a stale index.
bool inUse(int w)
{
    return w >= 0 && w < SLOT_COUNT && WinInfo[w].DataNo >= 0 && WinInfo[w].DataNo < SLOT_COUNT &&
           DataInfo[WinInfo[w].DataNo].Enable;
}

bool shown(int w)
{
    return inUse(w) && WinInfo[w].Panel && !WinInfo[w].Panel->isHidden();
}

// A read-only table with no rows and one column per header text, selecting one whole row at a
// time.
QTableWidget *table(const char *name, const QStringList &header, QWidget *parent)
{
    auto *t = new QTableWidget(0, int(header.size()), parent);
    t->setMinimumHeight(MIN_TABLE_HEIGHT); // the graphs keep their room
    t->setObjectName(QString::fromLatin1(name));
    t->setHorizontalHeaderLabels(header);
    t->verticalHeader()->hide();
    // Rows as high as a line of text: the tables show many rows in little height.
    t->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    t->verticalHeader()->setDefaultSectionSize(t->fontMetrics().height() + ROW_PADDING);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionBehavior(QAbstractItemView::SelectRows);
    t->setSelectionMode(QAbstractItemView::SingleSelection);
    return t;
}

// Columns fitted to their texts once a table is filled: fitting them on every cell's change
// (ResizeToContents) costs far more than the statistics themselves.
void fitColumns(QTableWidget *t)
{
    t->resizeColumnsToContents();
}

// Creates the cell's item on first use, the first column left-aligned and the others
// right-aligned. It sets the text only when it differs, so a refill with the same numbers leaves
// unchanged items untouched.
void setCell(QTableWidget *t, int row, int column, const QString &text)
{
    QTableWidgetItem *item = t->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        item->setTextAlignment(column == 0 ? (Qt::AlignLeft | Qt::AlignVCenter)
                                           : (Qt::AlignRight | Qt::AlignVCenter));
        t->setItem(row, column, item);
    }
    if (item->text() != text)
        item->setText(text);
}

// Identifies what a table was filled from: window, slot, the slot's slotEntries count and the
// span's ends. Window 2 on slot 0 with 500 entries and samples 10 to 99 gives "2/0/500/10-99". A
// changed key means the table needs filling again.
QString spanKey(int w, SampleSpan span)
{
    const int slot = WinInfo[w].DataNo;
    return QStringLiteral("%1/%2/%3/%4-%5")
        .arg(w)
        .arg(slot)
        .arg(slotEntries(slot))
        .arg(span.from)
        .arg(span.to);
}

} // namespace

MeasurePanel::MeasurePanel(Form1 &form, Prompts &prompts)
    : QDockWidget(QStringLiteral("Measure"), &form), m_form(form), m_prompts(prompts)
{
    setObjectName(QStringLiteral("MeasurePanel"));
    build();
    // Hidden before and after docking, so the panel starts out hidden until M1 or restore shows
    // it.
    hide();
    form.addDockWidget(Qt::BottomDockWidgetArea, this);
    hide();
    connect(form.W1, &QAction::triggered, this, [] { FitRecording(); });
    connect(form.S1, &QAction::triggered, this,
            [this] { OneSamplePerPixelAtSpan(followedWindow()); });
    // M1 and the panel's visibility follow each other. A toggle shows or hides the panel, and each
    // visibility change sets M1 back. Qt emits toggled only when the check state really changes,
    // so the two never loop.
    form.M1->setCheckable(true);
    connect(form.M1, &QAction::toggled, this, [this](bool on) { setVisible(on); });
    // A first showing sizes the dock. Hiding removes the fit curves from their graph. refresh does
    // nothing while the panel is hidden.
    connect(this, &QDockWidget::visibilityChanged, this, [this] {
        if (!m_everShown && !isHidden())
            firstShow();
        m_everShown = m_everShown || !isHidden();
        m_form.M1->setChecked(!isHidden());
        if (isHidden())
            setFits(-1, {});
        refresh();
    });
    // A change of span in any window refreshes the panel; the cache keys keep unchanged tables as
    // they are.
    setSpanListener([this] { refresh(); });
}

MeasurePanel::~MeasurePanel()
{
    // Unregistered first, so that no span change can call into a panel being destroyed.
    setSpanListener(nullptr);
    // Nothing of the main window's, partly gone by now, is touched any more.
    disconnect(this, nullptr, nullptr, nullptr);
}

// Two tabs are built: "Span" (statistics, kinetics and cursor) and "Event intervals". The
// intervals tab must stay at index 1, because fillIntervals works only while that index is
// current.
void MeasurePanel::build()
{
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("MeasureTabs"));

    auto *spanPage = new QWidget(m_tabs);
    auto *spanLayout = new QVBoxLayout(spanPage);
    m_span = new QLabel(spanPage);
    m_span->setObjectName(QStringLiteral("MeasureSpanLabel"));
    m_span->setTextInteractionFlags(Qt::TextSelectableByMouse);
    spanLayout->addWidget(m_span);
    // The statistics table takes three parts of the page's spare height and the kinetics table
    // two.
    m_stats = table("MeasureStatsTable",
                    {QStringLiteral("Series"), QStringLiteral("Used"), QStringLiteral("Left out"),
                     QStringLiteral("Mean"), QStringLiteral("SD"), QStringLiteral("Min"),
                     QStringLiteral("Min at"), QStringLiteral("Max"), QStringLiteral("Max at"),
                     QStringLiteral("First"), QStringLiteral("Last"), QStringLiteral("Delta"),
                     QStringLiteral("Slope /min")},
                    spanPage);
    spanLayout->addWidget(m_stats, 3);
    auto *baselineRow = new QHBoxLayout;
    auto *baselineLabel = new QLabel(QStringLiteral("Recovery kinetics, baseline [s]:"), spanPage);
    m_baseline = new QSpinBox(spanPage);
    m_baseline->setObjectName(QStringLiteral("MeasureBaselineSpinBox"));
    m_baseline->setRange(1, BASELINE_MAX);
    m_baseline->setValue(int(BASELINE_SECONDS));
    baselineLabel->setBuddy(m_baseline);
    baselineRow->addWidget(baselineLabel);
    baselineRow->addWidget(m_baseline);
    baselineRow->addStretch(1);
    spanLayout->addLayout(baselineRow);
    m_kinetics =
        table("MeasureKineticsTable",
              {QStringLiteral("Series"), QStringLiteral("Extreme"), QStringLiteral("Extreme at"),
               QStringLiteral("Baseline"), QStringLiteral("T1/2 [s]"), QStringLiteral("Tau [s]"),
               QStringLiteral("R2")},
              spanPage);
    spanLayout->addWidget(m_kinetics, 2);
    m_cursor = new QLabel(spanPage);
    m_cursor->setObjectName(QStringLiteral("MeasureCursorLabel"));
    m_cursor->setWordWrap(true);
    m_cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
    spanLayout->addWidget(m_cursor);
    m_tabs->addTab(spanPage, QStringLiteral("Span"));

    auto *intervalPage = new QWidget(m_tabs);
    auto *intervalLayout = new QVBoxLayout(intervalPage);
    auto *top = new QHBoxLayout;
    auto *seriesLabel = new QLabel(QStringLiteral("Series:"), intervalPage);
    m_series = new QComboBox(intervalPage);
    m_series->setObjectName(QStringLiteral("IntervalSeriesComboBox"));
    // Items are added in enum order, so a combo index equals its MeasureSeries value;
    // intervalSeries and restore rely on that.
    for (int k = 0; k < MEASURE_SERIES_COUNT; ++k)
        m_series->addItem(seriesHeading(MeasureSeries(k)), k);
    m_series->setCurrentIndex(int(MeasureSeries::StO2));
    seriesLabel->setBuddy(m_series);
    m_copy = new QPushButton(QStringLiteral("Copy"), intervalPage);
    m_copy->setObjectName(QStringLiteral("IntervalCopyButton"));
    m_save = new QPushButton(QStringLiteral("Save as CSV..."), intervalPage);
    m_save->setObjectName(QStringLiteral("IntervalSaveButton"));
    top->addWidget(seriesLabel);
    top->addWidget(m_series);
    top->addStretch(1);
    top->addWidget(m_copy);
    top->addWidget(m_save);
    intervalLayout->addLayout(top);
    // Headed for StO2 here only; fillIntervals rebuilds the header for whichever series is chosen.
    m_intervals = table("IntervalTable", intervalHeader(MeasureSeries::StO2), intervalPage);
    intervalLayout->addWidget(m_intervals, 1);
    m_tabs->addTab(intervalPage, QStringLiteral("Event intervals"));
    setWidget(m_tabs);

    connect(m_baseline, &QSpinBox::valueChanged, this, [this] { refresh(); });
    connect(m_series, &QComboBox::currentIndexChanged, this, [this] { refresh(); });
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] { refresh(); });
    connect(m_intervals, &QTableWidget::cellClicked, this,
            [this](int row, int) { intervalClicked(row); });
    connect(m_copy, &QPushButton::clicked, this, &MeasurePanel::copyIntervals);
    connect(m_save, &QPushButton::clicked, this, &MeasurePanel::saveIntervals);
}

// Applies stored settings and keeps them in m_restored. settings() falls back to them, and
// writeSettings compares against them. The constructor docked the panel at the bottom, so it is
// moved only for another area. A floating panel gets its stored place only when both its width and
// height are positive.
void MeasurePanel::restore(const MeasureSettings &s)
{
    m_restored = s;
    m_baseline->setValue(s.baseline);
    m_series->setCurrentIndex(s.series);
    const auto area = Qt::DockWidgetArea(s.area);
    if (area != Qt::BottomDockWidgetArea)
        m_form.addDockWidget(area, this);
    setFloating(s.floating);
    // A docked panel gets its size when it is first shown (firstShow), once laid out.
    if (s.floating && s.width > 0 && s.height > 0)
        setGeometry(s.left, s.top, s.width, s.height);
    setVisible(s.visible);
    m_form.M1->setChecked(s.visible);
}

// Collects the panel's current layout and choices for saving. The dock area stays at its default
// when the main window reports none. A docked panel stores -1 as its left and top, because only
// its size means anything there.
MeasureSettings MeasurePanel::settings() const
{
    MeasureSettings s;
    s.visible = !isHidden();
    s.floating = isFloating();
    const Qt::DockWidgetArea area = m_form.dockWidgetArea(const_cast<MeasurePanel *>(this));
    if (area != Qt::NoDockWidgetArea)
        s.area = int(area);
    // A panel never shown this run has no place of its own yet: the stored one stands.
    s.left = m_restored.left;
    s.top = m_restored.top;
    s.width = m_restored.width;
    s.height = m_restored.height;
    if (m_everShown) {
        const QRect g = geometry();
        s.left = s.floating ? g.left() : -1;
        s.top = s.floating ? g.top() : -1;
        s.width = g.width();
        s.height = g.height();
    }
    s.baseline = m_baseline->value();
    s.series = m_series->currentIndex();
    return s;
}

// Runs once, on the first showing of this run, once the panel has been laid out. A bottom-docked
// panel in a 900-pixel-high window, with no stored height, gets 900 / 3 = 300 pixels; stored sizes
// win over that.
void MeasurePanel::firstShow()
{
    // Docked: its stored size, or without one a third of the window; the graphs keep the
    // rest.
    if (isFloating())
        return;
    const Qt::DockWidgetArea area = m_form.dockWidgetArea(this);
    const bool horizontal = area == Qt::TopDockWidgetArea || area == Qt::BottomDockWidgetArea;
    const int stored = horizontal ? m_restored.height : m_restored.width;
    const int size = stored > 0 ? stored : (horizontal ? m_form.height() : m_form.width()) / 3;
    m_form.resizeDocks({this}, {size}, horizontal ? Qt::Vertical : Qt::Horizontal);
}

// Writes nothing and reports success when nothing changed since restore.
bool MeasurePanel::writeSettings(IniFile &ini) const
{
    const MeasureSettings s = settings();
    return s == m_restored || writeMeasureSettings(ini, s);
}

// The window the panel reports on: MeasureWindow, then CursorWindow, then the lowest-numbered
// window shown. It returns -1 when no window is shown.
int MeasurePanel::followedWindow() const
{
    if (shown(MeasureWindow))
        return MeasureWindow;
    if (shown(CursorWindow))
        return CursorWindow;
    for (int w = 0; w < SLOT_COUNT; ++w) {
        if (shown(w))
            return w;
    }
    return -1;
}

// The first SERIES_COUNT MeasureSeries values line up with DataVisible. The sensor combo's index 1
// or 2 adds three consecutive values starting at AccX or GyrX, so the three axes must stay
// adjacent in the enum.
QList<MeasureSeries> MeasurePanel::shownSeries(int w) const
{
    const DATA_INFO_TYPE &info = DataInfo[WinInfo[w].DataNo];
    QList<MeasureSeries> list;
    for (int k = 0; k < SERIES_COUNT; ++k) {
        // OXHb and DXHb are shown only for recordings with the motion channels.
        if (DataVisible[k] && (k >= 2 || info.Rev2))
            list.append(MeasureSeries(k));
    }
    const int sensor = m_form.SensorComboBox->currentIndex();
    if (info.Rev2 && (sensor == 1 || sensor == 2)) {
        const int first = sensor == 1 ? int(MeasureSeries::AccX) : int(MeasureSeries::GyrX);
        for (int a = 0; a < 3; ++a)
            list.append(MeasureSeries(first + a));
    }
    return list;
}

MeasureSeries MeasurePanel::intervalSeries() const
{
    // No selection (index -1) falls back to the first series.
    return MeasureSeries(std::max(0, m_series->currentIndex()));
}

// Empties every table and forgets every cache key, so the next refresh fills all of them again.
void MeasurePanel::clearAll()
{
    m_span->setText(QStringLiteral("No recording shown."));
    m_stats->setRowCount(0);
    m_kinetics->setRowCount(0);
    m_cursor->clear();
    m_intervals->setRowCount(0);
    m_rows.clear();
    m_intervalSlot = m_intervalWindow = -1;
    m_statsKey = m_kineticsKey = m_intervalsKey = m_cursorKey = QString();
    setFits(-1, {});
}

// Fills only what changed, judged by text keys. The statistics key adds "w" or "s" and the shown
// series to spanKey, e.g. "0/1/1200/0-1199w,2,3". With no span the whole recording is measured; a
// recording of 0 samples gives the span 0 to 0.
void MeasurePanel::refresh()
{
    if (isHidden())
        return;
    const int w = followedWindow();
    if (w < 0) {
        // The "none" key clears the panel once and not again on every later refresh until a window
        // is shown.
        if (m_statsKey != QLatin1String("none")) {
            clearAll();
            m_statsKey = QStringLiteral("none");
        }
        return;
    }
    const int count = DataInfo[WinInfo[w].DataNo].Ex_count;
    const std::optional<SampleSpan> span = windowSpan(w);
    const bool whole = !span;
    const SampleSpan s = span ? *span : SampleSpan{0, std::max(count - 1, 0)};
    QString key = spanKey(w, s) + (whole ? QStringLiteral("w") : QStringLiteral("s"));
    for (MeasureSeries series : shownSeries(w))
        key += QLatin1Char(',') + QString::number(int(series));
    if (key != m_statsKey) {
        m_statsKey = key;
        fillSpan(w, s, whole);
        fillStats(w, s);
    }
    // The fits wait for the end of a drag: the statistics follow the pointer.
    const QString kineticsKey =
        spanDragState() == SpanDragState::Dragging
            ? QStringLiteral("dragging")
            : key + QStringLiteral("/b") + QString::number(m_baseline->value());
    // While a drag lasts the key stays "dragging", so the kinetics cells are blanked once per
    // drag. The first refresh after the drag has a new key and works the fits out.
    if (kineticsKey != m_kineticsKey) {
        m_kineticsKey = kineticsKey;
        fillKinetics(w, s, whole);
    }
    // These two keep their own keys and return early when nothing changed.
    fillCursor();
    fillIntervals(w);
}

void MeasurePanel::fillSpan(int w, SampleSpan span, bool whole)
{
    const DATA_INFO_TYPE &info = DataInfo[WinInfo[w].DataNo];
    const QLocale locale;
    if (info.Ex_count <= 0) {
        // Window numbers are shown counting from 1.
        m_span->setText(QStringLiteral("[%1] The recording holds no samples.").arg(w + 1));
        return;
    }
    const QString what = whole ? QStringLiteral("Whole recording") : QStringLiteral("Span");
    m_span->setText(
        QStringLiteral("[%1] %2: samples %3 to %4 (%5)\nStart %6   End %7   Duration %8 s")
            .arg(w + 1)
            .arg(what)
            .arg(span.from)
            .arg(span.to)
            .arg(span.count())
            .arg(clockTextLocale(sampleClock(info, span.from), locale),
                 clockTextLocale(sampleClock(info, span.to), locale),
                 secondsText(spanSeconds(span, info.Log_Rate), locale)));
}

// One row per shown series. Rows are reused and setCell changes only texts that differ, so moving
// a span redraws little. A recording of no samples gets no rows.
void MeasurePanel::fillStats(int w, SampleSpan span)
{
    const int slot = WinInfo[w].DataNo;
    const DATA_INFO_TYPE &info = DataInfo[slot];
    const QList<MeasureSeries> series = info.Ex_count > 0 ? shownSeries(w) : QList<MeasureSeries>();
    const MeasureIndex &index = measureIndex(slot);
    const QLocale locale;
    m_stats->setRowCount(int(series.size()));
    for (int r = 0; r < series.size(); ++r) {
        const MeasureSeries m = series[r];
        const SeriesStats st = index.stats(m, span);
        const QString fields[] = {seriesHeading(m),
                                  QString::number(st.n),
                                  QString::number(st.leftOut),
                                  valueText(st.mean, m, locale),
                                  valueText(st.sd, m, locale, 1),
                                  valueText(st.min, m, locale),
                                  sampleTimeText(info, st.minAt, locale),
                                  valueText(st.max, m, locale),
                                  sampleTimeText(info, st.maxAt, locale),
                                  valueText(st.first, m, locale),
                                  valueText(st.last, m, locale),
                                  valueText(st.delta, m, locale),
                                  valueText(st.slopePerMin, m, locale, 1)};
        for (int c = 0; c < int(std::size(fields)); ++c)
            setCell(m_stats, r, c, fields[c]);
    }
    fitColumns(m_stats);
}

// Only NIRS series take part. During a drag, every cell but the series name is blanked, and the
// graph keeps the curves it had, because setFits is not called. Fit curves are drawn only for a
// chosen span, and only when a time constant exists and the fit ends at or after the extreme.
void MeasurePanel::fillKinetics(int w, SampleSpan span, bool whole)
{
    const int slot = WinInfo[w].DataNo;
    const DATA_INFO_TYPE &info = DataInfo[slot];
    QList<MeasureSeries> series;
    if (info.Ex_count > 0) {
        for (MeasureSeries m : shownSeries(w)) {
            if (isNirsSeries(m))
                series.append(m);
        }
    }
    m_kinetics->setRowCount(int(series.size()));
    const bool dragging = spanDragState() == SpanDragState::Dragging;
    const MeasureIndex &index = measureIndex(slot);
    const QLocale locale;
    QList<FitLine> fits;
    for (int r = 0; r < series.size(); ++r) {
        const MeasureSeries m = series[r];
        setCell(m_kinetics, r, 0, seriesHeading(m));
        if (dragging) {
            for (int c = 1; c < m_kinetics->columnCount(); ++c)
                setCell(m_kinetics, r, c, QString());
            continue;
        }
        const Kinetics k = recoveryKinetics(index, m, span, m_baseline->value());
        auto orWords = [](const QString &value, KineticsGap gap, bool baseline = false) {
            return value.isEmpty() ? kineticsGapText(gap, baseline) : value;
        };
        // R2 is shown with four decimals; a missing R2 falls back to the fit's gap words below.
        const QString r2 = k.r2 ? QLocale(locale).toString(*k.r2, 'f', 4) : QString();
        setCell(m_kinetics, r, 1,
                k.extreme ? valueText(k.extreme, m, locale) : QStringLiteral("no samples"));
        setCell(m_kinetics, r, 2, sampleTimeText(info, k.extreme ? k.extremeAt : -1, locale));
        setCell(m_kinetics, r, 3, orWords(valueText(k.baseline, m, locale), k.baselineGap, true));
        setCell(m_kinetics, r, 4, orWords(secondsText(k.tHalfS, locale), k.halfGap));
        setCell(m_kinetics, r, 5, orWords(secondsText(k.tauS, locale), k.fitGap));
        setCell(m_kinetics, r, 6, orWords(r2, k.fitGap));
        if (!whole && k.tauS && k.fitTo >= k.extremeAt)
            fits.append(FitLine{int(m), k.extremeAt, k.fitTo, k.fitA, k.fitB, *k.tauS});
    }
    fitColumns(m_kinetics);
    if (!dragging)
        setFits(w, fits);
}

// Moves the fit curves to window w. A different window that showed them loses them first, and w of
// -1 only clears that window. No repaint is made when w had no curves and gets none.
void MeasurePanel::setFits(int w, const QList<FitLine> &lines)
{
    if (m_fitWindow >= 0 && m_fitWindow != w && inUse(m_fitWindow) &&
        WinInfo[m_fitWindow].PaintBox) {
        setWindowFitLines(m_fitWindow, {});
        WinInfo[m_fitWindow].PaintBox->update();
    }
    m_fitWindow = w;
    if (w < 0 || !inUse(w) || !WinInfo[w].PaintBox)
        return;
    if (windowFitLines(w).isEmpty() && lines.isEmpty())
        return;
    setWindowFitLines(w, lines);
    WinInfo[w].PaintBox->update();
}

void MeasurePanel::fillCursor()
{
    // The cursor is reported for CursorWindow even when the tables follow another window.
    const int w = CursorWindow;
    const bool has =
        inUse(w) && CursorIndex >= 0 && CursorIndex < DataInfo[WinInfo[w].DataNo].Ex_count;
    // "none" also covers a cursor index beyond the recording, e.g. after a shorter recording was
    // loaded into the slot.
    const QString key = has ? QStringLiteral("%1/%2/%3/%4")
                                  .arg(w)
                                  .arg(WinInfo[w].DataNo)
                                  .arg(slotEntries(WinInfo[w].DataNo))
                                  .arg(CursorIndex)
                            : QStringLiteral("none");
    if (key == m_cursorKey)
        return;
    m_cursorKey = key;
    if (!has) {
        m_cursor->setText(
            QStringLiteral("Cursor: none (click in a graph window or use the arrow keys)"));
        return;
    }
    const int slot = WinInfo[w].DataNo;
    const DATA_INFO_TYPE &info = DataInfo[slot];
    const MeasureIndex &index = measureIndex(slot);
    const SAMPLE_TYPE &sample = SampleData[slot][CursorIndex];
    const QLocale locale;
    QStringList values;
    // Every series of the index is listed, not only the shown ones.
    for (MeasureSeries m : index.series())
        values.append(QStringLiteral("%1 %2 %3")
                          .arg(QLatin1String(seriesLabel(m)),
                               valueText(measureValue(sample, m), m, locale),
                               QLatin1String(seriesUnit(m))));
    m_cursor->setText(QStringLiteral("Cursor [%1]: sample %2 at %3, %4\n%5")
                          .arg(w + 1)
                          .arg(CursorIndex)
                          .arg(clockTextLocale(sampleClock(info, CursorIndex), locale),
                               sampleStateText(index.state(CursorIndex)),
                               values.join(QStringLiteral(", "))));
}

// Rows are worked out again when the window, the slot's entries, the series or the baseline
// change. The key is stored only when the table is filled, so switching to the tab later still
// fills it. The rows, window and slot are kept for clicks, Copy and Save.
void MeasurePanel::fillIntervals(int w)
{
    const int slot = WinInfo[w].DataNo;
    const MeasureSeries series = intervalSeries();
    const QString key = QStringLiteral("%1/%2/%3/%4/%5")
                            .arg(w)
                            .arg(slot)
                            .arg(slotEntries(slot))
                            .arg(int(series))
                            .arg(m_baseline->value());
    // Worked out only while the table is in view: a long recording has many intervals.
    if (key == m_intervalsKey || m_tabs->currentIndex() != 1)
        return;
    m_intervalsKey = key;
    m_intervalWindow = w;
    m_intervalSlot = slot;
    m_rows = DataInfo[slot].Ex_count > 0 ? intervalRows(slot, series, m_baseline->value())
                                         : QList<IntervalRow>();
    const QStringList header = intervalHeader(series);
    // clear() drops items and header labels alike, so setCell makes new items with fresh
    // alignment.
    m_intervals->clear();
    m_intervals->setColumnCount(int(header.size()));
    m_intervals->setHorizontalHeaderLabels(header);
    m_intervals->setRowCount(int(m_rows.size()));
    const QLocale locale;
    const DATA_INFO_TYPE &info = DataInfo[slot];
    for (int r = 0; r < m_rows.size(); ++r) {
        QStringList fields = intervalFields(info, series, m_rows[r], locale);
        if (m_rows[r].hasKinetics) {
            // Words where the file leaves a cell empty.
            const Kinetics &k = m_rows[r].kinetics;
            // The last six fields are the kinetics columns; offsets 2 to 5 from their start are
            // the baseline, T1/2, Tau and R2. Ten fields give a base of 4, so those columns are 6,
            // 7, 8 and 9.
            const int base = int(fields.size()) - 6;
            if (fields[base + 2].isEmpty())
                fields[base + 2] = kineticsGapText(k.baselineGap, true);
            if (fields[base + 3].isEmpty())
                fields[base + 3] = kineticsGapText(k.halfGap);
            for (int c : {base + 4, base + 5}) {
                if (fields[c].isEmpty())
                    fields[c] = kineticsGapText(k.fitGap);
            }
        }
        for (int c = 0; c < fields.size(); ++c)
            setCell(m_intervals, r, c, fields[c]);
    }
    fitColumns(m_intervals);
}

void MeasurePanel::intervalClicked(int row)
{
    // Ignored when the window now shows another slot than the rows were computed for, since their
    // spans would point into other data.
    if (row < 0 || row >= m_rows.size() || !inUse(m_intervalWindow) ||
        WinInfo[m_intervalWindow].DataNo != m_intervalSlot)
        return;
    ShowSpan(m_intervalWindow, m_rows[row].span);
}

QString MeasurePanel::intervalText(QChar separator, const QLocale &locale) const
{
    // Empty until the intervals tab has been filled, or once its window is no longer in use.
    if (m_intervalSlot < 0 || !inUse(m_intervalWindow))
        return QString();
    return intervalTableText(DataInfo[m_intervalSlot], intervalSeries(), m_rows, separator, locale);
}

void MeasurePanel::copyIntervals()
{
    // Tab-separated, with the user's locale for numbers.
    QApplication::clipboard()->setText(intervalText(QLatin1Char('\t'), QLocale()));
}

void MeasurePanel::saveIntervals()
{
    // The C locale writes a decimal point, so numbers cannot clash with the comma separator. An
    // empty table offers no dialog.
    const QString text = intervalText(QLatin1Char(','), QLocale::c());
    if (text.isEmpty())
        return;
    const FileDialogSpec request{QStringLiteral("Save Event Intervals"),
                                 QStringLiteral("CSV files"), QStringLiteral("*.csv"),
                                 QStringLiteral("csv"), QString()};
    const QString path = m_prompts.saveFileName(request);
    if (path.isEmpty())
        return;
    // Declining the overwrite question leaves the existing file as it was.
    if (QFile::exists(path) && !m_prompts.caution(kOverwrite))
        return;
    if (!writeWholeFile(path, text.toUtf8()))
        m_prompts.error(kCannotCreate);
}
