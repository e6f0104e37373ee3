// Recording canvas operations as EMF records, the files written, and playback.
#include "Scenes.h"
#include "tests/support/Golden.h"

#include "host/graphics/EmfRecords.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

namespace korva::test {
namespace {

using namespace korva::host;

// Builds the value byte by byte, lowest byte first, so the result depends neither on the host's
// byte order nor on alignment: 20 45 4D 46 reads as 0x464D4520. The offset is not checked; callers
// must know that four bytes follow it.
std::uint32_t U32(const std::vector<std::uint8_t>& b, std::size_t off) {
  return std::uint32_t(b[off]) | std::uint32_t(b[off + 1]) << 8 | std::uint32_t(b[off + 2]) << 16 |
         std::uint32_t(b[off + 3]) << 24;
}

// Binary mode keeps every byte as stored, which the comparison with Bytes() needs. A file that
// cannot be opened gives an empty vector rather than an error.
std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(MetafilePlayback, ShapesPlayBackExactlyAsDrawnDirectly) {
  TMetafile mf;
  // DrawDirect runs the scene twice, first onto the returned bitmap and then into a recorder for
  // mf that takes that bitmap's canvas as its reference.
  auto direct = DrawDirect(DrawShapes, mf);
  auto played = PlayBack(mf);
  TDiff d = Compare(*direct, *played, 0);
  // The streamed operands are evaluated only when the expectation fails, so the two pictures are
  // written to disk just for a failing run.
  EXPECT_EQ(d.Count, 0) << "largest difference " << d.Max << "; see "
                        << WriteOut(*direct, "shapes.direct") << " and "
                        << WriteOut(*played, "shapes.played");
  EXPECT_TRUE(host::test::MatchesGolden(*played, "metafile/shapes", 0));
}

TEST(MetafilePlayback, RectanglesGivenByCornersInEitherOrderPlayBackAsDrawn) {
  TMetafile mf;
  auto direct = DrawDirect(
      [](TCanvas& C) {
        C.Brush().SetColor(clWhite);
        C.FillRect({0, 0, SceneWidth, SceneHeight});
        C.Brush().SetColor(clYellow);
        C.Rectangle(60, 40, 10, 15);  // right to left and bottom to top
        C.Rectangle(70, 50, 100, 20); // bottom to top only
      },
      mf);
  auto played = PlayBack(mf);
  // These probes check the direct drawing itself, since two equally empty pictures would also
  // compare equal. (30, 30) lies within 10..60 by 15..40, and (85, 30) within 70..100 by 20..50.
  EXPECT_EQ(direct->Pixel(30, 30), 0xFFFF00u);
  EXPECT_EQ(direct->Pixel(85, 30), 0xFFFF00u);
  EXPECT_EQ(Compare(*direct, *played, 0).Count, 0)
      << "see " << WriteOut(*direct, "corners.direct") << " and "
      << WriteOut(*played, "corners.played");
}

TEST(MetafilePlayback, TextPlaysBackWithinTolerance) {
  TMetafile mf;
  auto direct = DrawDirect(DrawTextScene, mf);
  auto played = PlayBack(mf);
  // A pixel counts only if one of its channels differs by more than 16; a difference of exactly 16
  // passes, though it still shows in d.Max.
  TDiff d = Compare(*direct, *played, 16);
  EXPECT_EQ(d.Count, 0) << "largest difference " << d.Max << "; see "
                        << WriteOut(*direct, "text.direct") << " and "
                        << WriteOut(*played, "text.played");
}

TEST(MetafilePlayback, StretchesTheFrameOverTheDestination) {
  TMetafile mf;
  mf.SetWidth(20);
  mf.SetHeight(10);
  {
    // The recording reaches mf at the latest when the recorder is destroyed, so this block must
    // close before mf is drawn.
    TMetafileCanvas c(mf, nullptr);
    c.Brush().SetColor(clRed);
    c.FillRect({2, 2, 6, 4});
    c.Pen().SetColor(clBlue);
    c.MoveTo(10, 8);
    c.LineTo(18, 8);
  }
  TBitmap out(60, 40);
  out.Canvas().Brush().SetColor(clWhite);
  out.Canvas().FillRect({0, 0, 60, 40});
  out.Canvas().StretchDraw({10, 10, 50, 30}, mf); // twice the size, shifted
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // The 20 by 10 frame lands on 40 by 20 pixels at (10, 10), so a coordinate v becomes 10 +
      // 2v: the fill's 2..6 becomes 14..22 and its 2..4 becomes 14..18. The line at y 8 moves to
      // 26 and runs over 30..46, its end excluded, and stays one pixel thick.
      bool red = x >= 14 && x < 22 && y >= 14 && y < 18;
      bool blue = y == 26 && x >= 30 && x < 46;
      std::uint32_t want = red ? 0xFF0000 : blue ? 0x0000FF : 0xFFFFFF;
      // An assertion rather than an expectation, so that a misplaced picture reports its first
      // wrong pixel and not up to 2400 of them.
      ASSERT_EQ(out.Pixel(x, y), want) << "at " << x << "," << y;
    }
  // A new size makes Draw stretch the picture the same way.
  mf.SetWidth(40);
  mf.SetHeight(20);
  TBitmap drawn(60, 40);
  drawn.Canvas().Brush().SetColor(clWhite);
  drawn.Canvas().FillRect({0, 0, 60, 40});
  // At 40 by 20 and placed at (10, 10), the picture covers the same {10, 10, 50, 30} as the
  // stretched one, so that bitmap serves as the expected result.
  drawn.Canvas().Draw(10, 10, mf);
  EXPECT_EQ(Compare(drawn, out, 0).Count, 0);
}

TEST(MetafilePlayback, BlendsBitmapsByTheirAlpha) {
  // Partial opacity travels with colours multiplied by their alpha: one step of rounding.
  TBitmap pic(8, 8);
  std::vector<std::uint8_t> alpha(64);
  for (int i = 0; i < 64; ++i) {
    pic.SetPixel(i % 8, i / 8, 0x2060E0);
    // Alpha climbs from 0 to 252 in reading order, so the first pixel is fully transparent and
    // none is fully opaque.
    alpha[i] = std::uint8_t(i * 4);
  }
  pic.SetAlpha(alpha);
  auto scene = [&](TCanvas& c) {
    c.Brush().SetColor(clRed);
    c.FillRect({0, 0, 20, 20});
    c.Draw(2, 2, pic);
    // The target is 8 by 8 like the picture, so this goes through the stretching call without
    // scaling. It starts where the first copy, which covers 2..10, ends.
    c.StretchDraw({10, 10, 18, 18}, pic);
  };
  TBitmap direct(20, 20);
  scene(direct.Canvas());
  TMetafile mf;
  {
    TMetafileCanvas c(mf, &direct.Canvas());
    scene(c);
  }
  TBitmap played(20, 20);
  played.Canvas().Draw(0, 0, mf);
  TDiff d = Compare(direct, played, 1);
  EXPECT_EQ(d.Count, 0) << "largest difference " << d.Max;
  // (9, 9) shows the picture's last pixel, with alpha 252, while (0, 0) lies outside both copies
  // and keeps the red fill.
  EXPECT_NE(played.Pixel(9, 9), direct.Pixel(0, 0)); // the picture did land
}

TEST(MetafilePlayback, PlaysIntoAnotherRecordingUnchanged) {
  // A page drawn into a second metafile (a page shown inside a larger document, say)
  // carries every primitive across.
  TMetafile page;
  auto direct = DrawDirect(DrawShapes, page);
  TMetafile outer;
  {
    TMetafileCanvas c(outer, &direct->Canvas());
    // Playback goes to a recorder here instead of a bitmap, so the records of page turn into new
    // records of outer.
    c.Draw(0, 0, page);
  }
  EXPECT_EQ(Compare(*PlayBack(outer), *direct, 0).Count, 0);
}

TEST(MetafilePlayback, LeavesTheCanvasAsItWas) {
  TMetafile mf;
  DrawDirect(DrawShapes, mf);
  TBitmap out(SceneWidth, SceneHeight);
  TCanvas& c = out.Canvas();
  c.SetClipRect({5, 5, 100, 100});
  SetViewportOrgEx(c, 3, 4, nullptr);
  c.Pen().SetColor(clFuchsia);
  c.Brush().SetColor(clAqua);
  c.Draw(0, 0, mf);
  EXPECT_EQ(c.ViewportOrg(), (TPoint{3, 4}));
  // The clip was set before the origin moved and is reported relative to the new origin: 5 - 3 =
  // 2, 5 - 4 = 1, 100 - 3 = 97 and 100 - 4 = 96. Playback must restore both for these numbers to
  // hold.
  EXPECT_EQ(c.ClipRect(), (TRect{2, 1, 97, 96}));
  EXPECT_EQ(c.Pen().Color(), clFuchsia);
  EXPECT_EQ(c.Brush().Color(), clAqua);
  // The canvas clip held: nothing outside it was drawn (the bitmap starts black).
  EXPECT_EQ(out.Pixel(2, 2), 0u);
  EXPECT_EQ(out.Pixel(150, 150), 0u);
  EXPECT_NE(out.Pixel(50, 50), 0u);
}

TEST(MetafileRecording, SizedFromTheReferenceDevice) {
  TReferenceCaps printer;
  // At 600 dots per inch, 4800 by 6600 pixels are 8 by 11 inches, or 203.2 by 279.4 mm. The sizes
  // set below are whole millimetres, which is why the header checks further down expect both 203
  // and 203200.
  printer.LogPixelsX = printer.LogPixelsY = 600;
  printer.HorzRes = 4800;
  printer.VertRes = 6600;
  printer.HorzSize = 203;
  printer.VertSize = 279;
  TMetafile mf;
  {
    TMetafileCanvas c(mf, printer);
    EXPECT_EQ(GetDeviceCaps(c, LOGPIXELSX), 600);
    EXPECT_EQ(GetDeviceCaps(c, HORZRES), 4800);
    EXPECT_EQ(c.Font().PixelsPerInch(), 600);
    c.Font().SetSize(12);
    // 12 * 600 / 72 = 100; the negative sign asks for character height rather than cell height.
    EXPECT_EQ(c.Font().Height(), -100); // 12 points at 600 dpi
    c.TextOut(0, 0, "x");
  }
  EXPECT_EQ(mf.Width(), 4800);
  EXPECT_EQ(mf.Height(), 6600);
  EXPECT_EQ(mf.Reference().LogPixelsX, 600);
  // MMWidth counts hundredths of a millimetre, so 203 mm gives 20300.
  EXPECT_NEAR(mf.MMWidth(), 20300, 1);

  const auto& b = mf.Bytes();
  // The longest header form takes 108 bytes, its last field being the size in micrometres. U32
  // does not check its offset, so the test must stop here if the data is shorter.
  ASSERT_GE(b.size(), 108u);
  EXPECT_EQ(U32(b, 0), 1u);                // header
  EXPECT_EQ(U32(b, 40), 0x464D4520u);      // " EMF"
  EXPECT_EQ(U32(b, 44), 0x00010000u);      // version
  EXPECT_EQ(U32(b, 48), b.size());         // bytes
  EXPECT_EQ(U32(b, 52), mf.RecordCount()); // records
  EXPECT_EQ(U32(b, 8 + 8), 4799u);         // bounds right, inclusive
  EXPECT_EQ(U32(b, 72), 4800u);            // device pixels
  EXPECT_EQ(U32(b, 80), 203u);             // device millimetres
  EXPECT_EQ(U32(b, 100), 203200u);         // micrometres: 4800 pixels at 600 dpi
  // The frame covers the page in 0.01 mm.
  EXPECT_NEAR(double(U32(b, 24 + 8)), 20300.0, 1.0);
}

// Walks the records of a file the way an outside reader does and checks what such readers
// depend on: sizes, the object table, explicit objects before drawing, and EOF last.
TEST(MetafileRecording, WritesWellFormedStandardRecords) {
  TMetafile mf;
  DrawDirect(DrawShapes, mf);
  const auto& b = mf.Bytes();
  // The low half of this field is the number of object table slots. Slot 0 is reserved for the
  // metafile itself, so it counts here although no record may create it.
  std::uint32_t handles = U32(b, 56) & 0xFFFF;
  // The header is a record too, with its size at byte 4. The walk starts behind it, and the count
  // therefore starts at 1.
  std::size_t off = U32(b, 4);
  std::uint32_t records = 1, last = 0;
  bool pen = false, brush = false;
  std::vector<bool> live(handles, false);
  while (off < b.size()) {
    std::uint32_t type = U32(b, off), size = U32(b, off + 4);
    // A size below 8 could not hold the type and size fields, and a size of 0 would keep the loop
    // on the same record for ever.
    ASSERT_GE(size, 8u);
    ASSERT_EQ(size % 4, 0u) << "record " << records;
    ASSERT_LE(off + size, b.size());
    // In the create and delete records the object's slot follows directly after type and size.
    // Other record types hold something else there, so it is read only on demand.
    auto index = [&] { return U32(b, off + 8); };
    switch (emf::Rec(type)) {
    case emf::Rec::CreatePen:
    case emf::Rec::CreateBrushIndirect:
    case emf::Rec::ExtCreateFontIndirectW:
      ASSERT_GT(index(), 0u);
      ASSERT_LT(index(), handles);
      // A slot may be used again, but only after a DeleteObject record has freed it.
      ASSERT_FALSE(live[index()]) << "object " << index() << " created twice";
      live[index()] = true;
      if (type == std::uint32_t(emf::Rec::CreatePen)) pen = true;
      if (type == std::uint32_t(emf::Rec::CreateBrushIndirect)) brush = true;
      break;
    case emf::Rec::DeleteObject:
      ASSERT_LT(index(), handles);
      // This also rejects deleting slot 0, which never becomes live because creation demands an
      // index above 0.
      ASSERT_TRUE(live[index()]);
      live[index()] = false;
      break;
    case emf::Rec::Rectangle:
    case emf::Rec::LineTo:
    case emf::Rec::Polyline16:
      EXPECT_TRUE(pen && brush) << "drawing before an explicit pen and brush";
      break;
    case emf::Rec::ExtCreatePen:
      ADD_FAILURE() << "fragile EXTCREATEPEN written";
      break;
    default:
      break;
    }
    last = type;
    off += size;
    ++records;
  }
  // 14 is the type of the EOF record, which has to close the file.
  EXPECT_EQ(last, 14u);
  EXPECT_EQ(records, U32(b, 52));
  EXPECT_EQ(mf.Handles(), int(handles));
}

// A run of LineTo calls is written as the canvas calls were made: one MOVETOEX, then a
// LINETO each; a clip restored in between brings back an older position, so the next line
// moves there again.
TEST(MetafileRecording, RunsOfLineToFollowTheCurrentPosition) {
  // Turns the move, line and restore records into a string of letters and passes over the rest, so
  // the order can be compared at a glance.
  auto types = [](const TMetafile& Mf) {
    std::string out;
    const auto& b = Mf.Bytes();
    for (std::size_t off = U32(b, 4); off < b.size(); off += U32(b, off + 4)) {
      std::uint32_t t = U32(b, off);
      if (t == std::uint32_t(emf::Rec::MoveToEx)) out += 'M';
      if (t == std::uint32_t(emf::Rec::LineTo)) out += 'L';
      if (t == std::uint32_t(emf::Rec::RestoreDC)) out += 'R';
    }
    return out;
  };
  TBitmap ref(50, 50);
  TMetafile mf;
  {
    TMetafileCanvas c(mf, &ref.Canvas());
    c.MoveTo(1, 1);
    c.LineTo(10, 1);
    c.LineTo(10, 10);
    c.LineTo(1, 10);
    c.MoveTo(20, 20);
    c.LineTo(30, 20);
    c.IntersectClipRect({0, 0, 40, 40});
    c.LineTo(30, 30); // inside the clip's saved state: still at (30, 20)
    c.ResetClip();
    c.LineTo(20, 30); // after the restore: moves first
  }
  // The first MoveTo and its three lines give MLLL, the second with one line ML, and the line
  // inside the clip L. ResetClip gives R and puts the recorded position back to (30, 20), while
  // the canvas is at (30, 30), hence the last ML.
  EXPECT_EQ(types(mf), "MLLLMLLRML");
}

TEST(MetafileFiles, SaveLoadKeepsThePicture) {
  TMetafile mf;
  auto direct = DrawDirect(DrawShapes, mf);
  std::string path = OutPath("shapes.emf");
  mf.SaveToFile(path);
  EXPECT_EQ(ReadFile(path), mf.Bytes());

  TMetafile loaded;
  int changes = 0;
  loaded.OnChange = [&](TObject*) { ++changes; };
  loaded.LoadFromFile(path);
  // Loading must notify exactly once, however many properties it changes.
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(loaded.Bytes(), mf.Bytes());
  EXPECT_EQ(loaded.Width(), SceneWidth);
  EXPECT_EQ(loaded.Height(), SceneHeight);
  EXPECT_EQ(loaded.Reference().LogPixelsY, mf.Reference().LogPixelsY);
  EXPECT_EQ(loaded.RecordCount(), mf.RecordCount());
  EXPECT_EQ(Compare(*PlayBack(loaded), *direct, 0).Count, 0);

  // Streams and Assign carry the same bytes.
  std::stringstream s;
  loaded.SaveToStream(s);
  TMetafile streamed;
  streamed.LoadFromStream(s);
  EXPECT_EQ(streamed.Bytes(), mf.Bytes());
  TMetafile copy;
  copy.Assign(&streamed);
  EXPECT_EQ(copy.Bytes(), mf.Bytes());
  EXPECT_EQ(copy.Width(), SceneWidth);
}

TEST(MetafileFiles, SavingAnEmptyOrOldFormatMetafileRaises) {
  TMetafile mf;
  EXPECT_TRUE(mf.Empty());
  EXPECT_THROW(mf.SaveToFile(OutPath("empty.emf")), EInvalidGraphic);
  { TMetafileCanvas c(mf, nullptr); }
  // A recorder that drew nothing still leaves a metafile that is not empty: Empty tells whether
  // there is a recording, not whether it shows anything.
  EXPECT_FALSE(mf.Empty());
  mf.SetEnhanced(false);
  EXPECT_THROW(mf.SaveToFile(OutPath("old.emf")), EInvalidGraphic);
  // Switched back so that the next save can fail only because of its path.
  mf.SetEnhanced(true);
  try {
    mf.SaveToFile("/nonexistent-dir/page.emf");
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent-dir/page.emf"), std::string::npos);
  }
}

TEST(MetafileRecording, FinishHandsOverOnceAndIgnoresLaterDrawing) {
  TMetafile mf;
  TMetafileCanvas c(mf, nullptr);
  c.Brush().SetColor(clRed);
  c.FillRect({0, 0, 10, 10});
  c.Finish();
  // A copy, so that the later comparison does not look at the same storage twice.
  std::vector<std::uint8_t> first = mf.Bytes();
  EXPECT_FALSE(first.empty());
  // Larger than the first fill, so the bytes would differ if this call were still recorded.
  c.FillRect({0, 0, 20, 20});
  c.Finish();
  EXPECT_EQ(mf.Bytes(), first);
}

// The face name in a font record has room for 32 UTF-16 units including the terminator, while this
// path has 51 characters.
TEST(MetafileRecording, FontNamesTooLongForTheRecordSurviveTheRoundTrip) {
  // A path as the font name: other readers get the file's stem, our player the path.
  const std::string path = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
  TMetafile mf;
  mf.SetWidth(120);
  mf.SetHeight(30);
  TBitmap direct(120, 30);
  auto scene = [&](TCanvas& c) {
    c.Brush().SetColor(clWhite);
    c.FillRect({0, 0, 120, 30});
    c.Font().SetName(path);
    c.Font().SetSize(12);
    // Narrow letters take a full cell in a monospaced font, so playback with a proportional font
    // would shift them and fail the comparison.
    c.TextOut(2, 2, "Mono iiii");
  };
  scene(direct.Canvas());
  {
    TMetafileCanvas c(mf, &direct.Canvas());
    scene(c);
  }
  TBitmap played(120, 30);
  played.Canvas().Draw(0, 0, mf);
  EXPECT_EQ(Compare(direct, played, 16).Count, 0);
}

} // namespace
} // namespace korva::test

