// The Measure panel (View > Measure): a dock of the main window with the statistics and
// recovery kinetics of the focused graph window's span (its whole recording without one), the
// cursor's sample in full, and the table of the recording's event intervals with Copy and
// Save as CSV. It follows the span, cursor and view, and draws the recovery fits over the plot.
#pragma once

#include "app/measuretexts.h"
#include "app/viewsettings.h"
#include "display/span.h"
#include "measure/intervals.h"

#include <QDockWidget>
#include <optional>

class Form1;
class IniFile;
class Prompts;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTableWidget;

class MeasurePanel : public QDockWidget
{
    Q_OBJECT
public:
    // Adds itself, hidden, to form's bottom dock area, and wires the View menu's items W1
    // ("Whole Recording"), S1 ("One Sample per Pixel") and M1 ("Measure").
    MeasurePanel(Form1 &form, Prompts &prompts);
    ~MeasurePanel() override;

    // Place, visibility, baseline and series as the settings file holds them (read at the
    // main window's show step).
    void restore(const MeasureSettings &settings);
    MeasureSettings settings() const;
    // Writes section Measure when anything in it changed since restore(); a run that leaves
    // the panel alone leaves the file alone. False when the file refused a write.
    bool writeSettings(IniFile &ini) const;

    // Brings the panel up to date with the windows when anything it shows changed (cheap when
    // nothing did). Called by the span listener and after each paint of a graph window.
    void refresh();
    // The graph window the panel follows: MeasureWindow, else the cursor's, else the first
    // shown window in use; -1 none.
    int followedWindow() const;

    // Copy: the interval table, tab-separated with a header row, to the clipboard.
    void copyIntervals();
    // Save as CSV: asks for a file and writes the table through the whole-file write.
    void saveIntervals();

    QTableWidget *statsTable() const { return m_stats; }
    QTableWidget *kineticsTable() const { return m_kinetics; }
    QTableWidget *intervalTable() const { return m_intervals; }

private:
    void build();
    void firstShow();
    void fillSpan(int w, SampleSpan span, bool whole);
    void fillStats(int w, SampleSpan span);
    void fillKinetics(int w, SampleSpan span, bool whole);
    void setFits(int w, const QList<FitLine> &lines);
    void fillCursor();
    void fillIntervals(int w);
    void clearAll();
    void intervalClicked(int row);
    QList<MeasureSeries> shownSeries(int w) const;
    MeasureSeries intervalSeries() const;
    QString intervalText(QChar separator, const QLocale &locale) const;

    Form1 &m_form;
    Prompts &m_prompts;
    QTabWidget *m_tabs = nullptr;
    QLabel *m_span = nullptr;
    QTableWidget *m_stats = nullptr;
    QSpinBox *m_baseline = nullptr;
    QTableWidget *m_kinetics = nullptr;
    QLabel *m_cursor = nullptr;
    QComboBox *m_series = nullptr;
    QTableWidget *m_intervals = nullptr;
    QPushButton *m_copy = nullptr;
    QPushButton *m_save = nullptr;
    // What the shown contents were made from: each part is redone when its key changes.
    QString m_statsKey, m_kineticsKey, m_intervalsKey, m_cursorKey;
    int m_intervalWindow = -1;
    int m_intervalSlot = -1;
    QList<IntervalRow> m_rows;
    MeasureSettings m_restored; // as read, for what was never shown this run
    bool m_everShown = false;
    int m_fitWindow = -1; // the window whose recording carries the fit lines drawn
};
