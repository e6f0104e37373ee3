// TObject, TPersistent, TSet and the scoped guards.
#include "host/core/Core.h"

#include <gtest/gtest.h>

using namespace korva::host;

namespace {

class TPoint3 : public TPersistent {
public:
  // Plain payload that shows whether Assign really copied: b.X = 7 must turn up in a.X.
  int X = 0;
  void Assign(const TPersistent* Source) override {
    // The cast gives null both for a foreign class and for a null Source, so both reach the
    // inherited Assign, where the tests expect an EConvertError.
    if (auto* p = dynamic_cast<const TPoint3*>(Source)) {
      X = p->X;
      return;
    }
    TPersistent::Assign(Source);
  }
};

class TOther : public TPersistent {};

// A class that knows how to copy itself into TOther (AssignTo), the other direction.
class TExporter : public TPersistent {
public:
  // Mutable because AssignTo is const and still has to count its calls.
  mutable int Exported = 0;

protected:
  void AssignTo(TPersistent* Dest) const override {
    if (dynamic_cast<TOther*>(Dest)) {
      ++Exported;
      return;
    }
    // Targets other than TOther go on to the base, so assigning a TExporter to a TPoint3 still
    // ends in EConvertError.
    TPersistent::AssignTo(Dest);
  }
};

class TBase : public TObject {
public:
  std::string Ran;
  // Records which Step the virtual call reached. Called from TBase's own constructor it would stop
  // at TBase::Step and store "base".
  void AfterConstruction() override { Ran = Step(); }
  virtual std::string Step() const { return "base"; }
};

class TDerived : public TBase {
public:
  std::string Step() const override { return "derived"; }
};

} // namespace

TEST(Object, ClassNameHasNoNamespace) {
  TPoint3 p;
  EXPECT_EQ(p.ClassName(), "TPoint3");
  TStringList s;
  EXPECT_EQ(s.ClassName(), "TStringList");
}

TEST(Persistent, AssignCopiesKnownSourcesAndRejectsForeignOnes) {
  TPoint3 a, b;
  b.X = 7;
  a.Assign(&b);
  EXPECT_EQ(a.X, 7);

  TOther other;
  try {
    a.Assign(&other);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_STREQ(e.what(), "Cannot assign a TOther to a TPoint3");
  }
  try {
    a.Assign(nullptr);
    FAIL() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "Cannot assign a nil to a TPoint3");
  }
}

TEST(Persistent, AssignFallsBackToTheSourcesAssignTo) {
  TExporter src;
  TOther dest;
  dest.Assign(&src);
  EXPECT_EQ(src.Exported, 1);
  TPoint3 p;
  EXPECT_THROW(p.Assign(&src), EConvertError);
}

TEST(Object, AfterConstructionDispatchesToTheMostDerivedClass) {
  TBase* obj = New<TDerived>();
  EXPECT_EQ(obj->Ran, "derived");
  Free(obj);
  EXPECT_EQ(obj, nullptr);
  // The first Free has already set obj to null, so this call checks that freeing twice through the
  // same variable does no harm.
  Free(obj); // a null pointer is fine
}

// The gap up to ordinal 63 makes the set tests use a member beyond the low 32 bits.
enum class TColorItem { Red, Green, Blue, Far = 63 };

TEST(Set, Operations) {
  using S = TSet<TColorItem>;
  S a{TColorItem::Red, TColorItem::Far};
  S b{TColorItem::Far, TColorItem::Blue};
  EXPECT_TRUE(a.Contains(TColorItem::Far));
  EXPECT_FALSE(a.Contains(TColorItem::Green));
  EXPECT_EQ(a + b, (S{TColorItem::Red, TColorItem::Blue, TColorItem::Far}));
  EXPECT_EQ(a - b, S{TColorItem::Red});
  EXPECT_EQ(a * b, S{TColorItem::Far});
  EXPECT_TRUE(S{TColorItem::Far} <= a);
  // b holds Blue, which a lacks, so sharing Far is not enough for a subset.
  EXPECT_FALSE(b <= a);
  S c;
  EXPECT_TRUE(c.Empty());
  c += TColorItem::Green;
  c -= TColorItem::Green;
  EXPECT_TRUE(c.Empty());
}

TEST(Guard, FlagIsClearedWhenAnExceptionPasses) {
  bool busy = false;
  try {
    TFlagGuard guard(busy);
    EXPECT_TRUE(busy);
    throw Exception("boom");
  } catch (const Exception&) {
  }
  EXPECT_FALSE(busy);

  int runs = 0;
  {
    TScopeExit a([&] { ++runs; });
    TScopeExit b([&] { runs += 10; });
    b.Dismiss();
  }
  // The dismissed guard adds nothing; had it still run, the total would be 11.
  EXPECT_EQ(runs, 1);
}
