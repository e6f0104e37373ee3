// Playback of Enhanced Metafiles: checks every record a picture holds, then replays the
// records onto any device, the picture's frame mapped onto a destination rectangle.
#pragma once

#include "host/graphics/Device.h"
#include "host/graphics/EmfRecords.h"

namespace korva::host::emf {

/// The picture frame of a header in reference-device pixels: (left, top) and the size.
/// Width and height are at least 1.
TRect FramePixels(const Header& header);

/// Decodes every record the player uses, so that playback cannot fail halfway: raises
/// EInvalidGraphic naming the record for payloads that do not fit and for object indices
/// that are 0 or not below the header's handle count.
void Validate(const Reader& reader);

/// Replays a validated picture onto Device with its frame stretched over Dest (logical
/// coordinates of Device). The device's clip is narrowed while the picture's own clip is
/// active and restored at the end; its viewport origin is not changed. Records of types
/// this system does not draw are skipped. Pens are drawn at most 1024 and fonts at most 2048
/// pixels high, whatever the file asks for.
void Play(const Reader& reader, TDevice& Device, const TRect& Dest);

} // namespace korva::host::emf
