#pragma once
// The flow test report on the printer: the report page drawn by DrawFlowTestReport, rendered
// at the printer's resolution and laid on the page.

#include "report/FlowTestReport.h"

#include <wx/print.h>

class FlowTestPrintout : public wxPrintout {
public:
    FlowTestPrintout(const wxString& title, const FlowTestReport& report);

    bool HasPage(int page) override { return page == 1; }
    bool OnPrintPage(int page) override;
    void GetPageInfo(int* minPage, int* maxPage, int* selPageFrom, int* selPageTo) override;

    FlowTestReport report;
};

// Pixels of the report's picture for a page of `width` device units: at most about 200 dots per
// inch, so that a printer of high resolution gets no picture of hundreds of megabytes.
int ReportRenderWidth(int pageWidth);
