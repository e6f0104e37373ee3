// Image maps around the edges: one image list serving as both of the server's lists, and
// a custom map assigned to itself.
#include "ServerTestUtil.h"

#include "host/graphics/Bitmap.h"
#include "host/graphics/ImageList.h"

namespace korva::test {
namespace {

using ImageMapEdges = ServerTest;

TEST_F(ImageMapEdges, OneListAsBothStateAndCustomImages) {
  TRecorder r;
  r.SetServer(Server);
  auto* images = new host::TCustomImageList(nullptr);
  Server->SetStateImages(images);
  Server->SetCustomImages(images);
  host::TBitmap pic;
  pic.SetSize(16, 16);
  images->Add(pic);
  EXPECT_GE(r.Refreshes, 1);
  Server->SetStateImages(nullptr);
  r.Refreshes = 0;
  images->Add(pic);
  EXPECT_EQ(r.Refreshes, 1) << "still heard as the custom list";
  Server->SetStateImages(images);
  r.Refreshes = 0;
  delete images;
  EXPECT_EQ(Server->StateImages(), nullptr);
  EXPECT_EQ(Server->CustomImages(), nullptr);
  EXPECT_EQ(r.Refreshes, 2) << "one for each property cleared";
  r.SetServer(nullptr);
}

TEST_F(ImageMapEdges, ACustomMapAssignedToItselfKeepsItsEntries) {
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0));
  TCustomImageMap* m = a->CustomImageMap();
  m->Add("Call", 5);
  m->Add("Visit", 2);
  m->Assign(m);
  ASSERT_EQ(m->Count(), 2);
  EXPECT_EQ(m->GetImageName(1), "Visit");
  EXPECT_EQ(m->FindImageIndex("call"), 5);
}

} // namespace
} // namespace korva::test
