/*
 * Gives a list box an accessible object whose lines carry descriptions supplied by a callback. The
 * factory at the end asks the system for the list's standard object, checks that it knows the
 * lines, and wraps it, or wraps nothing when it is of no use. Calls on the wrapper then go to the
 * wrapped object, or else to the Own... methods, which work out their answers by sending messages
 * to the list box. A line's description is the exception: the callback is tried first. The object
 * lives by its COM reference count and may outlast the callback's owner, who must therefore
 * disconnect it first.
 */
#include "list_accessible.h"

#include <oleacc.h>

#include <utility>

namespace korvala::win32 {

namespace {

// Everything as the system's object answers it, but a line's description; where there is no
// such object, its own answers.
class ListAccessible final : public IAccessible {
public:
    // Takes over the caller's reference to `system` without adding one, so the caller must not
    // release it afterwards. A null `system` selects the object's own answers.
    ListAccessible(HWND list, IAccessible* system,
                   std::function<std::wstring(long child)> description)
        : list_(list), system_(system), description_(std::move(description)) {}
    // Gives back the one reference taken over in the constructor. It runs from Release() when the
    // last reference goes, not when the list's window is destroyed.
    ~ListAccessible() {
        if (system_ != nullptr) {
            system_->Release();
        }
    }
    ListAccessible(const ListAccessible&) = delete;
    ListAccessible& operator=(const ListAccessible&) = delete;

    // Clearing the callback also destroys whatever it captured. From then on get_accDescription()
    // answers as if the callback had no text, while the other methods go on as before.
    void Disconnect() { description_ = nullptr; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** object) override {
        if (object == nullptr) {
            return E_POINTER;
        }
        // The three interfaces share one pointer, as IAccessible derives from IDispatch and that
        // from IUnknown. COM compares objects by their IUnknown pointer, so this has to be the
        // same at each call.
        if (IsEqualIID(id, IID_IUnknown) || IsEqualIID(id, IID_IDispatch) ||
            IsEqualIID(id, IID_IAccessible)) {
            *object = static_cast<IAccessible*>(this);
            AddRef();
            return S_OK;
        }
        // The system's object's window and list of children, as it has them; nothing else of it,
        // so that COM marshals this object, not the system's.
        if (system_ != nullptr &&
            (IsEqualIID(id, IID_IOleWindow) || IsEqualIID(id, IID_IEnumVARIANT))) {
            // The pointer handed out here belongs to the system's object and is counted there, not
            // in references_.
            return system_->QueryInterface(id, object);
        }
        *object = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return InterlockedIncrement(&references_); }
    ULONG STDMETHODCALLTYPE Release() override {
        // The result of the decrement is kept in a local, because after the delete, or a Release()
        // on another thread, references_ may no longer exist to be read.
        const LONG left = InterlockedDecrement(&references_);
        if (left == 0) {
            delete this;
        }
        return static_cast<ULONG>(left);
    }

