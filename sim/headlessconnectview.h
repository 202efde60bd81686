// A Connect dialog without widgets: keeps what its controls would show and records every
// progress text, for keldra-tool and tests.
#pragma once

#include "device/commands.h"
#include "device/connectview.h"

#include <QStringList>
#include <functional>

// Implements ConnectView by storing what each setter receives in a public field, so a test or tool
// can drive the connect logic and then read those fields. Progress texts are also logged in order
// and passed to an optional callback, and the setup command is built from the public rate,
// thickness, range and auto-off fields.
class HeadlessConnectView : public ConnectView
{
public:
    bool scanEnabled = true, uploadEnabled = false, setEnabled = false, closeEnabled = true;
    bool devicesEnabled = true;
    Activity activity = Activity::None;
    QString uploadCaption = QStringLiteral("Upload");
    QStringList devices;
    // -1 means no selection; clearDevices resets it, and addDevice never selects.
    int selected = -1;
    QString progressText;
    QStringList progressTexts;     // every text the progress label took, in order
    bool keepProgressTexts = true; // false: progressTexts stays empty (long uploads)
    bool progressTextVisible = false;
    int progressPosition = 0;
    bool progressBarVisible = false;
    // Read by setupCommandText; set them before asking for the command.
    int rate = 0, thick = 30, acc = 0, gyro = 0, autoOff = 0;
    // Called with every new progress text (tools print it at once).
    std::function<void(const QString &)> onProgress;

    void setScanEnabled(bool on) override { scanEnabled = on; }
    void setUploadEnabled(bool on) override { uploadEnabled = on; }
    void setUploadCaption(const QString &text) override { uploadCaption = text; }
    void setSetEnabled(bool on) override { setEnabled = on; }
    void setCloseEnabled(bool on) override { closeEnabled = on; }
    void setActivity(Activity a) override { activity = a; }
    void setDevicesEnabled(bool on) override { devicesEnabled = on; }
    void clearDevices() override
    {
        devices.clear();
        selected = -1;
    }
    void addDevice(const QString &serial) override { devices.append(serial); }
    int deviceCount() const override { return int(devices.size()); }
    void selectDevice(int index) override { selected = index; }
    QString selectedSerial() const override
    {
        // An index outside the list, -1 included, gives an empty serial.
        return selected >= 0 && selected < devices.size() ? devices[selected] : QString();
    }
    void setProgressText(const QString &text) override
    {
        // Updated before the log and the callback, so a callback reading progressText sees the new
        // text.
        progressText = text;
        if (keepProgressTexts)
            progressTexts.append(text);
        if (onProgress)
            onProgress(text);
    }
    void setProgressTextVisible(bool on) override { progressTextVisible = on; }
    void setProgressPosition(int percent) override { progressPosition = percent; }
    void setProgressBarVisible(bool on) override { progressBarVisible = on; }
    QString setupCommandText() const override
    {
        return setupCommand(rate, thick, acc, gyro, autoOff);
    }
};
