// "Conversion Info": how many bytes a WAVE conversion cut at the start and
// at the end of the sample, their total, and the volume scale it applied.
// Shown after a conversion that trimmed or scaled its sample.
#pragma once

#include "TemplateDialog.h"

#include "instruments/formats/XiFormat.h"
#include "instruments/xi/WaveToXi.h"

#include <QLabel>

namespace korven::ui {

class SampleConvInfoDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2016;
    static constexpr int kStartCut = 20, kVolumeScale = 21, kEndCut = 22, kTotalCut = 23;

    // The figures of the WaveInfo that the conversion used. Execute()
    // returns 1 (OK, Enter or Escape).
    SampleConvInfoDialog(QWidget* owner, const WaveInfo& info);
    SampleConvInfoDialog(QWidget* owner, const SampleConvFigures& figures);

    QLabel* startCutText() const { return control<QLabel>(kStartCut); }
    QLabel* endCutText() const { return control<QLabel>(kEndCut); }
    QLabel* totalCutText() const { return control<QLabel>(kTotalCut); }
    QLabel* volumeScaleText() const { return control<QLabel>(kVolumeScale); }

public slots:
    void reject() override;
};

// How the WAVE-to-XI conversion reports in the GUI: its failures in an
// ErrorDialog with Help, its figures in a SampleConvInfoDialog, both owned
// by `owner`.
//   ConvertWaveToXi(wave, options, key, waveToXiDialogs(this));
WaveToXiReport waveToXiDialogs(QWidget* owner);

} // namespace korven::ui
