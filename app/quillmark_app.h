// The application: starts the main window, runs it modally and ends when it closes.
#pragma once

#include <wx/app.h>

class CQuillmarkApp : public wxApp {
public:
    bool OnInit() override;
};

namespace quillmark::app {

// The status the process ends with: 0; 1 when the toolkit or the window could not
// start; 2 after a usage error.
int ExitStatus();

}  // namespace quillmark::app
