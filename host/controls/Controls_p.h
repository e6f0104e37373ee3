// What the parts of the controls layer tell each other and applications never call: the
// drag manager's hooks for the event loop, the paint cycle of one window and the edges
// the drawn controls share.
#pragma once

#include "host/controls/Controls.h"

namespace korva::host {

/// The pointer moved to a screen point: a pending drag may start, an active one moves.
void DragManagerMouseMove(TPoint Screen);
/// True while a drag is on (started, not only pending).
bool DragManagerActive();
/// True while a drag waits for the pointer to pass the threshold.
bool DragManagerPending();
/// Ends the drag of the application: dropping at the pointer (Drop) or cancelling.
void DragManagerFinish(bool Drop);
/// A control is being freed: the drag forgets it.
void DragManagerDestroying(TControl* Control);

/// The frame the window system draws around a control's client area (0 for controls
/// that are no windows of their own and for top-level windows).
int NonClientOf(const TControl* C);

/// Paints what is marked in a top-level window (only its part inside Within, window
/// coordinates, when given) and shows what changed.
void PaintRoot(TWinControl* Root, const TRect* Within = nullptr);

/// One ring of a raised or sunken edge just inside R: TopLeft along the left and top,
/// BottomRight along the right and bottom, in the canvas pen's width and style.
void DrawEdgeRing(TCanvas& C, const TRect& R, TColor TopLeft, TColor BottomRight);

} // namespace korva::host
