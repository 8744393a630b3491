// The canvas's reactions to the mouse, the context menu, the scrollbars and resizing.
#include "plot/mpWindow.h"
#include "plot/PlotEvents.h"

#include "plot/mpLayers.h"

// Skip passes the event on, so the base window still does its own size handling after the view has
// been refitted or refreshed.
void mpWindow::OnSize(wxSizeEvent& event) {
    // A graph fitted to its data stays fitted at the new size: none of it behind scrollbars.
    if (m_fitted)
        FitToData();
    else
        RefreshView();
    event.Skip();
}

void mpWindow::OnDpiChanged(wxDPIChangedEvent& event) {
    // On a screen of another resolution the margins and fonts change size: a fitted graph is
    // fitted again.
    if (m_fitted)
        FitToData();
    else
        RefreshView();
    event.Skip();
}

void mpWindow::OnScroll(wxScrollWinEvent& event) {
    // Let the scrollbar move first, so that the centre follows its new position rather than
    // the one before this event.
    HandleOnScroll(event);
    // The new centre is the middle of the visible area, turned from pixels into data units. With
    // vx 100, a client width of 400, m_scaleX 2 and m_boundsMinX 10 it is (100 + 200) / 2 + 10 =
    // 160. The vertical case subtracts from m_boundsMaxY, because pixels count downwards and
    // values upwards.
    int cw = 0, ch = 0;
    GetClientSize(&cw, &ch);
    int vx = 0, vy = 0;
    GetViewStart(&vx, &vy);
    m_fitted = false;
    if (event.GetOrientation() == wxHORIZONTAL)
        m_centerX = (vx + cw / 2) / m_scaleX + m_boundsMinX;
    else
        m_centerY = m_boundsMaxY - (vy + ch / 2) / m_scaleY;
    Refresh(false);
}

void mpWindow::OnMouseRightDown(wxMouseEvent& event) {
    // Cleared on each press, so that OnMouseRightUp can tell a click, which opens the menu, from a
    // drag, which has already panned.
    m_movedWhileRightDown = false;
    m_rightPressPoint = event.GetPosition();
    SetCursor(wxCursor(wxCURSOR_SIZING));
}

void mpWindow::OnMouseRightUp(wxMouseEvent& event) {
    RestorePointer();
    if (!m_movedWhileRightDown) {
        // Stored before the menu opens, because OnCenter and OnZoomIn read this point when their
        // item is chosen.
        m_menuPoint = event.GetPosition();
        PopContextMenu(m_menuPoint);
    }
}

void mpWindow::PopContextMenu(const wxPoint& at) {
    PopupMenu(&m_popupMenu, at);
}

void mpWindow::OnMouseMotion(wxMouseEvent& event) {
    const wxPoint at = event.GetPosition();
    if (event.RightIsDown()) {
        // Panning: the data follow the pointer on both vertical axes.
        m_movedWhileRightDown = true;
        const int dx = m_rightPressPoint.x - at.x;
        const int dy = m_rightPressPoint.y - at.y;
        // The reference point moves along with each event, so dx and dy hold just the step since
        // the previous one and nothing is added twice.
        m_rightPressPoint = at;
        m_fitted = false;
        // A pointer 20 pixels further right gives dx = -20; at m_scaleX 4 the centre drops by 5
        // and the data move right with the pointer. The vertical signs are reversed because screen
        // y grows downwards, and each axis divides by its own scale.
        m_centerX += dx / m_scaleX;
        m_centerY -= dy / m_scaleY;
        m_centerY2 -= dy / m_scaleY2;
        RefreshView();
    }
    if (event.LeftIsDown()) {
        m_dragDelta = m_probePoint - at;
        m_probePoint = at;
        // Dragging a box moves the box, never a measurement marker.
        if (!m_draggingBox)
            m_cursorPoint = at;
        RefreshView();
    }
}

bool mpWindow::OnInfoBox(const wxPoint& at) const {
    // Contains is given coordinates measured from the middle of the screen, whereas mouse
    // positions start at the top left corner.
    const wxPoint point = at - wxPoint(m_screenWidth >> 1, m_screenHeight >> 1);
    for (const auto& entry : m_layers) {
        const mpLayer* layer = entry.second;
        const auto* box = dynamic_cast<const mpInfoLayer*>(layer);
        if (box && box->visible && box->shown && box->Contains(point))
            return true;
    }
    return false;
}

void mpWindow::OnMouseLeftDown(wxMouseEvent& event) {
    ++m_pressCount;
    m_probePoint = event.GetPosition();
    m_draggingBox = OnInfoBox(m_probePoint);
    if (!m_draggingBox)
        m_cursorPoint = m_probePoint;
    if (m_cursorPrimary)
        RefreshView();
    if (m_cursorSecondary)
        RefreshView();
    event.Skip(); // focus
}

void mpWindow::OnMouseLeftUp(wxMouseEvent&) {
    if (!m_draggingBox)
        return;
    m_draggingBox = false;
    if (wxWindow* parent = GetParent()) {
        wxCommandEvent dropped(mpEVT_BOX_DROPPED, wxID_ANY);
        dropped.SetEventObject(this);
        parent->GetEventHandler()->ProcessEvent(dropped);
    }
}

void mpWindow::OnMouseWheel(wxMouseEvent& event) {
    const int rotation = event.GetWheelRotation();
    if (event.ControlDown()) {
        if (rotation <= 0)
            ZoomOut();
        else
            ZoomIn();
    } else if (event.ShiftDown()) {
        m_fitted = false;
        // The rotation is used as a pixel distance: 120 at m_scaleX 4 moves the centre 30 units to
        // the left.
        m_centerX -= rotation / m_scaleX;
        RefreshView();
    } else {
        m_centerY += rotation / m_scaleY;
        RefreshView();
    }
}

void mpWindow::OnCenter(wxCommandEvent&) {
    CenterAt(m_menuPoint);
    RefreshView();
}

void mpWindow::OnFit(wxCommandEvent&) {
    FitToData();
}

void mpWindow::OnZoomIn(wxCommandEvent&) {
    // Centre first, while m_menuPoint still matches the scale the user saw when opening the menu.
    CenterAt(m_menuPoint);
    ZoomIn();
}

void mpWindow::OnZoomOut(wxCommandEvent&) {
    ZoomOut();
}

// clang-format off
wxBEGIN_EVENT_TABLE(mpWindow, wxScrolledWindow)
    EVT_PAINT(mpWindow::OnPaint)
    EVT_SIZE(mpWindow::OnSize)
    EVT_SCROLLWIN(mpWindow::OnScroll)
    EVT_DPI_CHANGED(mpWindow::OnDpiChanged)
    EVT_RIGHT_DOWN(mpWindow::OnMouseRightDown)
    EVT_RIGHT_UP(mpWindow::OnMouseRightUp)
    EVT_MIDDLE_UP(mpWindow::OnMouseRightUp)
    EVT_MOTION(mpWindow::OnMouseMotion)
    EVT_LEFT_DOWN(mpWindow::OnMouseLeftDown)
    EVT_LEFT_UP(mpWindow::OnMouseLeftUp)
    EVT_MOUSEWHEEL(mpWindow::OnMouseWheel)
    EVT_MENU(mpID_CENTER, mpWindow::OnCenter)
    EVT_MENU(mpID_FIT, mpWindow::OnFit)
    EVT_MENU(mpID_ZOOM_IN, mpWindow::OnZoomIn)
    EVT_MENU(mpID_ZOOM_OUT, mpWindow::OnZoomOut)
wxEND_EVENT_TABLE()
    // clang-format on
