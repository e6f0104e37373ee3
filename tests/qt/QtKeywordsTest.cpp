// A Qt program as Qt's own templates make one, with Qt's keywords (slots, signals, emit,
// foreach) on, includes every public header of korva after Qt's: none of them may use those
// words as names.
#include <QtCore/QObject>

#if !defined(slots) || !defined(signals) || !defined(emit)
#error "this source checks korva's headers with Qt's keywords on"
#endif

#include "korva-public-headers.inc"

#include <gtest/gtest.h>

#include <memory>

namespace korva::qt::test {
namespace {

/// A receiver declared with the keywords.
class TKeywordReceiver : public QObject {
public slots:
  void Count() { ++Calls; }

public:
  int Calls = 0;
};

TEST(QtKeywords, KorvasHeadersLiveBesideQtsKeywords) {
  TKeywordReceiver receiver;
  auto sender = std::make_unique<QObject>();
  QObject::connect(sender.get(), &QObject::destroyed, &receiver, &TKeywordReceiver::Count);
  sender.reset();
  EXPECT_EQ(receiver.Calls, 1);
  // A korva type in the same program.
  EXPECT_EQ(korva::TKORVADays::VerStr(), "1.2.0");
}

} // namespace
} // namespace korva::qt::test
