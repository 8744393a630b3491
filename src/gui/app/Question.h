#pragma once
// GTK names the buttons of its message dialogs in the C library's language, which stays
// English when the user's locale is not generated on the machine; the program's language
// (the stock labels of wxWidgets' own catalogue) names them instead.

#include <wx/msgdlg.h>
#include <wx/stockitem.h>

inline void LabelButtonsInProgramLanguage(wxMessageDialog& dialog) {
    dialog.SetYesNoCancelLabels(wxGetStockLabel(wxID_YES), wxGetStockLabel(wxID_NO),
                                wxGetStockLabel(wxID_CANCEL));
    dialog.SetOKCancelLabels(wxGetStockLabel(wxID_OK), wxGetStockLabel(wxID_CANCEL));
}
