/*
 * Draws a button from its pictures and turns mouse and key input into wxEVT_BUTTON. A press
 * captures the mouse and starts tracking, moves record whether the pointer is inside, and a
 * release inside sends the click. The handlers only change flags and ask for a repaint;
 * CurrentPicture works out the picture from those flags when painting.
 */
#include "gui/PictureButton.h"

#include "gui/Pictures.h"

#include <wx/dcbuffer.h>
#include <wx/renderer.h>
#include <wx/settings.h>

CPictureButton::CPictureButton(wxWindow* pParent, wxWindowID nId, const wxString& strCaption,
                               const wxPoint& pos)
    : wxControl(pParent, nId, pos, wxDefaultSize, wxBORDER_NONE | wxWANTS_CHARS) {
    SetLabel(strCaption);
    SetName(strCaption);
    // The buffered paint DC needs this style; OnPaint then has to fill the whole area itself.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    m_bmpNormal = LoadButtonPicture(strCaption, 'U');
    m_bmpPushed = LoadButtonPicture(strCaption, 'D');
    m_bmpDisabled = LoadButtonPicture(strCaption, 'X');
    // The button takes the size of its normal picture.
    SetSize(DoGetBestSize());
    SetMinSize(DoGetBestSize());

    Bind(wxEVT_PAINT, &CPictureButton::OnPaint, this);
    Bind(wxEVT_LEFT_DOWN, &CPictureButton::OnMouseDown, this);
    // The second press of a quick pair arrives as a double click instead of a left-down, and would
    // otherwise be lost.
    Bind(wxEVT_LEFT_DCLICK, &CPictureButton::OnMouseDown, this);
    Bind(wxEVT_LEFT_UP, &CPictureButton::OnMouseUp, this);
    Bind(wxEVT_MOTION, &CPictureButton::OnMouseMove, this);
    Bind(wxEVT_MOUSE_CAPTURE_LOST, &CPictureButton::OnCaptureLost, this);
    Bind(wxEVT_KEY_DOWN, &CPictureButton::OnKeyDown, this);
    Bind(wxEVT_SET_FOCUS, &CPictureButton::OnFocus, this);
    Bind(wxEVT_KILL_FOCUS, &CPictureButton::OnFocus, this);
}

wxSize CPictureButton::DoGetBestSize() const {
    return m_bmpNormal.IsOk() ? m_bmpNormal.GetSize() : wxSize(64, 32);
}

void CPictureButton::SetPushedState(bool bPushed) {
    if (m_bShowPushed == bPushed)
        return;
    m_bShowPushed = bPushed;
    Refresh(false);
}

char CPictureButton::CurrentPicture() const {
    // The order sets the priority: disabled, pushed, normal. A kind without a picture falls
    // through, so a disabled button that lacks an 'X' picture is drawn with one of the others.
    if (!IsEnabled() && m_bmpDisabled.IsOk())
        return 'X';
    if ((m_bShowPushed || (m_bTracking && m_bMouseInside)) && m_bmpPushed.IsOk())
        return 'D';
    return 'U';
}

bool CPictureButton::Enable(bool bEnable) {
    // The base class returns false when the state doesn't change, and then no repaint is needed.
    if (!wxControl::Enable(bEnable))
        return false;
    Refresh(false);
    return true;
}

// The handlers run inside this call, so whatever they do, such as opening a dialog, is over before
// it returns.
void CPictureButton::Click() {
    wxCommandEvent event(wxEVT_BUTTON, GetId());
    event.SetEventObject(this);
    ProcessWindowEvent(event);
}

void CPictureButton::OnPaint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    // The window's grey shows where a picture leaves the button's area uncovered.
    dc.SetBackground(wxBrush(wxColour(192, 192, 192)));
    dc.Clear();
    const char chPicture = CurrentPicture();
    const wxBitmap& bmp = chPicture == 'X' ? m_bmpDisabled : chPicture == 'D' ? m_bmpPushed : m_bmpNormal;
    if (bmp.IsOk())
        dc.DrawBitmap(bmp, 0, 0);
    // No button has a focused picture: the platform's focus rectangle marks the keyboard focus,
    // inside the pushed picture's raised frame.
    if (HasFocus())
        wxRendererNative::Get().DrawFocusRect(this, dc, FocusRect());
}

wxRect CPictureButton::FocusRect() const {
    // Three pixels in from each side: a 64 x 32 button gives a 58 x 26 rectangle at (3, 3).
    return wxRect(GetClientSize()).Deflate(3);
}

void CPictureButton::OnMouseDown(wxMouseEvent&) {
    if (!IsEnabled())
        return;
    SetFocus();
    m_bTracking = true;
    m_bMouseInside = true;
    // With the capture, moves and the release reach the button even outside its area. Capturing
    // twice is an error in the toolkit, hence the test.
    if (!HasCapture())
        CaptureMouse();
    Refresh(false);
}

void CPictureButton::OnMouseMove(wxMouseEvent& event) {
    if (m_bTracking) {
        const bool bInside = wxRect(GetClientSize()).Contains(event.GetPosition());
        if (bInside != m_bMouseInside) {
            m_bMouseInside = bInside;
            Refresh(false);
        }
    }
    event.Skip(); // the window's hover effect sees the motion too
}

void CPictureButton::OnMouseUp(wxMouseEvent& event) {
    if (!m_bTracking)
        return;
    // The capture and the tracking end before Click, since its handler may open a window that
    // needs the mouse.
    if (HasCapture())
        ReleaseMouse();
    m_bTracking = false;
    const bool bInside = wxRect(GetClientSize()).Contains(event.GetPosition());
    Refresh(false);
    if (bInside && IsEnabled())
        Click();
}

// The press ends without a click, and a later release is ignored because tracking is off. The
// toolkit expects a window that captures the mouse to handle this event.
void CPictureButton::OnCaptureLost(wxMouseCaptureLostEvent&) {
    m_bTracking = false;
    Refresh(false);
}

void CPictureButton::OnKeyDown(wxKeyEvent& event) {
    switch (event.GetKeyCode()) {
    case WXK_SPACE:
    case WXK_RETURN:
    case WXK_NUMPAD_ENTER:
        Click();
        break;
    case WXK_TAB:
        // wxWANTS_CHARS brings Tab here instead of to the parent's keyboard navigation, so the
        // focus has to be moved by hand.
        Navigate(event.ShiftDown() ? wxNavigationKeyEvent::IsBackward : wxNavigationKeyEvent::IsForward);
        break;
    default:
        event.Skip();
    }
}

void CPictureButton::OnFocus(wxFocusEvent& event) {
    Refresh(false);
    // The toolkit's own focus handling must still see the event.
    event.Skip();
}

CPictureButtonXmlHandler::CPictureButtonXmlHandler() {
    AddWindowStyles();
}

bool CPictureButtonXmlHandler::CanHandle(wxXmlNode* pNode) {
    return IsOfClass(pNode, "CPictureButton");
}

wxObject* CPictureButtonXmlHandler::DoCreateResource() {
    // The label selects the pictures, and no size is read from the layout because the normal
    // picture sets it.
    auto* pButton = new CPictureButton(m_parentAsWindow, GetID(), GetText("label"), GetPosition());
    // Replaces the caption, which the constructor used as the window name, with the name from the
    // layout.
    pButton->SetName(GetName());
    if (GetBool("hidden", false))
        pButton->Hide();
    return pButton;
}
