// The file list on Windows: the list window answers a screen reader's request for
// its accessible object with one of our own, a list whose children are its rows.
// The rows are the object's simple elements, numbered from 1, so that no row has
// an object of its own at all; the events are the ones a system list box sends.
#include "ui/list_accessibility.h"

// The toolkit's way in to the system headers first.
#include <wx/msw/wrapwin.h>

#include <commctrl.h>
#include <oleacc.h>

#include <algorithm>
#include <climits>

#include "ui/file_list_view.h"
#include "ui/list_accessibility_msw.h"

namespace quillmark::ui {
namespace {

// Together with ListWindowProc this identifies the subclass, so removal must pass the same pair as
// installation.
constexpr UINT_PTR kSubclassId = 0x514C;
// The window property that leads from the list window to its object.
constexpr wchar_t kObjectProperty[] = L"QuillmarkListAccessible";

// Readers may hold this object longer than the list lives, so it is reference counted and does not
// own the list. Once Detach has cleared m_list, the methods that need the list return
// RPC_E_DISCONNECTED instead of touching it. Rows appear only as child ids, which are positions:
// after the rows are replaced, the same id names whatever row now stands there.
class ListAccessible final : public IAccessible {
public:
    // Takes the window handle at once, so the list's native window must already exist.
    explicit ListAccessible(FileListView& list) : m_list(&list), m_window(static_cast<HWND>(list.GetHWND())) {}

    FileListView* List() const { return m_list; }
    void Detach() { m_list = nullptr; }
    void SetName(const wxString& name) { m_name = name; }
    int Announced() const { return m_announced; }
    void SetAnnounced(int row) { m_announced = row; }

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** out) override {
        if (out == nullptr) return E_POINTER;
        // One pointer serves all three interfaces, because IAccessible derives from IDispatch and
        // that from IUnknown. Everything else is refused, IEnumVARIANT included, which leaves
        // readers to go through the children by count and number.
        if (iid == IID_IUnknown || iid == IID_IDispatch || iid == IID_IAccessible) {
            *out = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&m_references)); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The new count is kept in a local because the object may already be deleted when it is
        // returned.
        const LONG left = InterlockedDecrement(&m_references);
        if (left == 0) delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch: readers use the object's own methods.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (count == nullptr) return E_POINTER;
        *count = 0;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID, REFIID, LCID, WORD, DISPPARAMS*, VARIANT*, EXCEPINFO*, UINT*) override {
        return E_NOTIMPL;
    }

