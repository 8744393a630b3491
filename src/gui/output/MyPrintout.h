#pragma once
// The printed graph: one page with the canvas drawn across the page's width and a header line,
// and the pieces the print and preview commands share.

#include <wx/cmndata.h>
#include <wx/print.h>

class mpWindow;
class wxPreviewFrame;

class MyPrintout : public wxPrintout {
public:
    MyPrintout(const wxString& title, mpWindow* plot, const wxPageSetupDialogData& pageSetup);

    bool OnBeginDocument(int startPage, int endPage) override;
    bool HasPage(int page) override;
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    // The job's page setup. The printout keeps its own copy: the preview's printouts outlive
    // the command that made the setup.
    wxPageSetupDialogData pageSetup;
    // The canvas whose content is printed; not owned.
    mpWindow* plot;
};

// The header line at the top left of every printed page.
extern const char* const kPrintHeader;

// A4, 15 mm margins all round; made anew for every job.
struct PrintSetup {
    wxPrintData printData;
    wxPageSetupDialogData pageSetup;
    wxPrintDialogData printDialogData;
};
PrintSetup MakePrintSetup();

// The message box shown when printing or the preview cannot work; caption "Tisk" or "Náhled".
void ShowPrintProblem(wxWindow* parent, const wxString& caption);
// After wxPrinter::Print returned false: a printer error is reported, a cancellation is not.
void ReportPrintFailure(wxWindow* parent, wxPrinterError error);
// Opens the preview frame over parent and returns it; a preview that is not usable is deleted
// and reported instead (null returned).
wxPreviewFrame* OpenPreviewFrame(wxWindow* parent, wxPrintPreviewBase* preview);
