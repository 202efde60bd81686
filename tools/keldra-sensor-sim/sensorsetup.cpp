// From a sensor description to the sensor model (see sensorsetup.h).
#include "tools/keldra-sensor-sim/sensorsetup.h"

#include "files/reader.h"
#include "sim/scriptedprompts.h"
#include "store/headlesswindow.h"
#include "store/store.h"

// With no file the recording is generated from samples and rateCode, then marked every
// markEvery-th sample. This branch always succeeds and leaves error untouched.
bool loadRecording(const SensorSpec &sensorSpec, SensorRecording *recording, QString *error)
{
    if (sensorSpec.file.isEmpty()) {
        *recording = generateRecording(sensorSpec.samples, sensorSpec.rateCode, true);
        setEventMarks(*recording, sensorSpec.markEvery);
        return true;
    }
    // Read exactly as the viewer's Open command reads it, into an empty store.
    HeadlessWindow window;
    ScriptedPrompts prompts;
    prompts.openAnswers = {sensorSpec.file};
    // The store is shared global state (WindowCount, WinInfo, DataInfo, EventOverflowCount). It is
    // emptied before reading so that window 0 is this file's. The local window is attached only
    // while OpenMeasurementFile runs and is detached before it goes out of scope.
    ResetStore();
    setStoreWindow(&window);
    OpenMeasurementFile(prompts);
    setStoreWindow(nullptr);
    QStringList messages = prompts.messages();
    // Marks beyond what a graph draws are held all the same: the notice is no failure.
    int32_t notShown = 0;
    // removeOne drops only the exact text for the summed count, so every other message still
    // counts as a failure.
    for (int w = 0; w < WindowCount; ++w)
        notShown += EventOverflowCount[WinInfo[w].DataNo];
    if (notShown > 0)
        messages.removeOne(marksNotShownText(notShown));
    // Success needs at least one window and no message left. Only window 0's data becomes the
    // recording.
    const bool entered = WindowCount > 0 && messages.isEmpty();
    if (entered)
        *recording = recordingFromStore(DataInfo[WinInfo[0].DataNo], WinInfo[0].DataNo);
    else
        *error = messages.isEmpty() ? QStringLiteral("cannot be read as a measurement file")
                                    : messages.join(QLatin1Char(' '));
    // The store is emptied again on both outcomes, after the recording has been taken, so the next
    // call starts from nothing.
    ResetStore();
    return entered;
}

SensorModel buildModel(const SensorSpec &sensorSpec, const SensorRecording &recording)
{
    SensorModel model(sensorSpec.serial);
    if (!sensorSpec.name.isEmpty())
        model.setName(sensorSpec.name);
    model.paired = sensorSpec.paired;
    // refuse is inverted here: refuse=yes makes Connect fail.
    model.connectable = !sensorSpec.refuse;
    model.offersService = sensorSpec.offersService;
    model.hasWriteCharacteristic = sensorSpec.hasWrite;
    model.hasNotifyCharacteristic = sensorSpec.hasNotify;
    model.notificationSize = sensorSpec.chunk;
    model.loseLinkAfterPacket = sensorSpec.loseAfter;
    model.neverCompleteWrite = sensorSpec.mute;
    if (sensorSpec.garbage)
        model.garbage = simGarbage();
    model.escapeEverything = sensorSpec.escapeAll;
    // The recording is set last, after the model's other settings.
    model.setRecording(recording);
    return model;
}
