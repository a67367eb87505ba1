// The application: starts the main window, runs it modally and ends when it closes.
#pragma once

#include <wx/app.h>

class CQuillmarkApp : public wxApp {
public:
    bool OnInit() override;
};
