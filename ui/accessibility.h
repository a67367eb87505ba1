// What assistive technology and keyboard users get of the main window: a name for
// every input, taken from the label that stands before it; the mode radios tied to
// their group; one tab stop for the mode group; the mode boxes in screen order.
#pragma once

#include <wx/string.h>
#include <wx/window.h>

#include <vector>

namespace quillmark::ui {

// An input and the label that names it.
struct LabelledInput {
    int inputId;
    int labelIndex;  // into kMainDialogControls
    wxString name;   // the label's text without its colon and leading "+ "
};

// Every edit box of the main window with the label to its left on the same row.
std::vector<LabelledInput> LabelledInputs();

// The name a label's text gives: "+ 序列起始编号：" names "序列起始编号".
wxString NameFromLabel(const wxString& labelText);

// Names the window's inputs and the file list, and ties the mode radios to their
// group box, through the platform's accessibility interface. Call once the
// controls exist.
void MakeAccessible(wxWindow& dialog);

// Gives the file list the current text of its label (with the count) as its name.
void NameFileList(wxWindow& dialog);

// Puts the mode boxes in the tab order in screen order, row by row and left to
// right, right after the mode radios. The template lists some of them out of that
// order (the Insert and Replace boxes right to left, the extension box after the
// list); keyboard users get the screen's order on purpose.
void ArrangeTabOrder(wxWindow& dialog);

// What the platform parts do.
void SetAccessibleName(wxWindow& control, const wxString& name, wxWindow* label);
void TieToGroup(wxWindow& radio, wxWindow& groupBox);

}  // namespace quillmark::ui
