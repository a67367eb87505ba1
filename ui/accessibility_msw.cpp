// Names through the system's accessibility annotations: the standard accessible
// object of each control answers with the name and description set here, which
// screen readers read in place of guessing from the window order.
#include "ui/accessibility.h"
#include "ui/list_accessibility_msw.h"

// The toolkit's way in to the system headers first, then the annotation service's.
#include <wx/msw/wrapwin.h>

#include <initguid.h>
#include <oleacc.h>

namespace quillmark::ui {
namespace {

// The annotation service, created on first use; null where the system lacks it.
IAccPropServices* Annotations() {
    static IAccPropServices* services = [] {
        IAccPropServices* created = nullptr;
        // The toolkit has initialised COM on this thread (its drop targets need it).
        if (FAILED(CoCreateInstance(CLSID_AccPropServices, nullptr, CLSCTX_INPROC_SERVER, IID_IAccPropServices,
                                    reinterpret_cast<void**>(&created)))) {
            return static_cast<IAccPropServices*>(nullptr);
        }
        return created;
    }();
    return services;
}

void Annotate(wxWindow& control, const MSAAPROPID& property, const wxString& text) {
    IAccPropServices* services = Annotations();
    if (services == nullptr) return;
    services->SetHwndPropStr(static_cast<HWND>(control.GetHWND()), static_cast<DWORD>(OBJID_CLIENT), CHILDID_SELF,
                             property, text.wc_str());
}

}  // namespace

void SetAccessibleName(wxWindow& control, const wxString& name, wxWindow*) {
    // The file list answers for itself; the annotations reach only the system's objects.
    if (NameListAccessible(control, name)) return;
    Annotate(control, PROPID_ACC_NAME, name);
}

void TieToGroup(wxWindow& radio, wxWindow& groupBox) {
    // The annotations carry no relations: the group's name is the radio's description.
    Annotate(radio, PROPID_ACC_DESCRIPTION, groupBox.GetLabel());
}

}  // namespace quillmark::ui
