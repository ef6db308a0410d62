// The per-sample optimisations of a finished conversion: every instrument of
// the module (by name or by file path), the samples written for the selected
// one, and the option word of the selected sample: conversion to 8 bits,
// resampling and its percentage, with the size that results. Every change is
// written into the conversion's option words at once, for the next compile.
#pragma once

#include "engine/module/WrittenSamples.h"

#include "ui/common/TemplateDialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QScrollBar>

#include <cstdint>
#include <vector>

namespace korven::ui {

class SampleOptDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2017;
    static constexpr int kInstrumentNamesBox = 28, kInstrumentList = 26, kSampleList = 27;
    static constexpr int kTo8BitBox = 30, kResampleBox = 25, kPercentBar = 23, kPercentValue = 24;
    static constexpr int kOriginalSize = 14, kNewSize = 15, kOk = 1, kHelp = 998;
    static constexpr int kHelpContext = 10018;
    static constexpr int kLowestPercent = 25, kHighestPercent = 100;

    // Reads `stats`' instrument list and edits its sampleOptions.
    SampleOptDialog(QWidget* parent, const Settings& settings, ConversionStats& stats);

    // Instruments listed by their names (true, the start) or file paths.
    bool instrumentNames() const { return instrumentNames_ != 0; }
    void setInstrumentNames(bool byName);
    // The module sample number of each instrument's first written sample; it
    // ends early when an instrument file can no longer be read.
    const std::vector<uint16_t>& firstSamples() const { return firstSample_; }
    // The module sample number of the sample shown, -1 when none is.
    int currentSampleNumber() const { return current_.number; }
    // Its option word (0 when none is shown).
    uint16_t currentWord() const;

    QListWidget* instrumentList() const { return control<QListWidget>(kInstrumentList); }
    QListWidget* sampleList() const { return control<QListWidget>(kSampleList); }
    QCheckBox* box(int id) const { return control<QCheckBox>(id); }
    QScrollBar* percentBar() const { return control<QScrollBar>(kPercentBar); }
    QString fieldText(int id) const;

private:
    struct CurrentSample {
        int number = -1;      // module sample number
        uint32_t length = 0;  // bytes
        bool is16Bit = false;
    };

    void fillInstrumentList();
    QString instrumentText(uint8_t code) const;
    void fillSampleList();
    void showSample();
    void showWord();
    void showNewSize();
    void clearSample();
    void storeFlags();
    void storePercent(int position);
    void stabilize();
    bool editable() const;
    void setField(int id, const QString& text);

    const Settings& settings_;
    ConversionStats& stats_;
    std::vector<uint8_t> codes_;
    int16_t instrumentNames_ = 1;
    std::vector<uint16_t> firstSample_;
    std::vector<WrittenSample> samples_; // of the selected instrument, as listed
    CurrentSample current_;
};

} // namespace korven::ui
