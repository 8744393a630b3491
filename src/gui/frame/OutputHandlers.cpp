// Printing, the print preview and saving the graph as a picture.
#include "app/FileDialogs.h"
#include "files/FileNameBytes.h"
#include "files/SameFile.h"
#include "i18n/Messages.h"
#include "frame/MainFrame.h"
#include "output/MyPrintout.h"
#include "output/PictureFile.h"
#include "plot/mpWindow.h"
#include "recordings/WorkspaceFile.h"
#include "i18n/Translate.h"

#include <wx/filedlg.h>
#include <wx/image.h>
#include <wx/log.h>

void MainFrame::OnPrint(wxCommandEvent&) {
    PrintSetup setup = MakePrintSetup();
    wxPrinter printer(&setup.printDialogData);
    MyPrintout printout(_("Vytisknout"), m_plot, setup.pageSetup);
    if (!printer.Print(this, &printout, true))
        ReportPrintFailure(this, wxPrinter::GetLastError());
}

void MainFrame::OnPrintPreview(wxCommandEvent&) {
    PrintSetup setup = MakePrintSetup();
    // The preview owns both printouts; the second one prints from the preview window.
    auto* preview =
        new wxPrintPreview(new MyPrintout(wxString::FromUTF8("První"), m_plot, setup.pageSetup),
                           new MyPrintout(wxString::FromUTF8("Druhý"), m_plot, setup.pageSetup),
                           &setup.printDialogData);
    OpenPreviewFrame(this, preview);
}

void MainFrame::OnCapture(wxCommandEvent&) {
    // Taken before the dialog opens so that the dialog never covers the graph.
    m_plot->RefreshView();
    wxBitmap picture = m_plot->CaptureImage();
    wxFileDialog dialog(this, _("Uložit obrázek jako"), FileDialogStartFolder(), "", PictureWildcard(),
                        wxFD_SAVE | wxFD_OVERWRITE_PROMPT, wxDefaultPosition, wxDefaultSize,
                        "filedlg");
    dialog.SetName("filedlg"); // GTK's dialog replaces the name given to the constructor
    if (dialog.ShowModal() != wxID_OK)
        return;
    RememberFileDialogFolder(dialog);
    // "cap1" is written as "cap1.bmp" (or the chosen type's extension), as the workspace
    // dialogs add ".zorq".
    const wxString chosen = ChosenPath(dialog);
    const PictureFormat format = ChosenPictureFormat(dialog.GetFilterIndex(), chosen);
    const wxString ext = PictureExtension(format);
    // "graf.PNG" keeps its name.
    const wxString path = chosen.Lower().Contains(ext) ? chosen : chosen + ext;
    if (IsSameFile(FileNameBytes(path), FileNameBytes(m_session.FileName()))) {
        wxLogError(_(kMsgOutputIsInput), path);
        return;
    }
    std::string error;
    bool written = false;
    switch (format) {
    case PictureFormat::Bmp:
        written = WriteBmpFile(picture, path, error);
        break;
    case PictureFormat::Png:
        written = WritePngFile(picture, path, error);
        break;
    case PictureFormat::Svg:
        written = WriteSvgFile(*m_plot, path, error);
        break;
    case PictureFormat::Pdf:
        written = WritePdfFile(*m_plot, picture, path, error);
        break;
    }
    if (!written)
        wxLogError("%s", wxString::Format(_("Obrázek nelze uložit do souboru %s: %s"), path,
                                          wxString::FromUTF8(error)));
}
