// SNIRF 1.1 export (HDF5): the haemoglobin series as processed data, the motion channels and
// the battery as auxiliary series, event marks and unmeasured samples as stimuli.
//
// Layout of /nirs (channel c = 1 or 2 of the recording is source c and detector c):
//   metaDataTags  SubjectID (serial numbers), MeasurementDate, MeasurementTime (Log_start,
//                 the sensor's local time, no zone), LengthUnit "mm", TimeUnit "s",
//                 FrequencyUnit "Hz", ManufacturerName, Model, SensorName, FatThickness (mm);
//                 SensorName2 and FatThickness2 for a second channel
//   data1         time (s), dataTimeSeries: "HbO" and "HbR" per channel, in molar
//                 (the file's mM / 1000); dataType 99999
//   data2         "HbT" (molar) and "StO2" (percent) per channel
//   aux1..        AccX..GyrZ (G, deg/s) and Batt (V) per channel, with the data's time
//   stim1..       "Event" marks (onset, 0 s, 1); "BAD_filled", "BAD_repeated", "BAD_blank"
//                 spans of samples that were not measured (onset, duration, 1); the values of
//                 those samples stay in the data, copied from the sample before them
//   probe         wavelengths: two placeholders of 0 nm (the sensor's are not recorded;
//                 readers expect two); source and detector positions: placeholders at 0
// A recording without the motion channels (the short form) has HbT and StO2 in data1 and
// nothing else: no HbO/HbR is made up for readers that want them (MNE-Python 1.3 reads only
// files with HbO/HbR; EDF+ serves them for such a recording).
#pragma once

#include "export/recording.h"

#include <QByteArray>
#include <cstddef>

// A finished SNIRF file in memory, owned (the buffer the HDF5 library built it in).
class SnirfImage
{
public:
    SnirfImage() = default;
    ~SnirfImage();
    SnirfImage(const SnirfImage &) = delete;
    SnirfImage &operator=(const SnirfImage &) = delete;
    // The file's bytes, not copied: valid while this image lives.
    QByteArray bytes() const { return QByteArray::fromRawData(m_data, qsizetype(m_size)); }
    size_t size() const { return m_size; }

private:
    friend bool buildSnirfImage(const ExportRecording &, SnirfImage &, QString *,
                                const ExportProgress &);
    char *m_data = nullptr;
    size_t m_size = 0;
};

// Builds the SNIRF file of the recording in memory, in one buffer of the file's size (plus
// at most the driver's growth step) and a block of rows: no second copy. False (and why, in
// failure) when the recording cannot be exported or the library failed.
bool buildSnirfImage(const ExportRecording &recording, SnirfImage &image, QString *failure,
                     const ExportProgress &progress = {});
// Writes the recording to path whole or not at all; an empty string on success, else why not.
QString writeSnirf(const ExportRecording &recording, const QString &path,
                   const ExportProgress &progress = {});
