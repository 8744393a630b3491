#pragma once
// Edits of the workspace as commands on a stack. Every command on it below the current index
// has been carried out; Undo takes back the newest of them and Redo carries the one above out
// again. The clean index is the place on the stack that matches the file as last written.

#include <wx/string.h>

#include <cstddef>
#include <memory>
#include <optional>
#include <vector>

class WorkspaceSession;

class Command {
public:
    virtual ~Command() = default;
    // Carries the edit out (again, after an Undo). False, with nothing changed, when there is
    // nothing to do: its recording is gone, or the value is already the one asked for.
    virtual bool Do(WorkspaceSession& session) = 0;
    // Takes the edit back exactly. False, with nothing changed, when its recording is gone.
    virtual bool Undo(WorkspaceSession& session) = 0;
    // What the Edit menu calls it ("Undo Rename"), in the program's language.
    virtual wxString Name() const = 0;
    // The recording the last Do or Undo concerned: where it is, or where it was when the
    // command took it out.
    virtual long Row() const = 0;
};

class UndoStack {
public:
    // Carries `command` out and keeps it as the newest; what had been undone can no longer be
    // redone. False, with nothing kept, when the command had nothing to do.
    bool Push(std::unique_ptr<Command> command, WorkspaceSession& session);
    // The command taken back or carried out again; nullptr when there was none, or when it
    // could not run (the stack is left as it was).
    Command* Undo(WorkspaceSession& session);
    Command* Redo(WorkspaceSession& session);

    bool CanUndo() const { return m_done > 0; }
    bool CanRedo() const { return m_done < m_commands.size(); }
    // The names of the commands Undo and Redo would act on; empty when there is none.
    wxString UndoName() const;
    wxString RedoName() const;

    size_t Count() const { return m_commands.size(); }
    // How many of the commands are carried out.
    size_t Index() const { return m_done; }
    // The recordings as they stand are the ones written.
    void SetClean() { m_clean = m_done; }
    bool IsClean() const { return m_clean == m_done; }
    // Nothing when no place on the stack matches the written file any more (it was undone
    // past and a new command dropped it).
    std::optional<size_t> CleanIndex() const { return m_clean; }
    // No commands, clean.
    void Clear();

private:
    std::vector<std::unique_ptr<Command>> m_commands;
    size_t m_done = 0;
    std::optional<size_t> m_clean = 0;
};
