#pragma once
// Expectations for wx/testing.h's modal hook beyond the ones wxWidgets ships.

#include <wx/app.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/testing.h>
#include <wx/textctrl.h>
#include <wx/textdlg.h>

#include <functional>

// Answers a dialog of type T by running a function on it; its result is ShowModal()'s.
template <class T> class ExpectModalDo : public wxExpectModalBase<T, ExpectModalDo<T>> {
public:
    explicit ExpectModalDo(std::function<int(T*)> action) : m_action(std::move(action)) {}

protected:
    int OnInvoked(T* dialog) const override { return m_action(dialog); }

private:
    std::function<int(T*)> m_action;
};

// Answers a file dialog with a path. GTK's file chooser takes a path set before it is shown
// only once its folder has loaded, which happens off the main loop; until then GetPath() is
// empty. The bound is on loop turns, generous enough for a machine with every core busy.
inline ExpectModalDo<wxFileDialog> ChooseFile(const wxString& path) {
    return ExpectModalDo<wxFileDialog>([path](wxFileDialog* d) {
        d->SetPath(path);
        for (long i = 0; i < 2000000 && d->GetPath() != path; ++i)
            wxTheApp->Yield(true);
        return d->GetPath() == path ? wxID_OK : wxID_CANCEL;
    });
}

// Types a value into a text entry dialog and presses OK (or returns another id). What the
// dialog showed (caption and initial value) is stored where `seen` points, when given.
struct TextEntrySeen {
    wxString caption;
    wxString message;
    wxString value;
    bool multiline = false;
};
class ExpectTextEntry : public wxExpectModalBase<wxTextEntryDialog, ExpectTextEntry> {
public:
    explicit ExpectTextEntry(const wxString& value, int id = wxID_OK, TextEntrySeen* seen = nullptr)
        : m_value(value), m_id(id), m_seen(seen) {}

protected:
    int OnInvoked(wxTextEntryDialog* dialog) const override {
        if (m_seen) {
            m_seen->caption = dialog->GetTitle();
            m_seen->value = dialog->GetValue();
            m_seen->message.clear();
            for (wxWindow* child : dialog->GetChildren()) {
                if (auto* text = dynamic_cast<wxTextCtrl*>(child))
                    m_seen->multiline = text->IsMultiLine();
                if (auto* label = dynamic_cast<wxStaticText*>(child))
                    m_seen->message += label->GetLabel();
            }
        }
        if (m_id == wxID_OK)
            dialog->SetValue(m_value);
        return m_id;
    }

private:
    wxString m_value;
    int m_id;
    TextEntrySeen* m_seen;
};
