// Waiting for a window's first exposure.
#include "app/whenshown.h"

#include <QEvent>
#include <QTimer>
#include <QWindow>

namespace {

// Parented to the window's QWindow, so it is deleted along with it. Whichever comes first, an
// exposure or the waitMs timer, runs the callback.
class FirstExposure : public QObject
{
public:
    FirstExposure(QWindow *window, std::function<void()> then, int waitMs)
        : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
        QTimer::singleShot(waitMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // The exposure's paint and flush happen while it is handled: run after them.
        if (event->type() == QEvent::Expose && static_cast<QWindow *>(watched)->isExposed())
            QTimer::singleShot(0, this, [this] { run(); });
        // Returns false, so the window still handles its own Expose event.
        return false;
    }

private:
    void run()
    {
        // A later trigger, such as the timer after an exposure, finds m_then empty and does
        // nothing.
        if (!m_then)
            return;
        // The callback is moved out first, so the object can be queued for deletion and still run
        // it once.
        const std::function<void()> then = std::move(m_then);
        m_then = nullptr;
        deleteLater();
        then();
    }

    std::function<void()> m_then;
};

} // namespace

void whenShown(QWidget &window, std::function<void()> then, int waitMs)
{
    QWindow *handle = window.windowHandle();
    // With no native window yet, or one already exposed, then runs on the next event-loop turn,
    // tied to window.
    if (!handle || handle->isExposed()) {
        QTimer::singleShot(0, &window, std::move(then));
        return;
    }
    new FirstExposure(handle, std::move(then), waitMs);
}