    // IAccessible
    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        if (parent == nullptr) return E_POINTER;
        *parent = nullptr;
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        // The window's frame object stands above its client area, as for every window.
        return CreateStdAccessibleObject(m_window, OBJID_WINDOW, IID_IDispatch, reinterpret_cast<void**>(parent));
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        // As in the other getters, the output is cleared before the list is checked, so a reader
        // never finds a stale value in it after a failure.
        if (count == nullptr) return E_POINTER;
        *count = 0;
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        *count = static_cast<long>(std::min<std::size_t>(m_list->GetItemCount(), LONG_MAX));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        if (object == nullptr) return E_POINTER;
        *object = nullptr;
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        // S_FALSE tells the reader that the child exists but is a simple element, to be asked
        // about through this object with its number. CHILDID_SELF is no child of the list and is
        // refused.
        return row >= 0 ? S_FALSE : E_INVALIDARG;
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        if (name == nullptr) return E_POINTER;
        *name = nullptr;
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        const wxString text = row >= 0 ? m_list->GetRowText(static_cast<std::size_t>(row)) : m_name;
        // Only the list can be without a name. A row with empty text still answers S_OK with an
        // empty string, which the caller frees like any other BSTR.
        if (row < 0 && text.empty()) return S_FALSE;
        *name = SysAllocStringLen(text.wc_str(), static_cast<UINT>(text.length()));
        return *name != nullptr ? S_OK : E_OUTOFMEMORY;
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override { return Nothing(child, value); }
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* text) override { return Nothing(child, text); }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* text) override { return Nothing(child, text); }
    // The child id is not looked at, so this answer stays the same even after the list is gone.
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT, long* topic) override {
        if (file != nullptr) *file = nullptr;
        if (topic != nullptr) *topic = 0;
        return S_FALSE;
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* keys) override {
        return Nothing(child, keys);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return Nothing(child, action);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        if (role == nullptr) return E_POINTER;
        VariantInit(role);
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        role->vt = VT_I4;
        role->lVal = row >= 0 ? ROLE_SYSTEM_LISTITEM : ROLE_SYSTEM_LIST;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        if (state == nullptr) return E_POINTER;
        VariantInit(state);
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        // Keyboard focus belongs to the window, so a row counts as focused only when it is
        // selected and the list has the focus. The list itself reports the focus at the same time.
        const bool focused = m_list->HasFocus();
        long bits = STATE_SYSTEM_FOCUSABLE;
        if (row < 0) {
            if (focused) bits |= STATE_SYSTEM_FOCUSED;
            if (!m_list->IsEnabled()) bits |= STATE_SYSTEM_UNAVAILABLE;
            if (!m_list->IsShownOnScreen()) bits |= STATE_SYSTEM_INVISIBLE;
        } else {
            const auto index = static_cast<std::size_t>(row);
            bits |= STATE_SYSTEM_SELECTABLE;
            if (m_list->IsSelected(index)) bits |= STATE_SYSTEM_SELECTED | (focused ? STATE_SYSTEM_FOCUSED : 0);
            // A row scrolled out of view remains a valid child and keeps its selected state; it is
            // only marked as not on screen.
            if (!m_list->IsShownOnScreen() || !m_list->IsRowVisible(index)) {
                bits |= STATE_SYSTEM_OFFSCREEN | STATE_SYSTEM_INVISIBLE;
            }
        }
        state->vt = VT_I4;
        state->lVal = bits;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        if (child == nullptr) return E_POINTER;
        VariantInit(child);
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        if (!m_list->HasFocus()) return S_FALSE;
        child->vt = VT_I4;
        // With no row selected this gives CHILDID_SELF, meaning that the list itself has the
        // focus.
        child->lVal = ChildId(m_list->GetSelection());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        if (children == nullptr) return E_POINTER;
        VariantInit(children);
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        if (m_list->GetSelection() == wxNOT_FOUND) return S_FALSE;
        children->vt = VT_I4;
        children->lVal = ChildId(m_list->GetSelection());
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        if (flags & SELFLAG_TAKEFOCUS) m_list->SetFocus();
        // The list as a whole can take the focus but cannot be selected, so any other flag is an
        // error here.
        if (row < 0) return (flags & ~SELFLAG_TAKEFOCUS) == 0 ? S_OK : E_INVALIDARG;
        // At most one row is selected, so adding a row to the selection does the same as taking
        // it: the new row replaces the old one. SelectListRow also sends the list box event, so
        // the window reacts as it would to a user's choice.
        if (flags & (SELFLAG_TAKESELECTION | SELFLAG_ADDSELECTION)) {
            SelectListRow(*m_list, static_cast<int>(row));
        } else if ((flags & SELFLAG_REMOVESELECTION) && m_list->IsSelected(static_cast<std::size_t>(row))) {
            SelectListRow(*m_list, wxNOT_FOUND);
        }
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* x, long* y, long* width, long* height, VARIANT child) override {
        if (x == nullptr || y == nullptr || width == nullptr || height == nullptr) return E_POINTER;
        *x = *y = *width = *height = 0;
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        wxRect rect;
        if (row < 0) {
            // Both branches must end in screen coordinates. GetScreenRect gives them already,
            // while a row's rectangle is relative to the client area and is converted below.
            rect = m_list->GetScreenRect();
        } else if (m_list->IsRowVisible(static_cast<std::size_t>(row))) {
            rect = m_list->GetItemRect(static_cast<std::size_t>(row));
            rect.SetPosition(m_list->ClientToScreen(rect.GetPosition()));
        } else {
            // A row out of view has no place on screen; the four outputs stay zero.
            return S_FALSE;
        }
        *x = rect.x;
        *y = rect.y;
        *width = rect.width;
        *height = rect.height;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        if (end == nullptr) return E_POINTER;
        VariantInit(end);
        long row = 0;
        if (HRESULT failed = Decode(start, row); failed != S_OK) return failed;
        const long count = static_cast<long>(std::min<std::size_t>(m_list->GetItemCount(), LONG_MAX));
        // Stays -1 when there is nowhere to go. With three rows, NAVDIR_NEXT from child 2 decodes
        // to row 1, moves to row 2 and returns child 3; from child 3 the bound check fails and the
        // answer is S_FALSE. From the list itself only its first and last child can be reached.
        long to = -1;
        if (row < 0) {
            if (direction == NAVDIR_FIRSTCHILD && count > 0) to = 0;
            if (direction == NAVDIR_LASTCHILD && count > 0) to = count - 1;
        } else if ((direction == NAVDIR_NEXT || direction == NAVDIR_DOWN) && row + 1 < count) {
            to = row + 1;
        } else if ((direction == NAVDIR_PREVIOUS || direction == NAVDIR_UP) && row > 0) {
            to = row - 1;
        }
        if (to < 0) return S_FALSE;
        end->vt = VT_I4;
        end->lVal = to + 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long x, long y, VARIANT* child) override {
        if (child == nullptr) return E_POINTER;
        VariantInit(child);
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        const wxPoint point = m_list->ScreenToClient(wxPoint(x, y));
        if (!m_list->GetClientRect().Contains(point)) return S_FALSE;
        child->vt = VT_I4;
        // A point inside the client area but on no row, as below the last one, answers with the
        // list itself. S_FALSE is kept for points outside it.
        child->lVal = ChildId(m_list->VirtualHitTest(point.y));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT) override { return DISP_E_MEMBERNOTFOUND; }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT, BSTR) override { return E_NOTIMPL; }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT, BSTR) override { return E_NOTIMPL; }

