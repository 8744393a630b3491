#include "recordings/Commands.h"

#include "i18n/Translate.h"
#include "recordings/WorkspaceSession.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <utility>

namespace {

// Where the recording `uid` is now: at `hint` when it is still there (copies of a recording
// share its uid, so the place decides between them), else the first with that uid; -1 when it
// is gone.
long Locate(const WorkspaceSession& session, long hint, uint64_t uid) {
    if (session.Has(hint) && session.Recordings()[static_cast<size_t>(hint)].GetUid() == uid)
        return hint;
    for (size_t i = 0; i < session.Count(); ++i)
        if (session.Recordings()[i].GetUid() == uid)
            return static_cast<long>(i);
    return -1;
}

// The fields of a recording that the user edits.
struct UserFields {
    wxString title;
    wxString note;
    wxString textBox;
    int32_t textBoxX = 0;
    int32_t textBoxY = 0;
    float targetFlow = 0;

    bool operator==(const UserFields& o) const {
        return title == o.title && note == o.note && textBox == o.textBox &&
               textBoxX == o.textBoxX && textBoxY == o.textBoxY && targetFlow == o.targetFlow;
    }
};

UserFields FieldsOf(const Storage& r) {
    return {r.title, r.note, r.textBox, r.textBoxX, r.textBoxY, r.targetFlow};
}

void Store(Storage& r, const UserFields& f) {
    r.title = f.title;
    r.note = f.note;
    r.textBox = f.textBox;
    r.textBoxX = f.textBoxX;
    r.textBoxY = f.textBoxY;
    r.targetFlow = f.targetFlow;
}

// A change of a recording's edited fields. The fields as they were before the first Do are
// kept whole, so that Undo puts back exactly what was there.
class FieldEdit : public Command {
public:
    FieldEdit(long index, const char* name, std::function<void(UserFields&)> change)
        : m_index(index), m_name(name), m_change(std::move(change)) {}

    bool Do(WorkspaceSession& session) override {
        const long at = Find(session);
        if (at < 0)
            return false;
        Storage& r = session.Recordings()[static_cast<size_t>(at)];
        if (!m_uid) {
            m_before = FieldsOf(r);
            m_after = m_before;
            m_change(m_after);
            if (m_after == m_before)
                return false;
            m_uid = r.GetUid();
        }
        Store(r, m_after);
        Done(session, at);
        return true;
    }
    bool Undo(WorkspaceSession& session) override {
        const long at = Find(session);
        if (at < 0)
            return false;
        Store(session.Recordings()[static_cast<size_t>(at)], m_before);
        Done(session, at);
        return true;
    }
    wxString Name() const override { return _(m_name); }
    long Row() const override { return m_index; }

private:
    long Find(const WorkspaceSession& session) const {
        if (m_uid)
            return Locate(session, m_index, *m_uid);
        return session.Has(m_index) ? m_index : -1;
    }
    void Done(WorkspaceSession& session, long at) {
        m_index = at;
        session.Select(static_cast<int>(at));
    }

    long m_index;
    const char* m_name;
    std::function<void(UserFields&)> m_change;
    std::optional<uint64_t> m_uid; // set once carried out
    UserFields m_before;
    UserFields m_after;
};

// A recording taken out of the workspace or put in: a delete does the first and undoes with
// the second, an insert the other way round. While it is out the command holds it.
class MoveRecording : public Command {
public:
    // A delete of the recording at `index`.
    explicit MoveRecording(long index) : m_deletes(true), m_index(index) {}
    // An insert of `recording` at `index`.
    MoveRecording(long index, Storage&& recording)
        : m_deletes(false), m_index(index), m_uid(recording.GetUid()),
          m_kept(std::move(recording)) {}

    bool Do(WorkspaceSession& session) override {
        return m_deletes ? TakeOut(session) : PutIn(session);
    }
    bool Undo(WorkspaceSession& session) override {
        return m_deletes ? PutIn(session) : TakeOut(session);
    }
    wxString Name() const override {
        return m_deletes ? _("Odstranit záznam") : _("Přidat záznam");
    }
    long Row() const override { return m_index; }

private:
    bool TakeOut(WorkspaceSession& session) {
        if (m_kept)
            return false;
        const long at =
            m_uid ? Locate(session, m_index, *m_uid) : (session.Has(m_index) ? m_index : -1);
        if (at < 0)
            return false;
        const Workspace& all = session.Recordings();
        m_uid = all[static_cast<size_t>(at)].GetUid();
        // It goes back before the recording that followed it, wherever that is by then.
        m_next.reset();
        if (static_cast<size_t>(at) + 1 < all.size())
            m_next = all[static_cast<size_t>(at) + 1].GetUid();
        m_tookOut = true;
        m_index = at;
        m_kept = session.TakeOut(at);
        if (m_deletes)
            session.WithholdErase();
        return true;
    }
    bool PutIn(WorkspaceSession& session) {
        if (!m_kept)
            return false;
        const long count = static_cast<long>(session.Count());
        long at = std::clamp(m_index, 0L, count);
        if (m_tookOut) {
            at = count; // it was the last one
            if (m_next) {
                const long next = Locate(session, m_index, *m_next);
                at = next >= 0 ? next : std::clamp(m_index, 0L, count);
            }
        }
        session.PutBack(at, std::move(*m_kept));
        m_kept.reset();
        m_index = at;
        session.Select(static_cast<int>(at));
        return true;
    }

    bool m_deletes;
    long m_index;
    std::optional<uint64_t> m_uid;
    std::optional<Storage> m_kept;
    bool m_tookOut = false;
    std::optional<uint64_t> m_next; // the recording after it when it was taken out
};

} // namespace

namespace edits {

std::unique_ptr<Command> Rename(long index, const wxString& title) {
    const wxString stored = title.empty() ? wxString("-") : title;
    return std::make_unique<FieldEdit>(index, wxTRANSLATE("Přejmenovat"),
                                       [stored](UserFields& f) { f.title = stored; });
}

std::unique_ptr<Command> Note(long index, const wxString& note) {
    return std::make_unique<FieldEdit>(index, wxTRANSLATE("Upravit poznámku"),
                                       [note](UserFields& f) { f.note = note; });
}

std::unique_ptr<Command> TextBox(long index, const wxString& text) {
    return std::make_unique<FieldEdit>(index, wxTRANSLATE("Upravit textové pole"),
                                       [text](UserFields& f) { f.textBox = text; });
}

std::unique_ptr<Command> MoveTextBox(long index, int x, int y) {
    return std::make_unique<FieldEdit>(index, wxTRANSLATE("Přesunout textové pole"),
                                       [x, y](UserFields& f) {
                                           f.textBoxX = x;
                                           f.textBoxY = y;
                                       });
}

std::unique_ptr<Command> TargetFlow(long index, float flow) {
    return std::make_unique<FieldEdit>(index, wxTRANSLATE("Nastavit cílový průtok"),
                                       [flow](UserFields& f) { f.targetFlow = flow; });
}

std::unique_ptr<Command> Delete(long index) {
    return std::make_unique<MoveRecording>(index);
}

std::unique_ptr<Command> Insert(long index, Storage recording) {
    return std::make_unique<MoveRecording>(index, std::move(recording));
}

} // namespace edits
