// The About box: the program's icon, name and version.
#pragma once

#include <wx/dialog.h>

class CAboutDlg : public wxDialog {
public:
    // The owner is the window the box is centred on.
    explicit CAboutDlg(wxWindow* owner);
};
