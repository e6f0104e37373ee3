// Truncated, corrupt and hostile .emf files: a clear error, nothing read out of bounds,
// and the metafile that was loading keeps its picture.
#include "Scenes.h"

#include "host/graphics/EmfRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <tuple>

namespace korva::test {
namespace {

using namespace korva::host;
using Bytes = std::vector<std::uint8_t>;

// Feeds damaged and foreign byte streams to the metafile loader and checks what it refuses, what
// it keeps and what it draws. The byte-level tests start from one small recorded picture and cut
// it, patch 32-bit fields or splice in records. When the damage under test is not the length
// itself, the byte count at offset 48 has to be rewritten after a change of size, or the load
// stops at that check first. A refusal must arrive as EInvalidGraphic; accepted streams are
// compared byte for byte or played onto a bitmap and probed.
void Put32(Bytes& b, std::size_t off, std::uint32_t v) {
  std::memcpy(&b[off], &v, 4);
}
// memcpy lets the offset be unaligned. Nothing checks the range here: off + 4 must not exceed
// b.size().
std::uint32_t Get32(const Bytes& b, std::size_t off) {
  std::uint32_t v;
  std::memcpy(&v, &b[off], 4);
  return v;
}

// A small valid picture: a pen, a brush, a font, a rectangle, text and a bitmap.
Bytes Sample() {
  // The corruption table looks up the pen, font, text and bitmap records of this picture. If a
  // drawing call that yields one of them goes, Find returns 0 and the patch lands in the file
  // header instead.
  TMetafile mf;
  mf.SetWidth(40);
  mf.SetHeight(30);
  {
    // The inner block destroys the canvas, which completes the recording, before the bytes are
    // taken.
    TMetafileCanvas c(mf, nullptr);
    c.Brush().SetColor(clRed);
    c.Rectangle(1, 1, 20, 20);
    c.TextOut(2, 2, "Ab");
    TBitmap b(3, 2);
    c.Draw(25, 5, b);
  }
  return mf.Bytes();
}

// Offset of the first record of the given type (0 when absent).
std::size_t Find(const Bytes& b, emf::Rec type) {
  // The header's own size, at offset 4, is where the second record starts, so the header is never
  // a match and 0 is free to mean absent. The bound keeps both the type and the size field
  // readable.
  for (std::size_t off = Get32(b, 4); off + 8 <= b.size(); off += Get32(b, off + 4)) {
    if (Get32(b, off) == std::uint32_t(type)) return off;
    // A size of 0 would leave the offset where it is and loop forever.
    if (Get32(b, off + 4) == 0) break;
  }
  return 0;
}

// One way to damage a valid file: Apply edits a private copy in place, and Says must occur in the
// resulting message, which proves that the intended check fired and not an earlier one.
struct Corruption {
  const char* Name;
  std::function<void(Bytes&)> Apply;
  const char* Says; ///< part of the message
};

// In the table, Get32(b, 4) is the offset of the first record after the header, so adding 4
// reaches that record's size field.
TEST(EmfReader, BrokenFilesRaiseAClearErrorAndKeepThePicture) {
  const Bytes good = Sample();
  const Corruption cases[] = {
      {"empty", [](Bytes& b) { b.clear(); }, "too short"},
      {"half a header", [](Bytes& b) { b.resize(60); }, "too short"},
      {"not a header first", [](Bytes& b) { Put32(b, 0, 2); }, "header"},
      {"bad signature", [](Bytes& b) { Put32(b, 40, 0x12345678); }, "signature"},
      {"byte count past the end", [](Bytes& b) { Put32(b, 48, Get32(b, 48) + 4); }, "claims"},
      {"truncated in a record",
       [](Bytes& b) {
         // The EOF record takes the last 20 bytes, so 30 also removes 10 bytes of the record
         // before it. As record sizes are multiples of 4, such a cut cannot fall on a record
         // boundary.
         b.erase(b.end() - 30, b.end());
         Put32(b, 48, std::uint32_t(b.size()));
       },
       "record"},
      {"no EOF",
       [](Bytes& b) {
         // Exactly the EOF record goes, leaving whole records and a matching byte count.
         b.erase(b.end() - 20, b.end());
         Put32(b, 48, std::uint32_t(b.size()));
       },
       "EOF"},
      {"record size not a multiple of 4", [](Bytes& b) { Put32(b, Get32(b, 4) + 4, 13); },
       "multiple of 4"},
      {"record size below 8", [](Bytes& b) { Put32(b, Get32(b, 4) + 4, 4); }, "below 8"},
      {"record size beyond the file", [](Bytes& b) { Put32(b, Get32(b, 4) + 4, 0x7FFFFFF0); },
       "beyond"},
      {"header size beyond the file", [](Bytes& b) { Put32(b, 4, 0x10000); }, "header size"},
      {"zero device size", [](Bytes& b) { Put32(b, 72, 0); }, "reference device"},
      {"no handle table", [](Bytes& b) { Put32(b, 56, 0); }, "handle"},
      {"object index past the handle table",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::CreatePen) + 8, 999); }, "handle table"},
      {"description outside the file",
       [](Bytes& b) {
         // The offset, 108, lies inside the file; it is the length that runs past the end.
         Put32(b, 60, 0x100000);
         Put32(b, 64, 108);
       },
       "description"},
      {"huge character count",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::ExtTextOutW) + 44, 0xFFFFFFF0); },
       "character count"},
      {"text outside its record",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::ExtTextOutW) + 48, 0x7FFFFFF0); }, "text outside"},
      {"advances outside their record",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::ExtTextOutW) + 72, 0xFFFFFFF0); }, "advance"},
      {"bitmap bits outside their record",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::StretchDIBits) + 56, 0xFFFFFF00); },
       "bits outside"},
      {"bitmap larger than its bits",
       [](Bytes& b) { Put32(b, Find(b, emf::Rec::StretchDIBits) + 80 + 4, 5000); }, "shorter"},
      {"bitmap of absurd size",
       [](Bytes& b) {
         // The bitmap's header starts 80 bytes into the record, with the width at +4 and the
         // height at +8. Together they ask for about 4.6e18 pixels, a product that does not fit in
         // 32 bits.
         std::size_t o = Find(b, emf::Rec::StretchDIBits) + 80;
         Put32(b, o + 4, 0x7FFFFFFF);
         Put32(b, o + 8, 0x7FFFFFFF);
       },
       "too large"},
      {"font record cut short",
       [](Bytes& b) {
         std::size_t o = Find(b, emf::Rec::ExtCreateFontIndirectW);
         // The font record shrinks to 64 bytes; the rest becomes a comment.
         std::uint32_t size = Get32(b, o + 4);
         // The total length stays the same, so the following records keep their offsets. A font
         // record of 332 bytes would become one of 64 and a comment of 268, whose data length is
         // 256 after its 12 bytes of type, size and length.
         Put32(b, o + 4, 64);
         Put32(b, o + 64, 70);
         Put32(b, o + 68, size - 64);
         Put32(b, o + 72, size - 64 - 12);
       },
       "font record"},
  };
  // One object goes through all the cases, so a failed load that changed it shows up at once.
  TMetafile previous;
  previous.LoadFromBytes(good);
  for (const Corruption& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh copy keeps the damage of one case out of the next.
    Bytes bad = good;
    c.Apply(bad);
    try {
      previous.LoadFromBytes(bad, "page.emf");
      ADD_FAILURE() << "accepted";
    } catch (const EInvalidGraphic& e) {
      std::string m = e.what();
      EXPECT_NE(m.find("page.emf"), std::string::npos) << m;
      EXPECT_NE(m.find(c.Says), std::string::npos) << m;
    }
    EXPECT_EQ(previous.Bytes(), good);
    EXPECT_EQ(previous.Width(), 40);
  }
}