private:
    // Private, so that the object can only be destroyed through Release.
    ~ListAccessible() = default;

    // Rows count from 0 and child ids from 1, since 0 is CHILDID_SELF: row 4 is child 5.
    static long ChildId(int row) { return row == wxNOT_FOUND ? CHILDID_SELF : row + 1; }

    // The row a child id names, -1 for the list itself.
    HRESULT Decode(const VARIANT& child, long& row) const {
        // This check comes first, so a caller that gets S_OK may use m_list without testing it
        // again. With three rows, id 3 gives row 2 and id 4 is refused; in an empty list only
        // CHILDID_SELF is accepted.
        if (m_list == nullptr) return RPC_E_DISCONNECTED;
        if (child.vt != VT_I4) return E_INVALIDARG;
        if (child.lVal == CHILDID_SELF) {
            row = -1;
            return S_OK;
        }
        if (child.lVal < 1 || static_cast<std::size_t>(child.lVal) > m_list->GetItemCount()) return E_INVALIDARG;
        row = child.lVal - 1;
        return S_OK;
    }

    // What the list and its rows lack: a value, a description, help, keys, an action.
    HRESULT Nothing(const VARIANT& child, BSTR* text) const {
        if (text == nullptr) return E_POINTER;
        *text = nullptr;
        long row = 0;
        if (HRESULT failed = Decode(child, row); failed != S_OK) return failed;
        return S_FALSE;
    }

    // The first reference belongs to the window and is given up in WM_NCDESTROY, or at once when
    // attaching fails.
    LONG m_references = 1;
    FileListView* m_list;
    HWND m_window;
    wxString m_name;
    // The row readers last heard of, which ListSelectionChanged compares with the current one.
    int m_announced = wxNOT_FOUND;
};

// The data parameter is the object given to SetWindowSubclass. It stays valid for every message
// because the window's reference is released only in the last one.
LRESULT CALLBACK ListWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR, DWORD_PTR data) {
    auto* object = reinterpret_cast<ListAccessible*>(data);
    switch (message) {
        // OBJID_CLIENT is -4. In a 64-bit process it can arrive as 0x00000000FFFFFFFC, which
        // equals -4 only after being cut to 32 bits and read as signed.
        case WM_GETOBJECT:
            // The object id comes as a 32-bit value in a wider parameter.
            if (static_cast<LONG>(static_cast<DWORD>(lParam)) == OBJID_CLIENT && object->List() != nullptr) {
                auto* unknown = static_cast<IAccessible*>(object);
                const LRESULT result = LresultFromObject(IID_IAccessible, wParam, unknown);
                // Where the system has no proxy to carry IAccessible (Wine), the object
                // goes as IUnknown: a reader in the same apartment gets the object
                // itself, and one elsewhere asks it for IAccessible.
                if (result < 0) return LresultFromObject(IID_IUnknown, wParam, unknown);
                return result;
            }
            break;
        case WM_NCDESTROY:
            // The property and the subclass go first, so nothing can reach the object through the
            // window any more. Release may delete it, so it must come last, and the object is not
            // used after the switch.
            RemovePropW(window, kObjectProperty);
            RemoveWindowSubclass(window, ListWindowProc, kSubclassId);
            object->Detach();
            object->Release();
            break;
        default:
            break;
    }
    return DefSubclassProc(window, message, wParam, lParam);
}

