#include "output/MyPrintout.h"

#include "plot/mpWindow.h"
#include "i18n/Translate.h"

#include <wx/msgdlg.h>
#include <wx/printdlg.h>

#include <algorithm>

const char* const kPrintHeader = "Zorq Dadevuzuzi Ziv. Hydrovista, KTX2";

MyPrintout::MyPrintout(const wxString& title, mpWindow* canvas, const wxPageSetupDialogData& setup)
    : wxPrintout(title), pageSetup(setup), plot(canvas) {}

bool MyPrintout::OnBeginDocument(int startPage, int endPage) {
    return wxPrintout::OnBeginDocument(startPage, endPage);
}

bool MyPrintout::HasPage(int page) {
    return page == 1 || page == 2;
}

void MyPrintout::GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) {
    *minPage = 1;
    *maxPage = 1;
    *selPageFrom = 1;
    *selPageTo = 1;
}

bool MyPrintout::OnPrintPage(int) {
    wxDC* dc = GetDC();
    if (!dc)
        return false;
    int w = 0, h = 0;
    dc->GetSize(&w, &h);
    // The header takes a band at the top; the graph fills the rest of the page, laid out for
    // the page's shape rather than the window's, showing what the window's view shows (the
    // whole recording, or the user's zoom) however large the window is.
    const int headerBand = h / 16;
    if (plot && w > 0 && h > headerBand) {
        const int screenWidth = plot->GetScreenWidth() > 0 ? plot->GetScreenWidth() : 1000;
        const double scale = static_cast<double>(w) / screenWidth;
        const int virtualHeight = static_cast<int>((h - headerBand) / scale);
        dc->SetUserScale(scale, scale);
        dc->SetDeviceOrigin(w / 2, headerBand + (h - headerBand) / 2);
        plot->DrawLayersAt(*dc, screenWidth, virtualHeight, false);
        dc->SetDeviceOrigin(0, 0);
    }
    // The header at the size it would have on the screen.
    MapScreenSizeToPage();
    dc->DrawText(kPrintHeader, 10, 10);
    return true;
}

PrintSetup MakePrintSetup() {
    PrintSetup setup;
    setup.printData.SetPaperId(wxPAPER_A4);
    setup.pageSetup = wxPageSetupDialogData(setup.printData);
    setup.pageSetup.SetMarginTopLeft(wxPoint(15, 15));
    setup.pageSetup.SetMarginBottomRight(wxPoint(15, 15));
    setup.printDialogData = wxPrintDialogData(setup.printData);
    return setup;
}

void ShowPrintProblem(wxWindow* parent, const wxString& caption) {
    wxMessageBox(_("Došlo k problému s náhledem.\n Možná, že vaše souCasná "
                   "tiskárna není nastavena správne?"),
                 caption, wxOK, parent);
}

void ReportPrintFailure(wxWindow* parent, wxPrinterError error) {
    if (error == wxPRINTER_ERROR)
        ShowPrintProblem(parent, _("Tisk"));
}

wxPreviewFrame* OpenPreviewFrame(wxWindow* parent, wxPrintPreviewBase* preview) {
    if (!preview->IsOk()) {
        delete preview;
        ShowPrintProblem(parent, _("Náhled"));
        return nullptr;
    }
    auto* frame = new wxPreviewFrame(preview, parent, _("Náhled pred tiskem"), wxPoint(100, 100),
                                     wxSize(600, 650),
                                     wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame");
    // Initialize() alone would disable every other window while the preview is open.
    frame->InitializeWithModality(wxPreviewFrame_NonModal);
    // The control bar's labels can be wider than 600 (in Czech): the toolkit then sizes the
    // frame to the bar alone, a strip with no page. The page keeps its height.
    frame->SetSize(wxSize(std::max(600, frame->GetSize().x), std::max(650, frame->GetSize().y)));
    frame->Show(true);
    return frame;
}
