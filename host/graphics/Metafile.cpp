/*
 * Keeps an enhanced metafile as its raw bytes, plus the size, reference device and counts taken
 * from it. Loading from memory, a stream or a file ends in SetData, which validates the bytes
 * before replacing the picture; Draw then indexes them again and plays them onto the canvas's
 * device. TMetafileCanvas works the other way: it draws into a TEmfRecorder, and Finish hands the
 * recorded bytes to the metafile. That metafile must outlive the canvas, because the destructor
 * also calls Finish.
 */
#include "host/graphics/Metafile.h"

#include "host/graphics/EmfPlayer.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>
#include <sstream>

namespace korva::host {

namespace {

/// Larger files are refused before they are read: no page this system records comes near.
constexpr std::uint64_t kMaxFileBytes = std::uint64_t(1) << 30;

// Rebuilds the reference device's description from the header, so that a loaded picture can
// convert its pixels to physical size just as a recorded one does.
TReferenceCaps CapsOf(const emf::Header& h) {
  TReferenceCaps c;
  c.HorzRes = h.Device.Cx;
  c.VertRes = h.Device.Cy;
  c.HorzSize = h.Millimeters.Cx;
  c.VertSize = h.Millimeters.Cy;
  // The resolution from the micrometre size where the header has one: whole millimetres
  // are too coarse for a small device.
  auto dpi = [](double px, double um) {
    // An inch is 25400 micrometres: 1920 pixels over 508000 micrometres give 96. The clamp is
    // applied before the conversion to int, so a tiny physical size cannot overflow it.
    return int(std::clamp(std::floor(px * 25400.0 / um + 0.5), 1.0, 1e6));
  };
  c.LogPixelsX = dpi(h.Device.Cx, h.Micrometers.Cx ? h.Micrometers.Cx : h.Millimeters.Cx * 1000.0);
  c.LogPixelsY = dpi(h.Device.Cy, h.Micrometers.Cy ? h.Micrometers.Cy : h.Millimeters.Cy * 1000.0);
  return c;
}

} // namespace

// ---------------------------------------------------------------------------------------
// TMetafile

TMetafile::TMetafile() = default;
TMetafile::~TMetafile() = default;

void TMetafile::SetWidth(int Value) {
  // Negative sizes become 0. Only the stated size changes; the recorded bytes stay the same, and
  // Draw scales to its Rect regardless of it.
  Value = std::max(0, Value);
  if (Value == FWidth) return;
  FWidth = Value;
  Changed();
}

void TMetafile::SetHeight(int Value) {
  Value = std::max(0, Value);
  if (Value == FHeight) return;
  FHeight = Value;
  Changed();
}

int TMetafile::MMWidth() const {
  // The factor 100 makes the result hundredths of a millimetre: 960 pixels on a device of 1920
  // pixels and 508 mm give 25400, or 254 mm. An empty picture returns 0 before the reference
  // resolution is used as a divisor.
  return Empty() ? 0 : int(std::lround(double(FWidth) * FRef.HorzSize * 100.0 / FRef.HorzRes));
}

int TMetafile::MMHeight() const {
  return Empty() ? 0 : int(std::lround(double(FHeight) * FRef.VertSize * 100.0 / FRef.VertRes));
}

void TMetafile::Clear() {
  // An already blank picture raises no event, but one with no data and a size set is still reset.
  if (Empty() && FWidth == 0 && FHeight == 0) return;
  FData.clear();
  FWidth = FHeight = 0;
  FRef = {};
  FDescription.clear();
  FRecordCount = 0;
  FHandles = 0;
  Changed();
}

void TMetafile::SetData(std::vector<std::uint8_t> Data, const std::string& Name) {
  // Everything is checked before anything changes, so a failed load keeps the picture.
  emf::Header header;
  std::uint32_t records = 0;
  try {
    emf::Reader reader(Data.data(), Data.size());
    emf::Validate(reader);
    header = reader.GetHeader();
    records = std::uint32_t(reader.Records().size() + 1);
  } catch (const EInvalidGraphic& e) {
    // Rethrown with the source's name in front, so the message tells which file or stream was bad.
    throw EInvalidGraphic(Name + ": " + e.Message());
  }
  TRect frame = emf::FramePixels(header);
  Data.resize(header.Bytes); // bytes after the picture's end are not part of it
  FData = std::move(Data);
  FRef = CapsOf(header);
  FWidth = frame.Width();
  FHeight = frame.Height();
  FDescription = std::move(header.Description);
  FRecordCount = records;
  FHandles = header.Handles;
  Changed();
}

void TMetafile::LoadFromBytes(const std::uint8_t* Data, std::size_t Size, const std::string& Name) {
  // A null pointer gives an empty buffer whatever Size says, leaving the verdict to SetData.
  SetData(std::vector<std::uint8_t>(Data, Data + (Data ? Size : 0)), Name);
}

void TMetafile::LoadFromStream(std::istream& Stream) {
  std::vector<std::uint8_t> data;
  char buf[65536];
  // The final short read fails but still delivers bytes, hence the gcount test. A 70000 byte
  // stream arrives as 65536 and then 4464 bytes; the next read yields none and ends the loop.
  while (Stream.read(buf, sizeof buf) || Stream.gcount() > 0) {
    // Checked before appending, so the buffer never grows past the limit.
    if (data.size() + std::size_t(Stream.gcount()) > kMaxFileBytes)
      throw EInvalidGraphic("EMF stream: larger than " + std::to_string(kMaxFileBytes >> 20) +
                            " MB");
    data.insert(data.end(), buf, buf + Stream.gcount());
  }
  SetData(std::move(data), "EMF stream");
}

void TMetafile::LoadFromFile(const std::string& FileName) {
  // Opened at the end so that tellg gives the file size; the seek back to 0 must come before
  // reading.
  std::ifstream in(FileName, std::ios::binary | std::ios::ate);
  if (!in) throw EInvalidGraphic("Cannot open metafile \"" + FileName + "\"");
  std::streamoff size = in.tellg();
  if (size < 0 || std::uint64_t(size) > kMaxFileBytes)
    throw EInvalidGraphic(FileName + ": not a readable metafile of at most " +
                          std::to_string(kMaxFileBytes >> 20) + " MB");
  std::vector<std::uint8_t> data(static_cast<std::size_t>(size));
  in.seekg(0);
  // An empty file skips the read and is judged by SetData.
  if (size > 0 && !in.read(reinterpret_cast<char*>(data.data()), size))
    throw EInvalidGraphic("Cannot read metafile \"" + FileName + "\"");
  SetData(std::move(data), FileName);
}

void TMetafile::SaveToStream(std::ostream& Stream) const {
  if (Empty()) throw EInvalidGraphic("Cannot save an empty metafile");
  if (!FEnhanced) throw EInvalidGraphic("Only enhanced metafiles can be saved");
  // Write errors show only in the stream's state, which the caller has to check, as SaveToFile
  // does.
  Stream.write(reinterpret_cast<const char*>(FData.data()), std::streamsize(FData.size()));
}

void TMetafile::SaveToFile(const std::string& FileName) const {
  // Both refusals come before the file is opened, since opening truncates it and would destroy an
  // existing picture.
  if (Empty()) throw EInvalidGraphic("Cannot save an empty metafile to \"" + FileName + "\"");
  if (!FEnhanced)
    throw EInvalidGraphic("Only enhanced metafiles can be saved (\"" + FileName + "\")");
  std::ofstream out(FileName, std::ios::binary | std::ios::trunc);
  if (out) SaveToStream(out);
  // Closing flushes buffered bytes, so the state is tested afterwards to catch errors that appear
  // only then.
  out.close();
  if (!out) throw EInvalidGraphic("Cannot write metafile \"" + FileName + "\"");
}

void TMetafile::Draw(TCanvas& Canvas, const TRect& Rect) const {
  if (Empty()) return;
  // The bytes were checked when they came in; the reader only indexes them again.
  emf::Reader reader(FData.data(), FData.size());
  emf::Play(reader, Canvas.Device(), Rect);
}

void TMetafile::Assign(const TPersistent* Source) {
  if (auto* m = dynamic_cast<const TMetafile*>(Source)) {
    if (m == this) return;
    FData = m->FData;
    FWidth = m->FWidth;
    FHeight = m->FHeight;
    FRef = m->FRef;
    FDescription = m->FDescription;
    FRecordCount = m->FRecordCount;
    FHandles = m->FHandles;
    // The enhanced flag travels with the data, so a copy can be saved exactly when its source
    // could.
    FEnhanced = m->FEnhanced;
    Changed();
    return;
  }
  TGraphic::Assign(Source);
}

// Takes over a finished recording without the validation SetData performs, so the caller must pass
// complete data with matching counts. Any earlier description is dropped.
void TMetafile::Recorded(std::vector<std::uint8_t> Data, const TReferenceCaps& Reference, int Width,
                         int Height, std::uint32_t Records, int Handles) {
  FData = std::move(Data);
  FRef = Reference;
  FWidth = Width;
  FHeight = Height;
  FDescription.clear();
  FRecordCount = Records;
  FHandles = Handles;
  Changed();
}

// ---------------------------------------------------------------------------------------
// TMetafileCanvas

namespace {

std::unique_ptr<TEmfRecorder> MakeRecorder(const TMetafile& Metafile, const TReferenceCaps& Ref) {
  // A metafile with no size yet records at the reference device's full size; each dimension falls
  // back separately.
  int w = Metafile.Width() > 0 ? Metafile.Width() : Ref.HorzRes;
  int h = Metafile.Height() > 0 ? Metafile.Height() : Ref.VertRes;
  return std::make_unique<TEmfRecorder>(Ref, w, h);
}

TReferenceCaps CapsOfCanvas(const TCanvas* Reference) {
  // Without a reference canvas, the screen serves as the reference device.
  return Reference ? TReferenceCaps::FromDevice(Reference->Device()) : TReferenceCaps::Screen();
}

} // namespace

TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile, const TCanvas* ReferenceCanvas)
    : TMetafileCanvas(Metafile, CapsOfCanvas(ReferenceCanvas)) {}