// Gives null both for a window without such an object and for one whose list has detached, so
// callers need only one test before they use the list.
ListAccessible* Of(wxWindow& list) {
    auto* object = static_cast<ListAccessible*>(GetPropW(static_cast<HWND>(list.GetHWND()), kObjectProperty));
    return object != nullptr && object->List() != nullptr ? object : nullptr;
}

// The object id must be the one that ListWindowProc answers for, since a reader comes back with it
// to fetch the object. The child is CHILDID_SELF or a row number plus one.
void Notify(FileListView& list, DWORD event, long child) {
    NotifyWinEvent(event, static_cast<HWND>(list.GetHWND()), OBJID_CLIENT, child);
}

}  // namespace

bool NameListAccessible(wxWindow& control, const wxString& name) {
    ListAccessible* object = Of(control);
    if (object == nullptr) return false;
    // Stored before the notice goes out, because a reader may ask for the name as soon as it hears
    // of the change. On a false return nothing was stored.
    object->SetName(name);
    Notify(*object->List(), EVENT_OBJECT_NAMECHANGE, CHILDID_SELF);
    return true;
}

void AttachListAccessible(FileListView& list) {
    auto* object = new ListAccessible(list);
    const auto window = static_cast<HWND>(list.GetHWND());
    // If either step fails, what was done is undone and the object released, which leaves the
    // window with its standard accessible object. On success the window keeps the reference made
    // by new.
    if (!SetPropW(window, kObjectProperty, object)) {
        object->Release();
        return;
    }
    if (!SetWindowSubclass(window, ListWindowProc, kSubclassId, reinterpret_cast<DWORD_PTR>(object))) {
        RemovePropW(window, kObjectProperty);
        object->Release();
        return;
    }
    // The system tells readers that the list took the focus; the row that has it
    // within the list is told here, as a system list box does.
    list.Bind(wxEVT_SET_FOCUS, [&list](wxFocusEvent& event) {
        if (Of(list) != nullptr && list.GetSelection() != wxNOT_FOUND) {
            Notify(list, EVENT_OBJECT_FOCUS, list.GetSelection() + 1);
        }
        event.Skip();
    });
}

void DetachListAccessible(FileListView& list) {
    // The object lives on for readers that hold it, answering that it is gone; the
    // window's last message releases the window's own reference.
    if (ListAccessible* object = Of(list)) object->Detach();
}

void ListRowsChanged(FileListView& list) {
    ListAccessible* object = Of(list);
    if (object == nullptr) return;
    // Recorded without a selection event, so that later changes are measured against the new rows.
    // If row 5 was announced and the new rows start with none selected, choosing row 5 again is
    // then reported rather than taken for a repeat.
    object->SetAnnounced(list.GetSelection());
    // One notice that the list's children changed, however many rows there are.
    Notify(list, EVENT_OBJECT_REORDER, CHILDID_SELF);
}

void ListSelectionChanged(FileListView& list) {
    ListAccessible* object = Of(list);
    if (object == nullptr) return;
    const int selected = list.GetSelection();
    const int before = object->Announced();
    // SelectListRow gets here twice for one choice, through the list box event and by its own
    // call; this test keeps readers from hearing it twice.
    if (selected == before) return;
    object->SetAnnounced(selected);
    if (selected == wxNOT_FOUND) {
        // The old row is a real one here, since it differs from wxNOT_FOUND. A move from row 2 to
        // row 4 does not come this way: it sends only the selection of child 5, which implies that
        // child 3 lost it.
        Notify(list, EVENT_OBJECT_SELECTIONREMOVE, before + 1);
        return;
    }
    Notify(list, EVENT_OBJECT_SELECTION, selected + 1);
    if (list.HasFocus()) Notify(list, EVENT_OBJECT_FOCUS, selected + 1);
}

}  // namespace quillmark::ui
