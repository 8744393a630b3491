/*
 * Keeps done and undone commands in one vector, split at m_done. Push, Undo and Redo run the
 * command first and move the index only when it succeeds, so the stack and the session stay in
 * step.
 */
#include "recordings/UndoStack.h"

#include <utility>

bool UndoStack::Push(std::unique_ptr<Command> command, WorkspaceSession& session) {
    if (!command || !command->Do(session))
        return false;
    // Dropped only after the new command has run, so one with nothing to do leaves the redo
    // history whole.
    m_commands.resize(m_done);
    // The written file's place was among the commands just dropped: no place matches it now.
    if (m_clean && *m_clean > m_done)
        m_clean.reset();
    m_commands.push_back(std::move(command));
    ++m_done;
    return true;
}

Command* UndoStack::Undo(WorkspaceSession& session) {
    if (!CanUndo())
        return nullptr;
    Command* command = m_commands[m_done - 1].get();
    if (!command->Undo(session))
        return nullptr;
    --m_done;
    return command;
}

Command* UndoStack::Redo(WorkspaceSession& session) {
    if (!CanRedo())
        return nullptr;
    Command* command = m_commands[m_done].get();
    if (!command->Do(session))
        return nullptr;
    ++m_done;
    return command;
}

wxString UndoStack::UndoName() const {
    return CanUndo() ? m_commands[m_done - 1]->Name() : wxString();
}

wxString UndoStack::RedoName() const {
    return CanRedo() ? m_commands[m_done]->Name() : wxString();
}

void UndoStack::Clear() {
    m_commands.clear();
    m_done = 0;
    m_clean = 0;
}
