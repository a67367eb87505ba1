// The application: starts the main window, runs it modally and ends when it closes.
#pragma once

#include <wx/app.h>

class CQuillmarkApp : public wxApp {
public:
    bool OnInit() override;
};

namespace quillmark::app {

// The status the process ends with: 0, or 2 after a usage error.
int ExitStatus();

}  // namespace quillmark::app
