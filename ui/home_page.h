// The maker's home page: the page installed with the program, or a web address that
// a packager set; the caption and the About button's box speak of it.
#pragma once

#include <string>

#include <wx/string.h>

namespace quillmark::ui {

// The page's file name, installed beside the program (Windows) or in
// <prefix>/share/quillmark (Linux, the program in <prefix>/bin).
inline constexpr char16_t kHomePageFile[] = u"quillmark.html";

// The address that a pass and the About button open: the web address set for the
// build, else the file address of the installed page; empty when neither is there,
// and nothing is opened then.
const std::u16string& HomePage();

// The host of a web address set for the build; empty for the page on disk.
std::u16string HomePageHost();

// The window's caption: the maker, and the home page's host where it has one.
wxString MainWindowCaption();

// The About button's box: its lines, one per line.
wxString MakerInformation();

}  // namespace quillmark::ui
