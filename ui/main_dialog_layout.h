// The main window's template: every control with its number, text, place and
// style, in creation order, which is also the tab order. Every control that takes
// input is a tab stop; labels and group boxes are none.
#pragma once

#include <array>

namespace quillmark::ui {

enum class ControlKind { pushButton, label, edit, groupBox, radioButton, listBox };

// What a control does beyond being a visible child.
enum ControlStyle : unsigned {
    kNone = 0,
    kDisabled = 1u << 0,     // greyed from the start
    kDigitsOnly = 1u << 2,   // refuses every typed character but 0-9
    kDefaultButton = 1u << 3,
    kFlat = 1u << 4,
};

struct ControlTemplate {
    ControlKind kind;
    int id;
    const wchar_t* text;
    int x, y, width, height;  // dialog units
    unsigned style;
};

// The client area in dialog units.
inline constexpr int kMainDialogWidth = 391;
inline constexpr int kMainDialogHeight = 294;
inline constexpr int kAboutDialogWidth = 170;
inline constexpr int kAboutDialogHeight = 62;
// The point size of the font that both templates are laid out with.
inline constexpr int kTemplateFontPoints = 9;

extern const std::array<ControlTemplate, 32> kMainDialogControls;

}  // namespace quillmark::ui
