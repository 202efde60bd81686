// The simulator's sensor descriptions as given on its command line, and the sensor model each
// one builds.
#include "sim/decodingsink.h"
#include "tools/keldra-sensor-sim/sensorsetup.h"
#include "tools/keldra-sensor-sim/simconfig.h"

#include "device/framereceiver.h"
#include "device/packetdecoder.h"
#include "files/writer.h"
#include "store/store.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A measurement file as an upload of recording would save it.
bool writeUploadFile(const QString &path, const SensorRecording &recording)
{
    // The store is reset on entry and again before returning. The helper therefore leaves no slot
    // or window behind, whether or not the write succeeds. If SetFreeNo reports failure, the
    // helper stops before anything is decoded.
    ResetStore();
    if (!SetFreeNo())
        return false;
    // The decoder is given the full advertised name of serial 0042, so the written file carries a
    // device name, as an upload's would.
    DecodingSink sink;
    sink.decoder.setDeviceName(QStringLiteral("Vm731-0042"));
    FrameReceiver receiver(&sink);
    // The recording is encoded as the sensor would send it and fed through the receiver. The
    // decoded frames are what later sit in NewInfo[0] for writeMeasurement.
    receiver.feed(encodeStream(recording));
    QFile file(path);
    // The && short-circuits: when the file cannot be opened, writeMeasurement is never called and
    // ok is false. The store is still reset on the next line.
    const bool ok = file.open(QIODevice::WriteOnly) && writeMeasurement(file, NewInfo[0], FreeNo);
    ResetStore();
    return ok;
}

} // namespace

class TestSensorSim : public QObject
{
    Q_OBJECT
private slots:
    void parsesSensorDescriptions()
    {
        SensorSpec s;
        QString error;
        // A description is comma-separated keys. Bare flags such as mute and garbage mean true,
        // and "=no" means false. file= takes the rest of the text, commas included, as the
        // expected "/tmp/a,b.csv" shows.
        QVERIFY(parseSensorSpec("serial=0042,samples=12000,chunk=244,pace=2,lose-after=7,mute,"
                                "refuse=no,garbage,rate=4,trusted=no,marks=1,file=/tmp/a,b.csv",
                                &s, &error));
        QCOMPARE(s.advertisedName(), QString("Vm731-0042"));
        QCOMPARE(s.samples, 12000);
        QCOMPARE(s.chunk, 244);
        QCOMPARE(s.paceMs, 2);
        QCOMPARE(s.loseAfter, 7);
        QVERIFY(s.mute);
        QVERIFY(!s.refuse);
        QVERIFY(s.garbage);
        QCOMPARE(s.rateCode, 4);
        // The text has no unpaired key, so paired keeps its default of true, independently of
        // trusted=no.
        QVERIFY(s.paired);
        QVERIFY(!s.trusted);
        QCOMPARE(s.file, QString("/tmp/a,b.csv"));
        QCOMPARE(s.markEvery, 1);

        // The same SensorSpec is parsed again. markEvery comes back as 100 although the previous
        // parse set 1, so each parse starts from defaults rather than keeping the earlier values.
        QVERIFY(parseSensorSpec("name=Other-1,unpaired", &s, &error));
        QCOMPARE(s.advertisedName(), QString("Other-1"));
        QVERIFY(!s.paired);
        QCOMPARE(s.markEvery, 100);
        // An empty serial is accepted; the advertised name is then the bare prefix.
        QVERIFY(parseSensorSpec("serial=", &s, &error));
        QCOMPARE(s.advertisedName(), QString("Vm731-"));
    }

