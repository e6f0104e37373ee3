// Appointment image maps: the server's state map, each appointment's custom map, and the
// image lists' changes and removal.
#include "ServerTestUtil.h"

#include "host/graphics/Bitmap.h"
#include "host/graphics/ImageList.h"

namespace korva::test {
namespace {

// Two views on different schedules, R on A and Other on B, so a test can tell a refresh of all
// clients from one aimed at a single appointment's clients.
class ImageMaps : public ServerTest {
protected:
  ImageMaps() {
    R.SetServer(Server);
    R.RetrieveSchedule("A", Day);
    Other.SetServer(Server);
    Other.RetrieveSchedule("B", Day);
    R.Refreshes = Other.Refreshes = 0;
  }
  // Detaches the views while the server still exists; the base fixture is torn down only after
  // this body.
  ~ImageMaps() override {
    R.SetServer(nullptr);
    Other.SetServer(nullptr);
  }
  TRecorder R, Other;
};

TEST_F(ImageMaps, StateMapChangesRefreshEveryClientUnlessHeldBack) {
  TStateImageMap* m = Server->StateImageMap();
  for (TStatePic p : {spAlarmEnabled, spAlarmDisabled, spShared, spRecurring, spModified})
    EXPECT_EQ(m->GetImage(p), -1);
  m->SetShared(3);
  EXPECT_EQ(m->Shared(), 3);
  EXPECT_EQ(R.Refreshes, 1);
  EXPECT_EQ(Other.Refreshes, 1);
  m->SetShared(3);
  m->SetModified(-1);
  EXPECT_EQ(R.Refreshes, 1) << "unchanged values";
  m->SetAlarmEnabled(-9);
  EXPECT_EQ(m->AlarmEnabled(), -1) << "clamped to -1, its value already";

  // Three changes between BeginUpdate and EndUpdate give one refresh, taking the count from 1 to
  // 2.
  m->BeginUpdate();
  m->SetRecurring(1);
  m->SetModified(2);
  m->SetAlarmDisabled(4);
  EXPECT_EQ(R.Refreshes, 1);
  m->EndUpdate();
  EXPECT_EQ(R.Refreshes, 2);
  m->EndUpdate(); // without BeginUpdate: nothing
  EXPECT_EQ(R.Refreshes, 2);

  host::TComponent* component = Server; // the server's Loading() reads its own flag
  component->Loading();
  m->SetShared(5);
  EXPECT_EQ(R.Refreshes, 2) << "no refresh while read from a stream";
  Server->Loaded();
  Server->SetDesigning(true);
  // Only the refresh is held back, not the value: the copy made below reads 6.
  m->SetShared(6);
  EXPECT_EQ(R.Refreshes, 2) << "or designed";
  Server->SetDesigning(false);

  // Made without a server, so Assign has only values to copy and no clients to refresh.
  TStateImageMap copy(nullptr);
  copy.Assign(m);
  EXPECT_EQ(copy.Shared(), 6);
  EXPECT_EQ(copy.AlarmDisabled(), 4);
  // Several entries go back to -1 here, yet the count rises only from 2 to 3.
  m->Clear();
  EXPECT_EQ(m->Modified(), -1);
  EXPECT_EQ(R.Refreshes, 3);
}

TEST_F(ImageMaps, CustomMapsRefreshOnlyTheirAppointmentsClients) {
  // A custom map cannot exist without its appointment; a null one raises at construction.
  EXPECT_EQ(ServerError([] { TCustomImageMap m(nullptr); }),
            "Could not create CustomImageMap.  Appointment not assigned");
  TKORVAAppt* a = Make("a", Day, At(9, 0), Day, At(10, 0), {"A"});
  R.Refreshes = Other.Refreshes = 0;
  TCustomImageMap* m = a->CustomImageMap();
  m->Add("Call", 5);
  // The second spelling is ignored, not taken as an update: "call" still finds 5 and the count
  // stays at 2. Only the two accepted entries refresh R.
  m->Add("CALL", 7); // present already, any letter case
  m->Add("Übung", 2);
  EXPECT_EQ(m->Count(), 2);
  EXPECT_EQ(m->FindImageIndex("call"), 5);
  EXPECT_EQ(m->FindMapIndex("ÜBUNG"), 1);
  EXPECT_EQ(m->FindImageIndex("none"), -1);
  EXPECT_EQ(R.Refreshes, 2);
  EXPECT_EQ(Other.Refreshes, 0);

  m->SetImage(0, 9);
  // Moves "Übung" to the front, which leaves "Call" at index 1 with its new image 9.
  m->Move(1, 0);
  EXPECT_EQ(m->GetImageName(0), "Übung");
  EXPECT_EQ(m->GetImage(1), 9);
  EXPECT_EQ(R.Refreshes, 2) << "SetImage and Move do not refresh";
  EXPECT_THROW(m->GetImage(2), host::EListError);

  // This appointment is on B, so its map concerns Other alone and R's count must stay where it
  // was.
  TKORVAAppt* b = Make("b", Day, At(11, 0), Day, At(12, 0), {"B"});
  b->CustomImageMap()->Add("Old", 1);
  Other.Refreshes = 0;
  // Assign replaces the entries: "Old" is gone and the two of m take its place. That gives two
  // refreshes for the additions and one at the end.
  b->CustomImageMap()->Assign(m);
  EXPECT_EQ(b->CustomImageMap()->Count(), 2);
  EXPECT_EQ(b->CustomImageMap()->GetImageName(1), "Call");
  EXPECT_EQ(Other.Refreshes, 3) << "one per entry added, one more at the end";
  // Delete and Clear bring R from 2 to 4, one refresh each.
  m->Delete(0);
  m->Clear();
  EXPECT_EQ(m->Count(), 0);
  EXPECT_EQ(R.Refreshes, 4);
}

TEST_F(ImageMaps, ImageListChangesAndRemovalRefreshAllClients) {
  auto* states = new host::TCustomImageList(nullptr);
  auto* customs = new host::TCustomImageList(nullptr);
  Server->SetStateImages(states);
  Server->SetCustomImages(customs);
  EXPECT_EQ(R.Refreshes, 0) << "setting a list refreshes nothing by itself";
  host::TBitmap pic;
  pic.SetSize(16, 16);
  states->Add(pic);
  EXPECT_EQ(R.Refreshes, 1);
  EXPECT_EQ(Other.Refreshes, 1);
  customs->Add(pic);
  EXPECT_EQ(R.Refreshes, 2);

  // The server must notice that a list it uses is destroyed: it drops its pointer and refreshes
  // the clients, which would otherwise go on showing its images.
  delete states;
  EXPECT_EQ(Server->StateImages(), nullptr);
  EXPECT_EQ(R.Refreshes, 3);
  // Detaching is as quiet as attaching. From here on neither a change to the list nor its deletion
  // may reach the clients, so the count stays at 3.
  Server->SetCustomImages(nullptr);
  customs->Add(pic);
  EXPECT_EQ(R.Refreshes, 3) << "a detached list is not listened to";
  delete customs;
  EXPECT_EQ(R.Refreshes, 3);
}

} // namespace
} // namespace korva::test
