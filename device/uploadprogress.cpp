// The progress display of an upload: its texts, built from kept pieces, and its visibility.
#include "device/uploadprogress.h"
#include "device/connectview.h"

#include <cstring>

namespace {

// Decimal digits of v (as %d) at p; returns the end.
char16_t *putDecimal(char16_t *p, int32_t v)
{
    uint32_t u = uint32_t(v);
    if (v < 0) {
        *p++ = u'-';
        u = 0u - u;
    }
    char16_t digits[10];
    int n = 0;
    do {
        digits[n++] = char16_t(u'0' + u % 10);
        u /= 10;
    } while (u > 0);
    while (n > 0)
        *p++ = digits[--n];
    return p;
}

// "/%d  %d%% Received." of logCount and percent at out (PROGRESS_TAIL_MAX characters at
// most); returns its length.
constexpr int PROGRESS_TAIL_MAX = 40;
int progressTail(char16_t *out, int32_t logCount, int percent)
{
    static constexpr char16_t kReceived[] = u"% Received.";
    char16_t *p = out;
    *p++ = u'/';
    p = putDecimal(p, logCount);
    *p++ = u' ';
    *p++ = u' ';
    p = putDecimal(p, percent);
    for (const char16_t c : kReceived) {
        if (c)
            *p++ = c;
    }
    return int(p - out);
}

} // namespace

QString progressText(int32_t getCount, int32_t logCount, int percent)
{
    char16_t text[2 * PROGRESS_TAIL_MAX];
    char16_t *p = putDecimal(text, getCount);
    p += progressTail(p, logCount, percent);
    return QString(reinterpret_cast<const QChar *>(text), p - text);
}

void UploadProgress::start()
{
    m_view.setProgressText(QString());
    m_view.setProgressTextVisible(true);
    m_view.setProgressPosition(0);
    m_view.setProgressBarVisible(false);
    m_serial = m_view.selectedSerial();
    m_shown = Shown::Label;
    m_barPercent = 0;
    m_tailPercent = -1;
}

void UploadProgress::show(int32_t getCount, int32_t logCount)
{
    const int percent = int(int64_t(getCount) * 100 / logCount);
    m_view.setProgressText(text(getCount, logCount, percent));
    // The label changes with every packet, the bar a hundred times in an upload: it is only
    // touched when what it shows changes.
    if (percent != m_barPercent) {
        m_view.setProgressPosition(percent);
        m_barPercent = percent;
    }
    if (m_shown != Shown::LabelAndBar) {
        m_view.setProgressBarVisible(true);
        m_shown = Shown::LabelAndBar;
    }
}

void UploadProgress::reselect()
{
    const bool own = m_shown != Shown::Nothing && m_view.deviceCount() > 0 &&
                     m_view.selectedSerial() == m_serial;
    m_view.setProgressTextVisible(own);
    m_view.setProgressBarVisible(own && m_shown == Shown::LabelAndBar);
}

void UploadProgress::forget()
{
    m_shown = Shown::Nothing;
    m_view.setProgressTextVisible(false);
    m_view.setProgressBarVisible(false);
}

const QString &UploadProgress::text(int32_t getCount, int32_t logCount, int percent)
{
    // Runs for every packet of an upload. Everything after the count changes a hundred
    // times in an upload and is kept; two texts are used in turn: the view holds a copy of
    // the last one, so the other is usually free again and is rewritten in place, without an
    // allocation. A text still held elsewhere is detached by resize() as any shared string is.
    // Built with a format string per packet instead, bench-decode's step with progress takes
    // about 7 times as long (QString::asprintf) or about twice as long (QString::number of the
    // count before a kept tail). The tests compare progressText(), built from the same pieces,
    // with the format.
    if (percent != m_tailPercent || logCount != m_tailLog) {
        m_tail.resize(PROGRESS_TAIL_MAX);
        m_tail.resize(progressTail(reinterpret_cast<char16_t *>(m_tail.data()), logCount, percent));
        m_tailPercent = percent;
        m_tailLog = logCount;
    }
    char16_t count[12];
    const qsizetype digits = putDecimal(count, getCount) - count;
    m_flip ^= 1;
    QString &shown = m_texts[m_flip];
    shown.resize(digits + m_tail.size());
    char16_t *out = reinterpret_cast<char16_t *>(shown.data());
    std::memcpy(out, count, size_t(digits) * sizeof(char16_t));
    std::memcpy(out + digits, m_tail.utf16(), size_t(m_tail.size()) * sizeof(char16_t));
    return shown;
}