TEST(EmfReader, EveryTruncationIsRefused) {
  const Bytes good = Sample();
  // The step of 3 puts cuts at every remainder modulo 4, inside fields as well as between them.
  // The full size is never reached, since n stays below it.
  for (std::size_t n = 0; n < good.size(); n += 3) {
    Bytes cut(good.begin(), good.begin() + std::ptrdiff_t(n));
    TMetafile mf;
    EXPECT_THROW(mf.LoadFromBytes(cut), EInvalidGraphic) << n << " bytes";
  }
}

TEST(EmfReader, BytesAfterThePictureAreIgnoredAndUnknownRecordsSkipped) {
  Bytes b = Sample();
  std::size_t eof = b.size() - 20;
  // A record of a type this system does not draw (an ellipse) before EOF.
  Bytes ellipse(24, 0);
  Put32(ellipse, 0, 42);
  Put32(ellipse, 4, 24);
  // EOF must remain the last record, so the new one goes in front of it.
  b.insert(b.begin() + std::ptrdiff_t(eof), ellipse.begin(), ellipse.end());
  Put32(b, 48, std::uint32_t(b.size()));
  Put32(b, 52, Get32(b, 52) + 1);
  Bytes withTail = b;
  // These five bytes are not added to the byte count, so the loaded metafile must equal b without
  // them, the ellipse record included.
  withTail.insert(withTail.end(), {1, 2, 3, 4, 5});
  TMetafile mf;
  mf.LoadFromBytes(withTail);
  EXPECT_EQ(mf.Bytes(), b);
  TBitmap out(40, 30);
  out.Canvas().Draw(0, 0, mf);
  // This point lies inside the red rectangle, which shows that the records before the unknown one
  // were still played.
  EXPECT_EQ(out.Pixel(5, 15), 0xFF0000u);
}