// The base canvas takes ownership of the recorder, and FRecorder is just a typed view of that same
// device. The unchecked cast holds because MakeRecorder creates a TEmfRecorder.
TMetafileCanvas::TMetafileCanvas(TMetafile& Metafile, const TReferenceCaps& Reference)
    : TCanvas(MakeRecorder(Metafile, Reference)), FMetafile(Metafile),
      FRecorder(static_cast<TEmfRecorder*>(&Device())), FReference(Reference) {
  // Point sizes must come out at the reference's vertical resolution: the default 8 points are 67
  // pixels high at 600 per inch.
  Font().SetPixelsPerInch(Reference.LogPixelsY);
}

TMetafileCanvas::~TMetafileCanvas() {
  // Runs while the base class still holds the recorder, so a recording not finished explicitly is
  // still delivered.
  Finish();
}

void TMetafileCanvas::Finish() {
  // Makes repeated calls harmless: after an explicit Finish the destructor does nothing more.
  if (FRecorder->Finished()) return;
  TRect bounds = FRecorder->Bounds();
  std::vector<std::uint8_t> data = FRecorder->Finish();
  // The record and handle counts are read after the recorder has finished, so they describe the
  // completed data.
  FMetafile.Recorded(std::move(data), FReference, bounds.Width(), bounds.Height(),
                     FRecorder->RecordCount(), FRecorder->HandleCount());
}

} // namespace korva::host
