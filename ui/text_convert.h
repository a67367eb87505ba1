// Conversions between the engine's UTF-16 names and the window's strings.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>

namespace quillmark::ui {

// The text a control shows for a name: each unit that is not part of valid
// UTF-16 (the kept bytes of a name that is not UTF-8 among them) shows as U+FFFD.
std::wstring DisplayText(std::u16string_view name);
inline wxString ToWx(std::u16string_view name) { return wxString(DisplayText(name)); }

// A control's text as the engine takes it.
std::u16string FromWx(const wxString& text);

// A path handed over by the system's folder picker, with the exact bytes of
// its name where the platform names things in bytes.
std::u16string PathFromPicker(const wxString& path);

}  // namespace quillmark::ui
