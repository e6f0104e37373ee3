// TKORVAPrinter: a print document made of pages recorded as enhanced metafiles against
// the current printer, drawn through header, body and footer callbacks, then printed or
// saved as .emf files; and the page layout and measures it is laid out in.
#pragma once

#include "host/datetime/DateTime.h"
#include "host/graphics/Canvas.h"
#include "host/graphics/Metafile.h"
#include "print/KORVAPrinterError.h"
#include "print/KORVAPrinterPageLayout.h"
#include "server/KORVAAppt.h" // the client base reaches appointments
#include "server/KORVAComponent.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace korva {

enum class TKORVAPrinterState : std::uint8_t { spsNoDoc, spsCreating, spsAssembling, spsFinished };
using enum TKORVAPrinterState;

/// Unit of every layout value: printer pixels, hundredths of an inch, tenths of a
/// millimetre.
enum class TPrinterMeasure : std::uint8_t { pmPixels, pmInches, pmMM };
using enum TPrinterMeasure;

/// Draws one area of a page. aRect is the area in the canvas's coordinates; PageNum is
/// 1-based.
using TKORVAPrinterDrawEvent = std::function<void(host::TObject* Sender, host::TCanvas& aCanvas,
                                                  host::TRect aRect, int PageNum)>;
/// Progress of printing or assembling: Current of Total pages done.
using TProgressEvent = std::function<void(host::TObject* Sender, int Current, int Total)>;

/// A page document. A document is made in two passes: `NewPage` records each page's body
/// at once (through `DrawBody`); `FinishDoc` then adds every page's header and footer,
/// when the page count is known. A finished document is printed with `Print`, read with
/// `GetPage` or written with `SaveDocToFiles`.
///
/// Every measurement comes from the host's current printer (`host::Printer()`) when it is
/// needed; with no printer at all those calls raise the host's printer error, the
/// creation of a printer included.
///
/// Create printers with `host::New<T>(Owner)`: the layout is made by the overridable
/// `CreateLayout` once the most derived constructor has run.
///
/// A printer, like `host::Printer()`, is used on the event loop's thread only; `FinishDoc`
/// and `Print` run that loop between pages.
class TKORVAPrinter : public TKORVAComponent {
public:
  /// The key makes `host::New` the only way to create a printer (see host/core/Object.h).
  TKORVAPrinter(host::TNewKey, host::TComponent* AOwner);
  ~TKORVAPrinter() override;

  // ---- Published settings

  TKORVAPrinterPageLayout* PageLayout() const { return FPageLayout.get(); }
  /// Assigns Value's settings into the owned layout.
  void SetPageLayout(const TKORVAPrinterPageLayout* Value);
  TPrinterMeasure Measure() const { return FMeasure; }
  /// Converts every layout value to the new measure. Allowed while a document exists.
  virtual void SetMeasure(TPrinterMeasure Value);
  const std::string& Title() const { return FTitle; }
  /// The document title handed to the print spooler.
  virtual void SetTitle(const std::string& Value);

  TKORVAPrinterDrawEvent OnDrawBody;
  TKORVAPrinterDrawEvent OnDrawHeader;
  TKORVAPrinterDrawEvent OnDrawFooter;
  TProgressEvent OnPrintProgress;
  TProgressEvent OnAssembleProgress;
  /// A margin had to be moved out of the unprintable area.
  host::TNotifyEvent OnMarginError;

  // ---- The document

  TKORVAPrinterState State() const { return FState; }
  /// Pages created so far while creating, the count fixed at the start of assembly while
  /// assembling, the page count when finished. Raises without a document.
  int GetPageCount() const;
  /// The page's metafile (0-based), owned by the printer until the document is freed.
  /// Finished documents only.
  host::TMetafile* GetPage(int Index) const;
  /// The moment assembly began. Raises before assembly.
  host::TDateTime GetDocDateTime() const;
  /// Writes each page to FileName + "_" + its number + ".emf". Finished documents only.
  /// A page that cannot be written raises the host's file error, `host::EInvalidGraphic`
  /// (naming the file), and stops: the files before it stay written, the failing file is
  /// left as it was, the document is unchanged.
  void SaveDocToFiles(const std::string& FileName) const;
  /// Sends a finished document to the host printer, one metafile page per printer page.
  virtual void Print();
  /// Aborts a running print job; otherwise marks the document aborted, which makes
  /// NewPage, FinishDoc and Print do nothing until the next CreateDoc.
  void AbortPrint();
  /// The document was aborted: page drawing stops at its next test, and nothing more is
  /// made or printed until the next CreateDoc.
  bool Aborted() const { return FAborted; }
  /// Discards the document (every canvas and page); state spsNoDoc.
  virtual void FreeDoc();

