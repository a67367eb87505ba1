#include "app/about_dlg.h"

#include <wx/button.h>
#include <wx/settings.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>

#include "ui/app_icon.h"
#include "ui/control_ids.h"
#include "ui/main_dialog_layout.h"

CAboutDlg::CAboutDlg(wxWindow* owner)
    : wxDialog(owner, IDD_ABOUTBOX, L"关于 Quillmark", wxDefaultPosition, wxDefaultSize,
               wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX) {
    namespace ui = quillmark::ui;
    SetFont(wxFont(ui::kTemplateFontPoints, wxFONTFAMILY_DEFAULT, wxFONTSTYLE_NORMAL, wxFONTWEIGHT_NORMAL));
    SetClientSize(ConvertDialogToPixels(wxSize(ui::kAboutDialogWidth, ui::kAboutDialogHeight)));
    auto at = [this](int x, int y) { return ConvertDialogToPixels(wxPoint(x, y)); };
    auto size = [this](int w, int h) { return ConvertDialogToPixels(wxSize(w, h)); };

    // The icon takes the system's icon size (scaled with the display), whatever the
    // room the template gives it.
    const int iconSize = wxSystemSettings::GetMetric(wxSYS_ICON_X, this);
    new wxStaticBitmap(this, IDC_STATIC, ui::MainFrameIcon(iconSize > 0 ? iconSize : 32), at(14, 14));
    auto* name = new wxStaticText(this, IDC_STATIC, wxString(), at(42, 14), size(114, 8), wxST_NO_AUTORESIZE);
    name->SetLabelText(L"Quillmark，1.0 版");  // shown as written, an ampersand included
    new wxStaticText(this, IDC_STATIC, L"版权所有 (C) 2026 Brightfold", at(42, 26), size(114, 8), wxST_NO_AUTORESIZE);
    auto* ok = new wxButton(this, wxID_OK, L"确定", at(113, 41), size(50, 14));
    ok->SetDefault();
    ok->SetFocus();
    // Esc and the close box end the box like OK does; nothing reads the result.
    SetEscapeId(wxID_OK);
    CentreOnParent();
}
