// A push button that shows pictures instead of a text: the normal picture, the pushed one while it
// is pressed or shown pushed, and a disabled one where the button has it. The caption names the
// pictures (see Pictures.h), as the button's text in the layout.
#pragma once

#include <wx/bitmap.h>
#include <wx/control.h>
#include <wx/xrc/xmlres.h>

class CPictureButton : public wxControl {
public:
    CPictureButton(wxWindow* pParent, wxWindowID nId, const wxString& strCaption, const wxPoint& pos);

    // Shown pushed (the hover effect) or released; a click in progress also shows it pushed.
    void SetPushedState(bool bPushed);
    bool GetPushedState() const { return m_bShowPushed; }
    // The picture drawn now: 'U' normal, 'D' pushed, 'X' disabled.
    char CurrentPicture() const;
    // Where the focus rectangle is drawn while the button has the keyboard focus.
    wxRect FocusRect() const;

    bool AcceptsFocus() const override { return IsShown() && IsEnabled(); }
    bool Enable(bool bEnable = true) override;
    // Sends the button's click, as a mouse click or the space bar does.
    void Click();

protected:
    wxSize DoGetBestSize() const override;

private:
    void OnPaint(wxPaintEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMove(wxMouseEvent& event);
    void OnCaptureLost(wxMouseCaptureLostEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnFocus(wxFocusEvent& event);

    wxBitmap m_bmpNormal, m_bmpPushed, m_bmpDisabled;
    bool m_bShowPushed = false;
    bool m_bTracking = false;    // left button went down on us
    bool m_bMouseInside = false; // while tracking
};

// Creates CPictureButton objects from layouts: class "CPictureButton" with label and position.
class CPictureButtonXmlHandler : public wxXmlResourceHandler {
public:
    CPictureButtonXmlHandler();
    wxObject* DoCreateResource() override;
    bool CanHandle(wxXmlNode* pNode) override;
};
