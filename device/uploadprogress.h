// The Connect dialog's progress display of an upload: the label "%d/%d  %d%% Received." and
// the bar, rebuilt for every packet without an allocation, and when the display is shown.
#pragma once

#include <QString>
#include <cstdint>

class ConnectView;

// The progress label's text, "%d/%d  %d%% Received." of the stored and announced records and
// the percentage.
QString progressText(int32_t getCount, int32_t logCount, int percent);

class UploadProgress
{
public:
    explicit UploadProgress(ConnectView &view) : m_view(view) {}

    // A transfer starts: the label emptied and shown, the bar at 0 and hidden; the display now
    // describes the sensor selected in the device box.
    void start();
    // getCount of logCount records stored (logCount > 0): the label's text, the bar's
    // position (the percentage, rounded down) and the bar shown.
    void show(int32_t getCount, int32_t logCount);
    // The device box's selection changed: the display is shown only while it names the
    // sensor the display describes.
    void reselect();
    // The dialog is shown again: the display of earlier uploads is gone.
    void forget();

private:
    enum class Shown { Nothing, Label, LabelAndBar };

    const QString &text(int32_t getCount, int32_t logCount, int percent);

    ConnectView &m_view;
    QString m_serial; // the sensor the display describes
    Shown m_shown = Shown::Nothing;
    int m_barPercent = 0; // what the bar shows in this transfer
    QString m_texts[2];   // the label's texts, used in turn
    int m_flip = 0;
    QString m_tail; // the label's text after the count, for m_tailLog and m_tailPercent
    int32_t m_tailLog = -1;
    int m_tailPercent = -1;
};