namespace korva::test {
namespace {

TEST(MetafileRecording, CharactersBeyondSixteenBitsTravelAsSurrogatePairs) {
  const std::string text = "x\xF0\x9D\x84\x9E"
                           "y"; // x, U+1D11E, y
  TMetafile mf;
  mf.SetWidth(60);
  mf.SetHeight(20);
  TBitmap direct(60, 20);
  auto scene = [&](TCanvas& c) {
    c.Brush().SetColor(clWhite);
    c.FillRect({0, 0, 60, 20});
    c.TextOut(2, 2, text);
  };
  scene(direct.Canvas());
  {
    TMetafileCanvas c(mf, &direct.Canvas());
    scene(c);
  }
  // The text record: four UTF-16 units, the pair's advance on its first unit.
  const auto& b = mf.Bytes();
  std::size_t off = U32(b, 4);
  while (off < b.size() && U32(b, off) != std::uint32_t(emf::Rec::ExtTextOutW))
    off += U32(b, off + 4);
  // Without a text record the search runs to the end of the data, and the reads below would go
  // past it.
  ASSERT_LT(off, b.size());
  ASSERT_EQ(U32(b, off + 44), 4u);
  // Both offsets count from the start of the record, not of the file.
  std::uint32_t offString = U32(b, off + 48), offDx = U32(b, off + 72);
  // The units are two bytes wide and U32 reads four, hence the mask. 0x1D11E - 0x10000 = 0xD11E;
  // its upper ten bits, 0x34, give 0xD834 and its lower ten, 0x11E, give 0xDD1E.
  EXPECT_EQ(U32(b, off + offString + 2) & 0xFFFF, 0xD834u);
  EXPECT_EQ(U32(b, off + offString + 4) & 0xFFFF, 0xDD1Eu);
  EXPECT_GT(U32(b, off + offDx + 4), 0u);
  // Advances take four bytes per unit, so this is the pair's second half. It must be 0, or the y
  // would be pushed too far right.
  EXPECT_EQ(U32(b, off + offDx + 8), 0u);
  TBitmap played(60, 20);
  played.Canvas().Draw(0, 0, mf);
  EXPECT_EQ(Compare(direct, played, 16).Count, 0);
}

} // namespace
} // namespace korva::test
