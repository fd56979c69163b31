// The main form's trip commands: a new trip, renaming or moving a trip, deleting it,
// and the check of every trip's track after the list of trips changed. Each runs its dialogs on
// the document's dialog skin with the given form as parent, and takes its texts from that form's
// skin properties.
//
// Decisions kept here:
// - A trip is never made or moved onto files that exist on disk, loaded or not (its "*.stat" or
//   any of its track's level files): the user is told that the trip exists and nothing changes.
// - A trip that cannot be made (its folder or its files) or moved is reported and not listed as
//   made or moved; a new trip's file is written at once, so that it is found again even after a
//   crash before the next save.
// - The trip's file is the chosen path with ".stat" added: a name with a dot in it stays whole.
// - A track is reported damaged and rebuilt only when its levels disagree with level 0; the
//   rebuild keeps every stored point.
// - A track's levels are opened only when they are needed: when the trip is drawn (the current
//   trip), records or recorded when its file was last written (a crash may have left the levels
//   torn), is moved or deleted. Every track whose levels are open is checked, so a damage is
//   found at the latest when its levels first open.
#pragma once

#include <string>

#include "ui/Form.h"

class Statistic;

namespace app {

// The "*.stat" file of a trip for a path chosen in the file-location form.
std::wstring trip_file_for(const std::wstring& chosen_path);
// Whether the trip file or one of its track's level files exists (a link that leads nowhere too).
bool trip_files_exist(const std::wstring& stat_path);

// "menuNew": the file-location form, then a new paused trip at the end of the list.
void new_trip(skinner::Form& form);
// "menuRename": the file-location form over the trip's file, then the trip moves there. Nothing
// without a trip.
void rename_trip(skinner::Form& form, Statistic* trip);
// "menuDelete": asks, and deletes the trip only on "btnYes". Nothing without a trip.
void delete_trip(skinner::Form& form, Statistic* trip);
// Every trip whose track levels disagree with level 0: the message, then the rebuild. The levels
// of the current trip and of a trip that records are opened for it; those of the other trips are
// checked when they are open.
void repair_tracks(skinner::Form& form);

}  // namespace app
