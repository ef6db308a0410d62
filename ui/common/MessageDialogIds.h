// Templates and control ids shared by the message dialogs.
#pragma once

namespace korven::ui::message {

inline constexpr int kErrorTemplate = 2011;
inline constexpr int kYesNoTemplate = 2015;
inline constexpr int kSaveDiscardTemplate = 2020;

inline constexpr int kTextControl = 10;  // the message
inline constexpr int kTitleControl = 11; // the heading above the shaded line

// Button ids, which are also the values Execute() returns.
inline constexpr int kOk = 1;
inline constexpr int kCancel = 2; // Escape
inline constexpr int kYes = 6;
inline constexpr int kNo = 7;
inline constexpr int kSave = 6;    // the save-changes question's Save
inline constexpr int kDiscard = 7; // and Discard
inline constexpr int kHelp = 998;

} // namespace korven::ui::message
