// The pictures an appointment block shows for its state: a bell when its alarm is on, two
// people when it is shared by several resources, a pencil while a change of it has not
// reached the database. Drawn here (no picture files to install), as an image list for
// the server's `StateImages`.
#pragma once

#include <korva/server/KORVAServerFwd.h>

namespace korva::host {
class TCustomImageList;
}

namespace planner {

/// A new image list (owned by the caller) of the three pictures, Size pixels square, in
/// this order: alarm, shared, modified.
korva::host::TCustomImageList* MakeStatePictures(int Size);

/// Gives Server the pictures (Images must outlive that use; null takes them away) and maps
/// the alarm, shared and modified states to them; an appointment without an alarm shows
/// no picture for it.
void UseStatePictures(korva::TKORVAServer& Server, korva::host::TCustomImageList* Images);

} // namespace planner
