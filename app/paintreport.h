// For the start benchmark: tells on stdout when the graph windows showing recordings have
// painted and their pixels have reached the window system, after the command line's files
// were entered. Off unless the environment sets KELDRA_PAINT_REPORT.
#pragma once

#include <QObject>
#include <QSet>

class PaintReport : public QObject
{
public:
    // The environment asks for the report: KELDRA_PAINT_REPORT set ("quit": end the program
    // once told).
    static bool wanted();

    explicit PaintReport(QObject *parent = nullptr);

    // The files are entered: from now on, once every graph window showing a recording has
    // painted, a round trip to the window system makes sure its pixels arrived, then
    // "painted SECONDS" (wall clock since 1970, to the microsecond) is printed once.
    void arm();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void check();

    bool m_armed = false;
    bool m_told = false;
    QSet<const QObject *> m_painted; // since arm()
};
