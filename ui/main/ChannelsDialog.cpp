/*
 * Edits the caller's Settings in place: the constructor fills the boxes from it, and afterwards
 * each user change is written straight back. The mask boxes and the off box show one MIDI channel
 * at a time, so choosing another channel reloads them through showMasks. Loading does not store,
 * because setChecked does not emit clicked.
 */
#include "ChannelsDialog.h"

#include <algorithm>

namespace korven::ui {

namespace {
constexpr int kChannelCountEntries = 17; // "Auto", "2", ..., "32"
} // namespace

ChannelsDialog::ChannelsDialog(QWidget* parent, Settings& settings)
    : TemplateDialog(kTemplate, parent), settings_(settings) {
    fillBoxes();
    showMasks();
    connectControls();
}

// An odd count shows the entry below it: 7 gives 3, the "6" entry. -1 gives 0, "Auto", while 40
// gives 20, which is past the end and becomes -1.
int ChannelsDialog::channelCountEntry(int16_t channels) {
    const int entry = channels / 2;
    return entry >= 0 && entry < kChannelCountEntries ? entry : -1;
}

int ChannelsDialog::shownMidiChannel() const { return std::max(0, midiChannelBox()->currentIndex()); }

// Bit i stands for box i, as in showMasks: boxes 0 and 2 ticked give 5. The unsigned 1 keeps the
// shift to bit 31 well defined.
uint32_t ChannelsDialog::shownMask() const {
    uint32_t mask = 0;
    for (int i = 0; i < kXmChannels; ++i)
        if (xmChannelBox(i)->isChecked()) mask |= uint32_t(1) << i;
    return mask;
}

void ChannelsDialog::fillBoxes() {
    QComboBox* count = channelCountBox();
    count->addItem(QStringLiteral("Auto"));
    for (int n = 2; n <= 32; n += 2) count->addItem(QString::number(n));
    count->setCurrentIndex(channelCountEntry(settings_.Channels));

    QComboBox* midi = midiChannelBox();
    for (int n = 1; n <= 16; ++n) midi->addItem(QString::number(n));
    midi->setCurrentIndex(0);
}

void ChannelsDialog::showMasks() {
    const int m = shownMidiChannel();
    for (int i = 0; i < kXmChannels; ++i) xmChannelBox(i)->setChecked((settings_.ChanMask[m] >> i) & 1u);
    channelOffBox()->setChecked(settings_.ChanOff[m] != 0);
}

// "Auto" is entry 0 and stores 0.
void ChannelsDialog::storeChannelCount() {
    const int entry = channelCountBox()->currentIndex();
    // With nothing selected the index is -1 and Channels keeps its value.
    if (entry >= 0) settings_.Channels = int16_t(entry * 2);
}

void ChannelsDialog::storeChannelOff() {
    settings_.ChanOff[shownMidiChannel()] = channelOffBox()->isChecked() ? 1 : 0;
}

// Rebuilt from all 32 boxes on every click.
void ChannelsDialog::storeMask() { settings_.ChanMask[shownMidiChannel()] = shownMask(); }

// Connected after the boxes are filled, so that filling them stores nothing.
void ChannelsDialog::connectControls() {
    connect(channelCountBox(), &QComboBox::currentIndexChanged, this, &ChannelsDialog::storeChannelCount);
    connect(midiChannelBox(), &QComboBox::currentIndexChanged, this, &ChannelsDialog::showMasks);
    connect(channelOffBox(), &QCheckBox::clicked, this, &ChannelsDialog::storeChannelOff);
    for (int i = 0; i < kXmChannels; ++i)
        connect(xmChannelBox(i), &QCheckBox::clicked, this, &ChannelsDialog::storeMask);
}

} // namespace korven::ui
