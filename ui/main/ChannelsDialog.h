// The Channels page: the number of XM channels ("Auto" or 2 to 32) and, per
// MIDI channel, the XM channels its notes may use and whether it is off.
#pragma once

#include "ui/common/TemplateDialog.h"

#include "settings/Settings.h"

#include <QCheckBox>
#include <QComboBox>

#include <cstdint>

namespace korven::ui {

class ChannelsDialog : public TemplateDialog {
    Q_OBJECT
public:
    static constexpr int kTemplate = 2008;
    static constexpr int kChannelCountBox = 12;
    static constexpr int kMidiChannelBox = 100;
    static constexpr int kChannelOffBox = 101;
    static constexpr int kFirstXmChannelBox = 13; // 13 + i stands for XM channel i
    static constexpr int kXmChannels = 32;

    ChannelsDialog(QWidget* parent, Settings& settings);

    QComboBox* channelCountBox() const { return control<QComboBox>(kChannelCountBox); }
    QComboBox* midiChannelBox() const { return control<QComboBox>(kMidiChannelBox); }
    QCheckBox* channelOffBox() const { return control<QCheckBox>(kChannelOffBox); }
    QCheckBox* xmChannelBox(int xmChannel) const { return control<QCheckBox>(kFirstXmChannelBox + xmChannel); }

    // The MIDI channel whose allocation is shown, 0 to 15.
    int shownMidiChannel() const;
    // The mask the 32 boxes show.
    uint32_t shownMask() const;

    // The entry of the channel count box that a Channels value selects:
    // Channels / 2, truncated toward zero, or -1 (none) when there is no such entry.
    static int channelCountEntry(int16_t channels);

private:
    void fillBoxes();
    void showMasks();
    void storeChannelCount();
    void storeChannelOff();
    void storeMask();
    void connectControls();

    Settings& settings_;
};

} // namespace korven::ui