// Records that other writers use and ours does not: a viewport origin, stock objects, a
// saved and restored device state, and a pattern blit of a stock brush.
TEST(EmfReader, PlaysRecordsOfOtherWriters) {
  // Builds a record from its type, its computed size and its fields: record(12, {10, 5}) gives 16
  // bytes holding 12, 16, 10, 5.
  auto record = [](std::uint32_t type, std::initializer_list<std::uint32_t> fields) {
    Bytes r(8 + 4 * fields.size());
    Put32(r, 0, type);
    Put32(r, 4, std::uint32_t(r.size()));
    std::size_t off = 8;
    // The offset moves on first and 4 is taken off again, so the first field is written at 8.
    for (std::uint32_t f : fields) Put32(r, (off += 4) - 4, f);
    return r;
  };
  // The leading bounds are inclusive, hence the - 1, while the destination is given as a corner
  // and a size.
  auto patBlt = [&](std::int32_t x, std::int32_t y, std::int32_t cx, std::int32_t cy) {
    return record(76, {std::uint32_t(x),
                       std::uint32_t(y),
                       std::uint32_t(x + cx - 1),
                       std::uint32_t(y + cy - 1),
                       std::uint32_t(x),
                       std::uint32_t(y),
                       std::uint32_t(cx),
                       std::uint32_t(cy),
                       0x00F00021,
                       0,
                       0,
                       0x3F800000,
                       0,
                       0,
                       0x3F800000,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0,
                       0});
  };
  // Order matters, as each record acts on the state left by those before it. Restore levels are
  // signed: 0xFFFFFFFF is -1, the latest save, and 0xFFFFFFF0 is -16, when nothing is saved any
  // more.
  std::vector<Bytes> extra = {
      record(37, {0x80000004}), // the stock black brush
      record(12, {10, 5}),      // viewport origin (10, 5)
      patBlt(0, 0, 4, 4),       // -> (10, 5) - (14, 9)
      record(33, {}),           // save
      record(12, {0, 0}),       //   origin back to (0, 0)
      record(37, {0x80000000}), //   the stock white brush
      record(34, {0xFFFFFFFF}), // restore: origin (10, 5) and the black brush again
      patBlt(20, 0, 2, 2),      // -> (30, 5) - (32, 7)
      record(34, {0xFFFFFFF0}), // a level that does not exist: ignored
  };
  Bytes b = Sample();
  std::size_t eof = b.size() - 20;
  // Moving eof along keeps the records in list order; a fixed position would reverse them.
  for (const Bytes& r : extra) {
    b.insert(b.begin() + std::ptrdiff_t(eof), r.begin(), r.end());
    eof += r.size();
  }
  Put32(b, 48, std::uint32_t(b.size()));
  TMetafile mf;
  mf.LoadFromBytes(b);
  TBitmap out(40, 30);
  out.Canvas().Brush().SetColor(clLime);
  // Lime is neither black nor white, so a pixel of 0 can only come from something drawn.
  out.Canvas().FillRect({0, 0, 40, 30});
  out.Canvas().Draw(0, 0, mf);
  // The points sit on both sides of the edges: (13, 8) is the last pixel of the first blit and
  // (14, 8) is just outside. (0, 0) would be black if the origin were ignored, (20, 0) and (21, 1)
  // if the restore did not bring it back.
  for (auto [x, y, black] : {std::tuple{10, 5, true},
                             {13, 8, true},
                             {14, 8, false},
                             {30, 5, true},
                             {31, 6, true},
                             {0, 0, false},
                             {20, 0, false},
                             {21, 1, false},
                             {32, 6, false},
                             {29, 5, false}})
    EXPECT_EQ(out.Pixel(x, y) == 0, black) << x << "," << y << std::hex << " " << out.Pixel(x, y);
}

TEST(EmfReader, UnreadableFilesNameTheFile) {
  TMetafile mf;
  try {
    mf.LoadFromFile("/nonexistent/Report_1.emf");
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find("/nonexistent/Report_1.emf"), std::string::npos);
  }
  std::string path = OutPath("garbage.emf");
  // The temporary stream closes at the end of the statement, so the text is on disk before the
  // load.
  std::ofstream(path, std::ios::binary) << "this is not a metafile at all, not even close....."
                                           "................................................";
  try {
    mf.LoadFromFile(path);
    FAIL() << "no error";
  } catch (const EInvalidGraphic& e) {
    EXPECT_NE(std::string(e.what()).find(path), std::string::npos);
  }
  // Neither failed load may leave anything behind in the object.
  EXPECT_TRUE(mf.Empty());
}

} // namespace
} // namespace korva::test
