// Every controls test runs on a fresh headless backend with its own virtual clock.
#pragma once

#include "host/controls/Forms.h"
#include "host/controls/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace korva::host::test {

class ControlsTest : public ::testing::Test {
protected:
  void SetUp() override {
    auto backend = std::make_unique<THeadlessBackend>(TSize{800, 600});
    B = backend.get();
    Application().SetBackend(std::move(backend));
  }
  void TearDown() override {
    Application().DestroyComponents();
    Application().SetBackend(nullptr);
  }
  /// Handles everything the synthetic input queued.
  static void Pump() { Application().ProcessMessages(); }
  /// Lets Ms milliseconds of virtual time pass, running every timer due.
  static void Wait(unsigned Ms) { Application().ProcessMessagesFor(Ms); }
  /// A shown form owned by the application at (X, Y).
  static TForm* NewForm(int X = 100, int Y = 100, int W = 300, int H = 200) {
    auto* f = Application().CreateForm<TForm>();
    f->SetBounds(X, Y, W, H);
    f->Show();
    Pump();
    return f;
  }

  THeadlessBackend* B = nullptr;
};

} // namespace korva::host::test
