// What the benchmarks of the main window share: four generated full recordings to open, and
// the median of timings.
#pragma once

#include "app/form1.h"
#include "display/displaystate.h"
#include "sim/generator.h"
#include "store/store.h"

#include <QCheckBox>
#include <QComboBox>
#include <QStringList>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

// SLOT_COUNT recordings of SAMPLE_MAX samples with 20 event marks each, seeds 1 to 4, written
// into dir; empty (with a message) when one cannot be written.
inline QStringList writeFullRecordings(const QTemporaryDir &dir)
{
    QStringList files;
    for (int k = 0; k < SLOT_COUNT; ++k) {
        GenOptions o;
        o.samples = SAMPLE_MAX;
        o.seed = uint64_t(k + 1);
        o.events = 20;
        const QString path = dir.filePath(QStringLiteral("full%1.csv").arg(k));
        if (!generateFile(o, path)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return {};
        }
        files.append(path);
    }
    return files;
}

// Opens files in form and shows every series and the gyroscope plot: the most a window draws.
// False (with a message) when not every file took a slot.
inline bool openWithEverySeries(Form1 &form, const QStringList &files)
{
    form.openFiles(files);
    if (WindowCount != SLOT_COUNT) {
        std::fprintf(stderr, "only %d recordings opened\n", int(WindowCount));
        return false;
    }
    for (int k = 0; k < SERIES_COUNT; ++k)
        form.dataCheckBox(k)->setChecked(true);
    form.SensorComboBox->setCurrentIndex(2); // Gyroscope
    return true;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
