// What assistive technology gets of the file list, which draws its rows itself and
// so has none of a native list's accessibility: the rows as list items named by
// their text, their count, the selected row, and events when the rows or the
// selection change. A row's accessible object is made only when a reader asks for
// that row, so that a list of a million rows costs nothing until then.
#pragma once

#include <wx/string.h>

namespace quillmark::ui {

class FileListView;

// Gives the list an accessible object of its own. Call once, from the list's
// constructor, before anything asks for the list's accessible object.
void MakeListAccessible(FileListView& list);

// Tells readers that all of the list's rows were replaced, in one notification
// however many rows there are. Call after the list has its new rows.
void ListRowsChanged(FileListView& list);

// Tells readers that the selected row changed (the list does so itself for the
// user's clicks and keys; code that sets the selection calls it).
void ListSelectionChanged(FileListView& list);

// Selects a row (wxNOT_FOUND: none) for a reader, as the user's choice would:
// the window hears of it, and readers are told.
void SelectListRow(FileListView& list, int row);

// What the platform parts do; the list detaches in its destructor, and a reader
// who still holds its objects finds them defunct rather than dangling.
void AttachListAccessible(FileListView& list);
void DetachListAccessible(FileListView& list);

}  // namespace quillmark::ui