  /// The outline of (0, 0)-(Width, Height) with both diagonals, in the canvas's pen.
  static void TestDraw(host::TCanvas& Canvas, int Height, int Width);

  /// Version of the class's design: 1, 1, 0 here, whatever the project version
  /// (`korva::ProjectVersion()`, server/KORVAVersion.h). VerStr joins the numbers with ".".
  virtual void Ver(std::uint16_t& Major, std::uint16_t& Minor, std::uint16_t& Release) const;
  virtual std::string VerStr() const;

  // ---- Measures and page areas (printer pixels unless a measure is given)

  /// Value converted between measures at the printer's horizontal or vertical
  /// resolution, rounded to the nearest integer with halves to even. Equal measures give
  /// Value unchanged.
  int ConvertMeasure(int Value, TPrinterMeasure FromMeasure, TPrinterMeasure ToMeasure,
                     bool Horizontal) const;
  /// Screen pixels to printer pixels and back, truncated toward zero.
  int ScreenToPrinter(int Value, bool Horizontal) const;
  int PrinterToScreen(int Value, bool Horizontal) const;
  /// The unprintable widths of the four sides.
  host::TRect GetUnprintable() const;
  /// Margins := the unprintable widths (in Measure), offsets := 0.
  void InitializeMargins();
  /// Distance of a side's margin from the printable area's edge (index as for margins).
  int GetMarginOffset(int Index) const;
  void SetMarginOffset(int Index, int Value);
  int GetBodyLeft() const;
  int GetBodyTop() const;
  int GetBodyWidth() const;
  int GetBodyHeight() const;
  /// The header and footer bands, from the printable area's top-left corner.
  host::TRect HeaderRect() const;
  host::TRect FooterRect() const;

  /// Raises "This property cannot be changed if a document exists" while a document
  /// exists, unless a measure change is running. Every layout setter calls it first.
  virtual void SetPropertyCheck();

  /// Settings restored from a form file are in the stored measure: the layout is
  /// re-applied here (margin offsets, the unprintable clamp, the height check).
  void Loaded() override;

  /// Makes the layout (through the overridable CreateLayout) and sets the margins.
  void AfterConstruction() override;
  /// Frees the document through the overridable FreeDoc.
  void BeforeDestruction() override;

protected:
  virtual void DrawBody(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum);
  virtual void DrawHeader(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum);
  virtual void DrawFooter(host::TCanvas& Canvas, const host::TRect& Rect, int PageNum);
  /// Makes the owned page layout; subclasses make their own layout class.
  virtual void CreateLayout();
  /// Raises OnMarginError.
  virtual void MarginError();
  virtual void CreateDoc();
  virtual void NewPage();
  virtual void FinishDoc();
  virtual void NewDoc();

  /// The measure and the layout's values exactly as they are, for a subclass that
  /// switches the measure for a while and must come back to the very values it left: a
  /// value converted there and back can move by one unit where the printer's pixels are
  /// coarser than the measure.
  struct TMeasuredLayout {
    TPrinterMeasure Measure = pmInches;
    std::array<int, 4> Margins{};
    int HeaderHeight = 0;
    int FooterHeight = 0;
  };
  TMeasuredLayout SaveMeasuredLayout() const;
  /// Puts the measure and the layout's values back as Saved holds them, with no
  /// conversion, guard or event (the margin offsets are in pixels and stay as they are).
  void RestoreMeasuredLayout(const TMeasuredLayout& Saved);

  /// For subclasses that make their own layout class in CreateLayout.
  void SetOwnedLayout(std::unique_ptr<TKORVAPrinterPageLayout> Layout) {
    FPageLayout = std::move(Layout);
  }

private:
  friend class TKORVAPrinterPageLayout;
  void FreePages();
  /// A layout value in printer pixels (vertical for heights and the top and bottom).
  int Px(int Value, bool Horizontal) const {
    return ConvertMeasure(Value, FMeasure, pmPixels, Horizontal);
  }
  /// Steps 3 to 6 of setting a margin: offset, unprintable clamp, events.
  void PlaceMargin(int Index, int Value);
  bool IsLoading() const { return ComponentState().Contains(host::csLoading); }

  std::vector<std::unique_ptr<host::TMetafile>> FPages;
  std::vector<std::unique_ptr<host::TMetafileCanvas>> FCanvases;
  std::array<int, 4> FMarginOffsets{};
  TPrinterMeasure FMeasure = pmInches;
  std::string FTitle;
  std::unique_ptr<TKORVAPrinterPageLayout> FPageLayout;
  TKORVAPrinterState FState = spsNoDoc;
  host::TDateTime FDocDateTime = 0;
  int FAssembledPageCount = 0;
  bool FMeasureChanging = false;
  bool FAborted = false;
};

} // namespace korva
