// The classes set up in their construction step can be created by host::New only: any
// other way of making one does not compile (it would make a half-made object).
#include "ServerTestUtil.h"

#include "print/KORVAUniversalPrinter.h"

#include <type_traits>

namespace korva::test {
namespace {

using host::CanNew;
using host::TComponent;

// Plain construction, with the constructor's own arguments or none.
static_assert(!std::is_constructible_v<TKORVAAppt, TKORVAServer*, std::string>);
static_assert(!std::is_constructible_v<TKORVAAppt, TKORVAServer*, const char*>);
static_assert(!std::is_constructible_v<TKORVASched, TKORVAServer*, std::string, TDateTime>);
static_assert(!std::is_constructible_v<TKORVAPrinter, TComponent*>);
static_assert(!std::is_constructible_v<TKORVAUniversalPrinter, TComponent*>);
static_assert(!std::is_constructible_v<TKORVAUniversalPrinter, std::nullptr_t>);
static_assert(!std::is_default_constructible_v<TKORVAUniversalPrinter>);
// ... which std::make_unique, std::optional or a container would need.
static_assert(!std::is_constructible_v<TKORVAUniversalPrinter, TKORVAUniversalPrinter&&>);
static_assert(!std::is_copy_constructible_v<TKORVAAppt>);
// The key cannot be made outside host::New.
static_assert(!std::is_default_constructible_v<host::TNewKey>);
// host::New still can, and so can classes that need no construction step.
static_assert(CanNew<TKORVAAppt, TKORVAServer*, std::string>);
static_assert(CanNew<TKORVASched, TKORVAServer*, std::string, TDateTime>);
static_assert(CanNew<TKORVAUniversalPrinter, std::nullptr_t>);
static_assert(CanNew<TKORVAServer, std::nullptr_t>);

using Creation = ServerTest;

TEST_F(Creation, AppointmentsMadeByNewAreListedByTheServer) {
  TKORVAAppt* appt = host::New<TKORVAAppt>(Server, "made-by-new");
  EXPECT_EQ(Server->FindAppt("made-by-new"), appt);
  host::Free(appt);
  EXPECT_EQ(Server->FindAppt("made-by-new"), nullptr);
}

} // namespace
} // namespace korva::test