    void refusesBadDescriptions_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        // Each row pairs a refused description with the exact error text the parser must produce.
        QTest::newRow("no name") << "samples=5"
                                 << "a sensor needs serial= or name=";
        QTest::newRow("unknown key") << "serial=1,colour=red"
                                     << "unknown sensor key \"colour\"";
        QTest::newRow("chunk 0") << "serial=1,chunk=0"
                                 << "bad value in \"chunk=0\"";
        // chunk=244 is accepted above while 0 and 510 are refused, so the allowed range includes
        // 244 and excludes both of these.
        QTest::newRow("chunk too big") << "serial=1,chunk=510"
                                       << "bad value in \"chunk=510\"";
        // rate=4 parses above, and rate=6 is refused.
        QTest::newRow("rate code") << "serial=1,rate=6"
                                   << "bad value in \"rate=6\"";
        QTest::newRow("not a number") << "serial=1,pace=fast"
                                      << "bad value in \"pace=fast\"";
        QTest::newRow("bad flag") << "serial=1,mute=maybe"
                                  << "bad value in \"mute=maybe\"";
        // marks=1 is accepted above, while a negative spacing is refused.
        QTest::newRow("negative mark spacing") << "serial=1,marks=-1"
                                               << "bad value in \"marks=-1\"";
    }
    void refusesBadDescriptions()
    {
        QFETCH(QString, text);
        QFETCH(QString, message);
        SensorSpec s;
        QString error;
        QVERIFY(!parseSensorSpec(text, &s, &error));
        // The message is compared in full, so any change to the wording breaks this row.
        QCOMPARE(error, message);
    }

    void addressesFollowTheCommandLineOrder()
    {
        // The address counts up from the last two bytes 73:01 by the sensor's index: 0x7301 + 254
        // = 0x73FF, and 0x7301 + 255 = 0x7400, so the carry reaches the next byte.
        QCOMPARE(sensorAddress(0), QString("C0:FF:EE:00:73:01"));
        QCOMPARE(sensorAddress(254), QString("C0:FF:EE:00:73:FF"));
        QCOMPARE(sensorAddress(255), QString("C0:FF:EE:00:74:00"));
        // The path element is "dev_" followed by the address with colons turned into underscores.
        QCOMPARE(devicePathElement(sensorAddress(0)), QString("dev_C0_FF_EE_00_73_01"));
        // The strings compare in the same order as the indexes.
        QVERIFY(sensorAddress(1) > sensorAddress(0));
    }

    void modelCarriesTheDescription()
    {
        SensorSpec s;
        QString error;
        // No samples= key is given, and the loaded recording has 600 samples. unpaired clears
        // paired, refuse clears connectable, mute sets neverCompleteWrite, and chunk becomes the
        // notification size.
        QVERIFY(parseSensorSpec("serial=77,unpaired,chunk=100,lose-after=3,mute,refuse,garbage", &s,
                                &error));
        SensorRecording rec;
        QVERIFY(loadRecording(s, &rec, &error));
        QCOMPARE(rec.samples.size(), 600);
        const SensorModel m = buildModel(s, rec);
        QCOMPARE(m.name(), QString("Vm731-77"));
        QVERIFY(!m.paired);
        QVERIFY(!m.connectable);
        QCOMPARE(m.notificationSize, 100);
        QCOMPARE(m.loseLinkAfterPacket, 3);
        QVERIFY(m.neverCompleteWrite);
        QVERIFY(!m.garbage.isEmpty());
        // The model's garbage bytes must be non-empty and must never include '{'.
        QVERIFY(!m.garbage.contains('{'));
        QCOMPARE(m.recording().samples.size(), 600);
    }

    void recordingFromAMeasurementFile_data()
    {
        QTest::addColumn<int>("samples");
        QTest::addColumn<int>("every"); // a mark on every n-th sample
        QTest::newRow("250 samples") << 250 << 100;
        QTest::newRow("3000 samples, every one marked") << 3000 << 1;
    }

    void recordingFromAMeasurementFile()
    {
        QFETCH(int, samples);
        QFETCH(int, every);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rec.csv"));
        // The recording is generated with rate code 3, which the loaded copy must keep.
        SensorRecording original = generateRecording(samples, 3, true);
        setEventMarks(original, every);
        // The start time is set by hand, so the year and seconds can be checked after the round
        // trip through the file.
        original.start = {2025, 3, 7, 14, 5, 10, 0};
        QVERIFY(writeUploadFile(path, original));
        SensorSpec s;
        QString error;
        QVERIFY(parseSensorSpec(QStringLiteral("serial=1,file=") + path, &s, &error));
        SensorRecording loaded;
        // On failure, the loader's error text is printed with the test result.
        QVERIFY2(loadRecording(s, &loaded, &error), qPrintable(error));
        QCOMPARE(loaded.samples.size(), samples);
        QCOMPARE(loaded.rateCode, 3);
        QCOMPARE(loaded.accCode, original.accCode);
        QCOMPARE(loaded.gyroCode, original.gyroCode);
        QCOMPARE(loaded.start.year, 2025);
        QCOMPARE(loaded.start.second, 10);
        for (int i = 0; i < samples; ++i) {
            QCOMPARE(loaded.samples[i].status, original.samples[i].status);
            // The oxy values pass through the written file, so they are compared only to within
            // 1e-3, while status must match exactly.
            QVERIFY(qAbs(loaded.samples[i].oxy - original.samples[i].oxy) < 1e-3f);
        }
        // The store is left empty for whatever runs next.
        QCOMPARE(WindowCount, 0);
    }

    void unreadableFileIsRefused()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("bad.csv"));
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // The file holds one CSV line that is not a measurement. It can be opened, but the loader
        // must refuse it and set an error.
        f.write("not,a,measurement\r\n");
        f.close();
        SensorSpec s;
        QString error;
        QVERIFY(parseSensorSpec(QStringLiteral("serial=1,file=") + path, &s, &error));
        SensorRecording loaded;
        QVERIFY(!loadRecording(s, &loaded, &error));
        QVERIFY(!error.isEmpty());
        // A path that does not exist is refused as well; the error text is not checked for it.
        s.file = dir.filePath(QStringLiteral("missing.csv"));
        QVERIFY(!loadRecording(s, &loaded, &error));
    }
};

// No widget is created here, so a GUI-less test main is enough.
QTEST_GUILESS_MAIN(TestSensorSim)
#include "test_sensorsim.moc"
