// Benchmark of panning: four generated 720000-sample recordings in the main window on the whole
// screen (run it in an X session of 3840 x 2160, see CMakeLists.txt), Interlock on, every
// series and the gyroscope plot shown. For each arrangement (stacked, two columns) and each
// compression (one sample per pixel, 16 per pixel, the whole recording), window [1]'s scroll
// bar moves 8 pixel columns per frame and the other windows follow; a frame ends when the
// window system has the picture. Where a column holds several samples, the pan is repeated
// with steps one sample off the columns (as a drag of the slider makes), which paints every
// window whole. Prints frames per second, the viewer's and (under tests/x11/run-in-x) the X
// server's CPU time per frame, and the pixels on screen unlike a full paint after each pan;
// exits 1 when any pixel differs. Goal: at least 60 frames per second at every compression.
//   bench_pan [FRAMES]
#include "app/form1.h"
#include "bench/common/fullrecordings.h"
#include "sim/scriptedprompts.h"
#include "store/store.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <unistd.h>
#include <vector>

namespace {

constexpr int DEFAULT_FRAMES = 120;
constexpr int COLUMNS_PER_FRAME = 8;
constexpr double GOAL_FPS = 60;

double cpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// CPU time of the X server in ms, when tests/x11/run-in-x names its process; -1 otherwise.
double serverCpuMs()
{
    const QByteArray pid = qgetenv("KELDRA_X_SERVER_PID");
    if (pid.isEmpty())
        return -1;
    FILE *f = std::fopen(("/proc/" + pid + "/stat").constData(), "r");
    if (!f)
        return -1;
    char line[1024] = {};
    const size_t n = std::fread(line, 1, sizeof line - 1, f);
    std::fclose(f);
    // Fields 14 and 15 (user and system clock ticks) follow the command name's ')'.
    const char *p = std::strrchr(line, ')');
    if (n == 0 || !p)
        return -1;
    unsigned long long utime = 0, stime = 0;
    if (std::sscanf(p + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %llu %llu", &utime,
                    &stime) != 2)
        return -1;
    return double(utime + stime) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// Pixels of the main window on screen that differ from a paint of the whole window afresh:
// what the moved pictures and partly repainted scroll bars left must be what a full paint
// draws.
qint64 differingFromFullPaint(Form1 &form)
{
    QScreen *screen = QGuiApplication::primaryScreen();
    QGuiApplication::sync();
    const QImage shown = screen->grabWindow(0).toImage();
    form.update();
    for (QWidget *child : form.findChildren<QWidget *>())
        child->update();
    QGuiApplication::sync();
    QApplication::processEvents();
    QGuiApplication::sync();
    const QImage fresh = screen->grabWindow(0).toImage();
    if (shown.size() != fresh.size())
        return -1;
    qint64 n = 0;
    for (int y = 0; y < shown.height(); ++y) {
        const auto *a = reinterpret_cast<const QRgb *>(shown.constScanLine(y));
        const auto *b = reinterpret_cast<const QRgb *>(fresh.constScanLine(y));
        for (int x = 0; x < shown.width(); ++x)
            n += a[x] != b[x];
    }
    return n;
}

// Every shown window at samplesPerPixel (0: the whole recording, as View > Whole Recording).
void setCompression(Form1 &form, int samplesPerPixel)
{
    if (samplesPerPixel == 0) {
        form.W1->trigger();
        return;
    }
    for (int w = 0; w < WindowCount; ++w) {
        WinInfo[w].SamplesPerPixel = std::min(samplesPerPixel, int(WinInfo[w].MaxSamplesPerPixel));
        WinInfo[w].TimeGrid = CalcTimeGrid(w);
        WinInfo[w].PaintBox->update();
    }
}

struct Result
{
    double fps = 0;
    double cpuPerFrame = 0;
    double medianFrame = 0;
    double slowest = 0;
    double serverCpuPerFrame = -1;
    qint64 differing = 0;
};

// frameCount frames of a pan from the start of the recording.
Result pan(QApplication &app, Form1 &form, int frameCount, bool aligned)
{
    QScrollBar *bar = form.ScrollBar1;
    bar->setValue(0);
    QGuiApplication::sync();
    // A step off the pixel columns (as a drag of the scroll bar's slider makes) shifts every
    // column's samples, and every window is painted whole.
    const int step = COLUMNS_PER_FRAME * int(WinInfo[0].SamplesPerPixel) + (aligned ? 0 : 1);
    std::vector<double> frames;
    QElapsedTimer all;
    const double cpu0 = cpuMs();
    const double server0 = serverCpuMs();
    all.start();
    for (int f = 1; f <= frameCount; ++f) {
        QElapsedTimer t;
        t.start();
        bar->setValue(std::min(f * step, bar->maximum()));
        // Paints every window the move touched and waits for the window system to take it.
        QGuiApplication::sync();
        frames.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    Result r;
    const double wall = double(all.nsecsElapsed()) / 1e6;
    r.cpuPerFrame = (cpuMs() - cpu0) / frameCount;
    if (server0 >= 0)
        r.serverCpuPerFrame = (serverCpuMs() - server0) / frameCount;
    r.fps = 1000.0 * frameCount / wall;
    r.medianFrame = median(frames);
    r.slowest = *std::max_element(frames.begin(), frames.end());
    app.processEvents();
    r.differing = differingFromFullPaint(form);
    return r;
}

void report(const char *arrangement, const char *kind, int spp, const QWidget *surface,
            const Result &r)
{
    std::printf("  %-11s %4d samples/pixel%s, windows %dx%d: %6.1f frames/s, frame median "
                "%6.2f ms, slowest %6.2f ms, viewer CPU %6.2f ms/frame, X server CPU "
                "%6.2f ms/frame; pixels unlike a full paint %lld\n",
                arrangement, spp, kind, surface->width(), surface->height(), r.fps, r.medianFrame,
                r.slowest, r.cpuPerFrame, r.serverCpuPerFrame, r.differing);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    const int frameCount = argc > 1 ? std::max(10, atoi(argv[1])) : DEFAULT_FRAMES;
    QTemporaryDir dir;
    const QStringList files = writeFullRecordings(dir);
    if (files.isEmpty())
        return 1;
    ScriptedPrompts prompts;
    Form1 form(prompts, prompts, dir.filePath(QStringLiteral("viewer.ini")));
    form.setGeometry(QGuiApplication::primaryScreen()->availableGeometry());
    form.showMaximized();
    if (!openWithEverySeries(form, files))
        return 1;
    if (!form.CHLinkCheckBox->isChecked())
        form.CHLinkCheckBox->click();
    QGuiApplication::sync();
    const QSize screen = QGuiApplication::primaryScreen()->size();
    std::printf("screen %dx%d, main window %dx%d, four slots of %d samples, Interlock %s, "
                "%d frames of %d pixel columns each\n",
                screen.width(), screen.height(), form.width(), form.height(), SAMPLE_MAX,
                form.CHLinkCheckBox->isChecked() ? "on" : "off", frameCount, COLUMNS_PER_FRAME);
    const struct
    {
        const char *name;
        int tag;
    } arrangements[] = {{"stacked", 0}, {"two columns", 1}};
    const int compressions[] = {1, 16, 0};
    double worst = 1e9;
    qint64 differing = 0;
    for (const auto &a : arrangements) {
        form.SpeedButton1Click(a.tag);
        QGuiApplication::sync();
        for (const int z : compressions) {
            setCompression(form, z);
            QGuiApplication::sync();
            const QWidget *surface = WinInfo[0].PaintBox;
            const int spp = WinInfo[0].SamplesPerPixel;
            const Result r = pan(app, form, frameCount, true);
            worst = std::min(worst, r.fps);
            differing += std::abs(r.differing);
            report(a.name, "", spp, surface, r);
            if (spp > 1) {
                const Result off = pan(app, form, frameCount, false);
                differing += std::abs(off.differing);
                report(a.name, " off the columns", spp, surface, off);
            }
        }
    }
    std::printf("goal: at least %.0f frames/s at every compression (steps of whole columns): "
                "slowest %.1f frames/s, %s\n",
                GOAL_FPS, worst, worst >= GOAL_FPS ? "met" : "NOT met");
    std::printf("pixels unlike a full paint after the pans: %lld\n", differing);
    return differing == 0 ? 0 : 1;
}
