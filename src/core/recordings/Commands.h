#pragma once
// The edits the window makes of the recordings, as commands for the session's undo stack
// (WorkspaceSession::Apply). Each names its recording by its index when made; once carried
// out it follows the recording itself, so that a recording put on top meanwhile (a live run,
// a filed test) does not turn it onto another one. Do and Undo select the recording they
// concern, except a delete, after which the selection follows WorkspaceSession's rule.

#include "recordings/Storage.h"
#include "recordings/UndoStack.h"

#include <wx/string.h>

#include <memory>

namespace edits {

// The title; an empty one becomes "-".
std::unique_ptr<Command> Rename(long index, const wxString& title);
// The recording's note (its information text).
std::unique_ptr<Command> Note(long index, const wxString& note);
// The text of the box on the graph, and the box's place on the canvas.
std::unique_ptr<Command> TextBox(long index, const wxString& text);
std::unique_ptr<Command> MoveTextBox(long index, int x, int y);
// The target line's flow, in the recording's flow unit; 0 hides the line.
std::unique_ptr<Command> TargetFlow(long index, float flow);
// Takes the recording out; Undo puts it back at its place. The logger may not be erased after
// a delete, undone or not (WorkspaceSession::WithholdErase).
std::unique_ptr<Command> Delete(long index);
// Puts `recording` in at `index` (at the end when past it).
std::unique_ptr<Command> Insert(long index, Storage recording);

} // namespace edits
