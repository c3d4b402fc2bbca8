// Touches on the toolkit's own widgets where its defaults would move or shrink what the layout gives.
#pragma once

class wxComboBox;
class wxGauge;
class wxRadioButton;
class wxStaticBox;
class wxWindow;

// A frame without a title draws its border along the top of its rectangle. GTK keeps the room of a
// title line at the top otherwise, which puts the border half a line lower.
void FitUntitledFrame(wxStaticBox* pBox);
// The bar fills the height of its control, inside a one-pixel border. GTK's theme draws a bar of a
// few pixels in the middle of the control otherwise.
void FitProgressBarHeight(wxGauge* pGauge);
// The combo is one stop of the Tab key, its edit field. GTK makes the button that drops the list
// a second one.
void KeepComboOneTabStop(wxComboBox* pCombo);
// Tab stops at the radio button whether or not it is the marked one of its group. GTK stops only
// at the marked one and leaves the others to the arrow keys.
void MakeRadioTabStop(wxRadioButton* pRadio);
// Keys given while a dropped list (pPopup) is up go to the edit field pField, as if it still had
// the keyboard: its handlers pass the arrows, Enter and Esc on to the list. GTK gives them to the
// list's window, which has no control to take them.
void SendPopupKeysToField(wxWindow* pPopup, wxWindow* pField);
