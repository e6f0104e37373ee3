// TKORVAUniversalPrinter: the printer whose document operations the application calls.
#pragma once

#include "print/KORVAPrinter.h"

namespace korva {

/// A TKORVAPrinter with CreateDoc, NewDoc, NewPage and FinishDoc public: the application
/// calls CreateDoc (or NewDoc), NewPage once per page with OnDrawBody drawing it,
/// FinishDoc with OnDrawHeader and OnDrawFooter adding the page furniture, then Print or
/// SaveDocToFiles.
class TKORVAUniversalPrinter : public TKORVAPrinter {
public:
  using TKORVAPrinter::TKORVAPrinter;

  void CreateDoc() override { TKORVAPrinter::CreateDoc(); }
  void NewDoc() override { TKORVAPrinter::NewDoc(); }
  void NewPage() override { TKORVAPrinter::NewPage(); }
  void FinishDoc() override { TKORVAPrinter::FinishDoc(); }
};

} // namespace korva
