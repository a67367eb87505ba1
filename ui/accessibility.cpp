/*
 * Works out what the main window's controls are called for a screen reader, and in which order the
 * Tab key visits the mode boxes. LabelledInputs pairs edit boxes with the labels to their left
 * from the layout table, and MakeAccessible finds the live windows and gives them those names.
 * NameFileList reads its label's current text instead, so it has to run again whenever that text
 * changes.
 */
#include "ui/accessibility.h"

#include "ui/control_ids.h"
#include "ui/main_dialog_layout.h"

namespace quillmark::ui {
namespace {

// The mode boxes as they stand on the screen: row by row, left to right.
constexpr int kModeInputsOnScreen[] = {IDC_DELETE_TEXT,  IDC_INSERT_TEXT,   IDC_INSERT_POSITION,  IDC_REPLACE_FIND,
                                       IDC_REPLACE_WITH, IDC_SEQ_BASE_TEXT, IDC_SEQ_START_NUMBER, IDC_SEQ_EXTENSION};

}  // namespace

// One leading plus goes, but any number of closing colons, full-width or ASCII: "+ 文本：" becomes
// "文本".
wxString NameFromLabel(const wxString& labelText) {
    wxString name = labelText;
    name.Trim(false).Trim(true);
    if (name.StartsWith(L"+")) name = name.Mid(1).Trim(false);
    while (name.EndsWith(L"：") || name.EndsWith(L":")) name.RemoveLast();
    return name.Trim(true);
}

std::vector<LabelledInput> LabelledInputs() {
    std::vector<LabelledInput> inputs;
    for (const ControlTemplate& edit : kMainDialogControls) {
        if (edit.kind != ControlKind::edit) continue;
        // The nearest label that starts left of the box on the box's row.
        int best = -1;
        for (std::size_t i = 0; i < kMainDialogControls.size(); ++i) {
            const ControlTemplate& label = kMainDialogControls[i];
            if (label.kind != ControlKind::label || label.id != IDC_STATIC) continue;
            // The label's vertical middle decides its row: y 20 with height 8 gives 24, inside a
            // box from 18 to 32. Of several such labels, the one with the largest x wins.
            const int middle = label.y + label.height / 2;
            if (middle < edit.y || middle > edit.y + edit.height || label.x >= edit.x) continue;
            if (best < 0 || label.x > kMainDialogControls[best].x) best = static_cast<int>(i);
        }
        if (best >= 0) inputs.push_back({edit.id, best, NameFromLabel(kMainDialogControls[best].text)});
    }
    return inputs;
}

void MakeAccessible(wxWindow& dialog) {
    // The labels have no numbers of their own; their texts tell them apart.
    auto child = [&](std::size_t index) {
        // The label must still show the text of the layout table, so this has to run before such a
        // text is changed.
        return wxWindow::FindWindowByLabel(kMainDialogControls[index].text, &dialog);
    };
    for (const LabelledInput& input : LabelledInputs()) {
        if (wxWindow* box = dialog.FindWindow(input.inputId)) {
            SetAccessibleName(*box, input.name, child(static_cast<std::size_t>(input.labelIndex)));
        }
    }
    NameFileList(dialog);

    // The group box that encloses the radios.
    wxWindow* group = nullptr;
    for (std::size_t i = 0; i < kMainDialogControls.size(); ++i) {
        const ControlTemplate& box = kMainDialogControls[i];
        // A group box without text is passed over; of several with text the last counts.
        if (box.kind == ControlKind::groupBox && box.text[0] != L'\0') group = child(i);
    }
    if (group == nullptr) return;
    for (int id : {IDC_MODE_DELETE, IDC_MODE_INSERT, IDC_MODE_REPLACE, IDC_MODE_SEQUENCE}) {
        if (wxWindow* radio = dialog.FindWindow(id)) TieToGroup(*radio, *group);
    }
}

void NameFileList(wxWindow& dialog) {
    wxWindow* list = dialog.FindWindow(IDC_FILE_LIST);
    wxWindow* label = dialog.FindWindow(IDC_FILE_LIST_LABEL);
    if (list == nullptr || label == nullptr) return;
    SetAccessibleName(*list, NameFromLabel(label->GetLabel()), label);
}

void ArrangeTabOrder(wxWindow& dialog) {
    wxWindow* previous = dialog.FindWindow(IDC_MODE_SEQUENCE);  // the last radio created
    for (int id : kModeInputsOnScreen) {
        wxWindow* box = dialog.FindWindow(id);
        // Each box is placed right after the one before it, so a control not found ends the chain
        // and the rest keep their places.
        if (box == nullptr || previous == nullptr) return;
        box->MoveAfterInTabOrder(previous);
        previous = box;
    }
}

}  // namespace quillmark::ui