    // system_ is set once in the constructor, so an object answers from the same source for its
    // whole life: this method and the ones below that choose in this way never mix the two.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        return system_ != nullptr ? system_->GetTypeInfoCount(count) : OwnGetTypeInfoCount(count);
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID locale, ITypeInfo** info) override {
        return system_ != nullptr ? system_->GetTypeInfo(index, locale, info)
                                  : OwnGetTypeInfo(index, locale, info);
    }
    // Ids found here are meant to be passed to Invoke(), so both must go to the same object.
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID id, LPOLESTR* names, UINT count, LCID locale,
                                            DISPID* ids) override {
        return system_ != nullptr ? system_->GetIDsOfNames(id, names, count, locale, ids)
                                  : OwnGetIDsOfNames(id, names, count, locale, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID member, REFIID id, LCID locale, WORD flags,
                                     DISPPARAMS* parameters, VARIANT* result, EXCEPINFO* exception,
                                     UINT* wrong) override {
        return system_ != nullptr
                   ? system_->Invoke(member, id, locale, flags, parameters, result, exception,
                                     wrong)
                   : OwnInvoke(member, id, locale, flags, parameters, result, exception, wrong);
    }

    // Tries the callback for a line, then the system's object. The child number is passed on as it
    // came, counted from 1 and not checked against the number of lines, so the callback must
    // convert it to an index and cope with one that is out of range.
    HRESULT STDMETHODCALLTYPE get_accDescription(VARIANT child, BSTR* description) override {
        if (description == nullptr) {
            return E_POINTER;
        }
        // Child 0 is the list itself, which the callback is not asked about. The last test fails
        // once Disconnect() has run; calling an empty std::function would throw.
        if (child.vt == VT_I4 && child.lVal != CHILDID_SELF && description_) {
            const std::wstring text = description_(child.lVal);
            // An empty text means that the callback has nothing to say of this line, so the
            // request falls through to the system's object.
            if (!text.empty()) {
                *description = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
                return *description != nullptr ? S_OK : E_OUTOFMEMORY;
            }
        }
        *description = nullptr;
        // S_FALSE with a null string is how IAccessible says that there is no description, as
        // opposed to an error.
        return system_ != nullptr ? system_->get_accDescription(child, description) : S_FALSE;
    }

    HRESULT STDMETHODCALLTYPE get_accParent(IDispatch** parent) override {
        return system_ != nullptr ? system_->get_accParent(parent) : OwnGet_accParent(parent);
    }
    HRESULT STDMETHODCALLTYPE get_accChildCount(long* count) override {
        return system_ != nullptr ? system_->get_accChildCount(count) : OwnGet_accChildCount(count);
    }
    HRESULT STDMETHODCALLTYPE get_accChild(VARIANT child, IDispatch** object) override {
        return system_ != nullptr ? system_->get_accChild(child, object)
                                  : OwnGet_accChild(child, object);
    }
    HRESULT STDMETHODCALLTYPE get_accName(VARIANT child, BSTR* name) override {
        return system_ != nullptr ? system_->get_accName(child, name) : OwnGet_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE get_accValue(VARIANT child, BSTR* value) override {
        return system_ != nullptr ? system_->get_accValue(child, value)
                                  : OwnGet_accValue(child, value);
    }
    HRESULT STDMETHODCALLTYPE get_accRole(VARIANT child, VARIANT* role) override {
        return system_ != nullptr ? system_->get_accRole(child, role) : OwnGet_accRole(child, role);
    }
    HRESULT STDMETHODCALLTYPE get_accState(VARIANT child, VARIANT* state) override {
        return system_ != nullptr ? system_->get_accState(child, state)
                                  : OwnGet_accState(child, state);
    }
    HRESULT STDMETHODCALLTYPE get_accHelp(VARIANT child, BSTR* help) override {
        return system_ != nullptr ? system_->get_accHelp(child, help) : OwnGet_accHelp(child, help);
    }
    HRESULT STDMETHODCALLTYPE get_accHelpTopic(BSTR* file, VARIANT child, long* topic) override {
        return system_ != nullptr ? system_->get_accHelpTopic(file, child, topic)
                                  : OwnGet_accHelpTopic(file, child, topic);
    }
    HRESULT STDMETHODCALLTYPE get_accKeyboardShortcut(VARIANT child, BSTR* shortcut) override {
        return system_ != nullptr ? system_->get_accKeyboardShortcut(child, shortcut)
                                  : OwnGet_accKeyboardShortcut(child, shortcut);
    }
    HRESULT STDMETHODCALLTYPE get_accFocus(VARIANT* child) override {
        return system_ != nullptr ? system_->get_accFocus(child) : OwnGet_accFocus(child);
    }
    HRESULT STDMETHODCALLTYPE get_accSelection(VARIANT* children) override {
        return system_ != nullptr ? system_->get_accSelection(children)
                                  : OwnGet_accSelection(children);
    }
    HRESULT STDMETHODCALLTYPE get_accDefaultAction(VARIANT child, BSTR* action) override {
        return system_ != nullptr ? system_->get_accDefaultAction(child, action)
                                  : OwnGet_accDefaultAction(child, action);
    }
    HRESULT STDMETHODCALLTYPE accSelect(long flags, VARIANT child) override {
        return system_ != nullptr ? system_->accSelect(flags, child) : OwnAccSelect(flags, child);
    }
    HRESULT STDMETHODCALLTYPE accLocation(long* left, long* top, long* width, long* height,
                                          VARIANT child) override {
        return system_ != nullptr ? system_->accLocation(left, top, width, height, child)
                                  : OwnAccLocation(left, top, width, height, child);
    }
    HRESULT STDMETHODCALLTYPE accNavigate(long direction, VARIANT start, VARIANT* end) override {
        return system_ != nullptr ? system_->accNavigate(direction, start, end)
                                  : OwnAccNavigate(direction, start, end);
    }
    HRESULT STDMETHODCALLTYPE accHitTest(long left, long top, VARIANT* child) override {
        return system_ != nullptr ? system_->accHitTest(left, top, child)
                                  : OwnAccHitTest(left, top, child);
    }
    HRESULT STDMETHODCALLTYPE accDoDefaultAction(VARIANT child) override {
        return system_ != nullptr ? system_->accDoDefaultAction(child)
                                  : OwnAccDoDefaultAction(child);
    }
    HRESULT STDMETHODCALLTYPE put_accName(VARIANT child, BSTR name) override {
        return system_ != nullptr ? system_->put_accName(child, name) : OwnPut_accName(child, name);
    }
    HRESULT STDMETHODCALLTYPE put_accValue(VARIANT child, BSTR value) override {
        return system_ != nullptr ? system_->put_accValue(child, value)
                                  : OwnPut_accValue(child, value);
    }

private:
    // What this object answers where the system makes no object for a list box (Wine): the
    // list and its lines, each named by its text.
    static HRESULT OwnGetTypeInfoCount(UINT* count) {
        *count = 0;
        return S_OK;
    }
    // Agrees with the count of 0 above: there is no type information to fetch, and the two methods
    // after this one offer no calls by name or number either.
    static HRESULT OwnGetTypeInfo(UINT /*index*/, LCID /*locale*/, ITypeInfo** info) {
        *info = nullptr;
        return E_NOTIMPL;
    }
    static HRESULT OwnGetIDsOfNames(REFIID /*id*/, LPOLESTR* /*names*/, UINT /*count*/,
                                    LCID /*locale*/, DISPID* /*ids*/) {
        return E_NOTIMPL;
    }
    static HRESULT OwnInvoke(DISPID /*member*/, REFIID /*id*/, LCID /*locale*/, WORD /*flags*/,
                             DISPPARAMS* /*parameters*/, VARIANT* /*result*/,
                             EXCEPINFO* /*exception*/, UINT* /*wrong*/) {
        return E_NOTIMPL;
    }
    // Asked of the list box at each call rather than stored, so that the answers follow the lines
    // as they are added and removed.
    long Count() const { return static_cast<long>(SendMessageW(list_, LB_GETCOUNT, 0, 0)); }
    // Child numbers start at 1, since 0 is CHILDID_SELF. With three lines, 1 to 3 pass while 0 and
    // 4 do not; with an empty list none does.
    bool IsLine(const VARIANT& child) const {
        return child.vt == VT_I4 && child.lVal >= 1 && child.lVal <= Count();
    }
    bool IsSelf(const VARIANT& child) const {
        return child.vt == VT_I4 && child.lVal == CHILDID_SELF;
    }
    // Turns the list box's index, which starts at 0, into a child number: index 2 gives 3. With
    // nothing selected LB_GETCURSEL returns LB_ERR, which is -1, and the result is 0, a number
    // that no line has.
    long Selected() const { return static_cast<long>(SendMessageW(list_, LB_GETCURSEL, 0, 0)) + 1; }
    // The parent is the object for the list's window as a whole, of which this object is the
    // client area.
    HRESULT OwnGet_accParent(IDispatch** parent) {
        *parent = nullptr;
        return AccessibleObjectFromWindow(list_, static_cast<DWORD>(OBJID_WINDOW), IID_IDispatch,
                                          reinterpret_cast<void**>(parent));
    }
    HRESULT OwnGet_accChildCount(long* count) {
        *count = Count();
        return S_OK;
    }
    static HRESULT OwnGet_accChild(VARIANT /*child*/, IDispatch** object) {
        *object = nullptr;
        return S_FALSE;  // the lines are simple elements of the list
    }
    // The list itself has no name to give, which is S_FALSE; a number that is neither the list nor
    // one of its lines is an error.
    HRESULT OwnGet_accName(VARIANT child, BSTR* name) {
        *name = nullptr;
        if (!IsLine(child)) {
            return IsSelf(child) ? S_FALSE : E_INVALIDARG;
        }
        const auto index = static_cast<WPARAM>(child.lVal - 1);
        // LB_GETTEXTLEN leaves out the terminating null that LB_GETTEXT writes, hence the extra
        // character. For "Temp" the length is 4 and the buffer 5.
        std::wstring text(
            static_cast<std::size_t>(SendMessageW(list_, LB_GETTEXTLEN, index, 0)) + 1, L'\0');
        // LB_GETTEXT returns the characters copied without the null, so the text is cut back to
        // its real length, 4 for "Temp", and no null ends up inside the name.
        text.resize(static_cast<std::size_t>(
            SendMessageW(list_, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text.data()))));
        *name = SysAllocStringLen(text.data(), static_cast<UINT>(text.size()));
        return S_OK;
    }
    static HRESULT OwnGet_accValue(VARIANT /*child*/, BSTR* value) {
        *value = nullptr;
        return DISP_E_MEMBERNOTFOUND;
    }
    // The role is filled in before the child is checked, so it means something only with S_OK:
    // child 9 of a list of three lines gets the list item's role together with E_INVALIDARG.
    HRESULT OwnGet_accRole(VARIANT child, VARIANT* role) {
        role->vt = VT_I4;
        role->lVal = IsSelf(child) ? ROLE_SYSTEM_LIST : ROLE_SYSTEM_LISTITEM;
        return IsSelf(child) || IsLine(child) ? S_OK : E_INVALIDARG;
    }
    HRESULT OwnGet_accState(VARIANT child, VARIANT* state) {
        state->vt = VT_I4;
        state->lVal = STATE_SYSTEM_FOCUSABLE;
        if (IsLine(child)) {
            state->lVal |= STATE_SYSTEM_SELECTABLE;
            // A selected line is reported as focused too, in keeping with OwnGet_accFocus(), which
            // names the same line. With no selection Selected() is 0, which matches no line.
            if (child.lVal == Selected()) {
                state->lVal |= STATE_SYSTEM_SELECTED | STATE_SYSTEM_FOCUSED;
            }
        }
        return IsSelf(child) || IsLine(child) ? S_OK : E_INVALIDARG;
    }
    static HRESULT OwnGet_accHelp(VARIANT /*child*/, BSTR* help) {
        *help = nullptr;
        return S_FALSE;
    }
    static HRESULT OwnGet_accHelpTopic(BSTR* file, VARIANT /*child*/, long* topic) {
        *file = nullptr;
        *topic = -1;
        return S_FALSE;
    }
    static HRESULT OwnGet_accKeyboardShortcut(VARIANT /*child*/, BSTR* shortcut) {
        *shortcut = nullptr;
        return S_FALSE;
    }
    // The selected line counts as the one with the focus. With none selected the number is 0,
    // CHILDID_SELF, so the focus is then on the list itself.
    HRESULT OwnGet_accFocus(VARIANT* child) {
        child->vt = VT_I4;
        child->lVal = Selected();
        return S_OK;
    }
    HRESULT OwnGet_accSelection(VARIANT* children) { return OwnGet_accFocus(children); }
    static HRESULT OwnGet_accDefaultAction(VARIANT /*child*/, BSTR* action) {
        *action = nullptr;
        return S_FALSE;
    }
    static HRESULT OwnAccSelect(long /*flags*/, VARIANT /*child*/) { return E_NOTIMPL; }
    // Answers in screen coordinates, as IAccessible requires. Whatever is not a line, the list
    // itself included, gets the rectangle of the whole window.
    HRESULT OwnAccLocation(long* left, long* top, long* width, long* height, VARIANT child) {
        RECT box{};
        if (IsLine(child)) {
            SendMessageW(list_, LB_GETITEMRECT, static_cast<WPARAM>(child.lVal - 1),
                         reinterpret_cast<LPARAM>(&box));
            // LB_GETITEMRECT answers in client coordinates. The rectangle is mapped as its two
            // corner points: with the client area at 300, 200 on the screen, a line at 0, 16 to
            // 180, 32 moves to 300, 216 to 480, 232, and its width stays 180 and its height 16.
            MapWindowPoints(list_, nullptr, reinterpret_cast<POINT*>(&box), 2);
        } else {
            GetWindowRect(list_, &box);
        }
        *left = box.left;
        *top = box.top;
        *width = box.right - box.left;
        *height = box.bottom - box.top;
        return S_OK;
    }
    static HRESULT OwnAccNavigate(long /*direction*/, VARIANT /*start*/, VARIANT* end) {
        end->vt = VT_EMPTY;
        return E_NOTIMPL;
    }
    HRESULT OwnAccHitTest(long left, long top, VARIANT* child) {
        POINT point{left, top};
        // The point arrives in screen coordinates, while LB_ITEMFROMPOINT expects those of the
        // client area.
        ScreenToClient(list_, &point);
        const LRESULT hit = SendMessageW(list_, LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
        child->vt = VT_I4;
        // The low word is the index of the nearest line, and the high word is not 0 when the point
        // lies outside the client area. Index 2 inside therefore gives child 3, and a point
        // outside gives the list itself rather than the nearest line.
        child->lVal = HIWORD(hit) == 0 ? static_cast<long>(LOWORD(hit)) + 1 : CHILDID_SELF;
        return S_OK;
    }
    static HRESULT OwnAccDoDefaultAction(VARIANT /*child*/) { return E_NOTIMPL; }
    static HRESULT OwnPut_accName(VARIANT /*child*/, BSTR /*name*/) { return E_NOTIMPL; }
    static HRESULT OwnPut_accValue(VARIANT /*child*/, BSTR /*value*/) { return E_NOTIMPL; }

    // Not owned: the window is neither created nor destroyed here.
    HWND list_;
    // An owned reference, or null where the object gives its own answers.
    IAccessible* system_;
    std::function<std::wstring(long child)> description_;
    // Starts at 1 for the reference that MakeListAccessible() returns to its caller; the object
    // must therefore be made with new, as Release() deletes it.
    LONG references_ = 1;
};

}  // namespace

// The result carries one reference, which the caller must release. The callback is kept until
// DisconnectListAccessible() is called or the object goes, so what it captures must stay valid
// until then.
IAccessible* MakeListAccessible(HWND list, std::function<std::wstring(long child)> description) {
    IAccessible* system = nullptr;
    if (FAILED(CreateStdAccessibleObject(list, OBJID_CLIENT, IID_IAccessible,
                                         reinterpret_cast<void**>(&system)))) {
        // A failed call leaves null, so that the code below needs to test the pointer alone.
        system = nullptr;
    }
    // Where the system makes only a window's generic object, which knows none of the lines (as
    // 32-bit Wine does), the list's own stands in for it, as where it makes none.
    long lines = 0;
    // The count tells the two kinds of object apart: one that reports 0 children for a list of 12
    // lines is dropped, one that reports 12 is kept. The choice is made once, from the lines the
    // list has at this moment.
    if (system != nullptr && (FAILED(system->get_accChildCount(&lines)) ||
                              lines != static_cast<long>(SendMessageW(list, LB_GETCOUNT, 0, 0)))) {
        // The wrapper will not receive this object, so its reference has to be given back here.
        system->Release();
        system = nullptr;
    }
    // NOLINTNEXTLINE(cppcoreguidelines-owning-memory): COM's own count owns it.
    return new ListAccessible(list, system, std::move(description));
}

// Accepts only a pointer made by MakeListAccessible(), since the cast is not checked. It releases
// nothing: the caller still has its reference to give back, and others who hold the object can go
// on using it.
void DisconnectListAccessible(IAccessible* accessible) {
    static_cast<ListAccessible*>(accessible)->Disconnect();
}

}  // namespace korvala::win32
