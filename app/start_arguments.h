// The program's command line: `quillmark [FOLDER]`, read into what the start
// does, and the folder given there chosen in the window as the picker would.
#pragma once

#include <wx/string.h>

#include <string>
#include <string_view>
#include <vector>

class CQuillmarkDlg;

namespace quillmark::app {

enum class StartAction { openWindow, showHelp, usageError };

struct StartRequest {
    StartAction action = StartAction::openWindow;
    std::u16string folder;  // the folder as given, empty when none was
    wxString message;       // the usage error, or the help
};

// Reads the arguments that follow the program's name. One argument is the
// folder; "--" ends the options, so that a folder whose name begins with "-"
// can be given after it.
StartRequest ReadStartArguments(const std::vector<std::u16string>& arguments);

// The arguments that the process entry found after the program's name (GTK's
// own options taken out), for the start to read.
void SetStartArguments(std::vector<std::u16string> arguments);
const std::vector<std::u16string>& StartArguments();

// Chooses the given folder in the window, taken from the current folder when
// relative, exactly as a folder picked with the picker. When it names no folder
// that can be listed, nothing is chosen and a box says so once the window shows.
void ChooseStartFolder(CQuillmarkDlg& window, std::u16string_view given);

// Tells the user of a usage error: a box, and the same text on standard error.
void ReportUsageError(const wxString& message);

// Shows the help on standard output, or in a box where the process has none.
void ShowHelp(const wxString& help);

// Tells the user that the window could not be made, on standard error: with no
// window system to make it on, no box can show either.
void ReportNoWindow();

// Tells the user, on standard error, that the session has no input seat at all (a
// compositor started without one), where no window could take a key or a click,
// and the toolkit's modal windows cannot run.
void ReportNoInputSeat();

}  // namespace quillmark::app
