// Published properties of the day-view grid, its columns and its template, in their
// published order, for form files. The appearance settings register themselves beside
// their classes.
#include "days/KORVADays.h"

#include "host/stream/ClassInfo.h"

#include <limits>

namespace korva {

namespace {

using host::RegisterClass;
using host::RegisterEnum;
// Builds the tables through which form files read and write the columns, the template and the grid
// by name. A single lambda runs at start-up and registers the enumerations first, then the three
// classes, whose property entries refer to them. Each entry ties a streamed name to accessors,
// often with a default, and a Stored or Range call qualifies the entry just before it. A value
// equal to its default is left out of the file, so each default must match what a newly built
// object holds. IntMax serves as the upper end of ranges limited only by int.
constexpr long long IntMax = std::numeric_limits<int>::max();

// The lambda is called on the spot, so registration happens as a side effect of initialising this
// constant. The language does not fix the order against initialisers in other source files, so
// nothing here may rely on the appearance settings being registered already. The constant is local
// to this file; in a static library the object file must be pulled in by something else for the
// lambda to run.
const bool Registered = [] {
  // The names carry no values, so position alone ties each to its enumerator: a name inserted or
  // swapped here without the same change in the enumeration would make the names after it stand
  // for other options. The grid streams them as the set Options, compared with DefaultDaysOptions.
  RegisterEnum<TKORVADaysOption>({"agoSizeCols", "agoSizeRows", "agoSizeColHdr", "agoSizeRowHdr",
                                  "agoMoveCols", "agoSizeAppt", "agoMoveAppt", "agoSnapMove",
                                  "agoSnapSize", "agoEditing", "agoShowPics", "agoShowText",
                                  "agoShowApptHints", "agoShowColHdrHints", "agoShowSelHint",
                                  "agoEnforceMaxColWidth", "agoQuickEntry", "agoFormattedDesc"});
  // Form files hold these strings, so renaming one makes files that already use it unreadable for
  // Grouping. The default there is grNone, which is therefore not written.
  RegisterEnum<TKORVADaysGrouping>({"grNone", "grDate", "grResource", "grCustom"});
  // The value read here decides how DrawHdrTitle fits a title: ctsHide leaves out one that is too
  // wide, while the default ctsSingleEllipsis shortens it.
  RegisterEnum<TColTitleStyle>(
      {"ctsSingleClip", "ctsSingleEllipsis", "ctsMultiClip", "ctsMultiEllipsis", "ctsHide"});
  // rhFancy is the grid's default although it stands second, so a file without a RowHdrType entry
  // means the ruler, not the first name in the list.
  RegisterEnum<TRowHdrType>({"rhGrid", "rhFancy"});
  // Needed by the template's ActiveTemplate below; its default agtNone keeps an unused template's
  // choice out of the file.
  RegisterEnum<TKORVADaysTemplates>({"agtNone", "agtLinear", "agtComparative"});
  // A host type rather than one of the grid's own, registered for BorderStyle, where bsSingle is
  // the default and only bsNone gets written.
  RegisterEnum<host::TBorderStyle>({"bsNone", "bsSingle"});

  // A column's date is written once set (0 is an unset column's), its texts when not
  // empty, its width whenever it has one: a grid gives each new column its width, a day
  // printer's column keeps the 0 of a new one until it is given one.
  RegisterClass<TKORVADaysCol>()
      .DateTime("SchedDate", &TKORVADaysCol::SchedDate, &TKORVADaysCol::SetSchedDate)
      .Stored([](const TKORVADaysCol& c) { return c.SchedDate() != 0; })
      .String("SchedName", &TKORVADaysCol::SchedName, &TKORVADaysCol::SetSchedName, "")
      .String("GroupTitle", &TKORVADaysCol::GroupTitle, &TKORVADaysCol::SetGroupTitle, "")
      .String("Title", &TKORVADaysCol::Title, &TKORVADaysCol::SetTitle, "")
      .Int("Width", &TKORVADaysCol::Width, &TKORVADaysCol::SetWidth)
      .Stored([](const TKORVADaysCol& c) { return c.Width() != 0; })
      .Range(1, IntMax);

  // Streamed as the grid's nested Template object. ActiveTemplate comes first, so in a file
  // written in this order its setter runs before the dates and names below it are read and cannot
  // count on them. CompNames has a getter only: its list is filled in place, never replaced.
  // LinearDayCount starts at 1, so a file holding 0 is refused.
  RegisterClass<TKORVADaysTemplate>()
      .Enum("ActiveTemplate", &TKORVADaysTemplate::ActiveTemplate,
            &TKORVADaysTemplate::SetActiveTemplate, agtNone)
      .DateTime("CompDate", &TKORVADaysTemplate::CompDate, &TKORVADaysTemplate::SetCompDate)
      .Strings("CompNames", &TKORVADaysTemplate::CompNames)
      .Int("LinearDayCount", &TKORVADaysTemplate::LinearDayCount,
           &TKORVADaysTemplate::SetLinearDayCount, 1)
      .Range(1, IntMax)
      .DateTime("LinearEndDate", &TKORVADaysTemplate::LinearEndDate,
                &TKORVADaysTemplate::SetLinearEndDate)
      .String("LinearName", &TKORVADaysTemplate::LinearName, &TKORVADaysTemplate::SetLinearName, "")
      .DateTime("LinearStartDate", &TKORVADaysTemplate::LinearStartDate,
                &TKORVADaysTemplate::SetLinearStartDate)
      .Bool("ShortTitles", &TKORVADaysTemplate::ShortTitles, &TKORVADaysTemplate::SetShortTitles,
            true);

  // Values the setters would clamp are read errors: a file never holds them.
  RegisterClass<TKORVADays, TKORVAControl>()
      // The grid has no caption; the inherited one is not written.
      .String("Caption", &TKORVADays::Caption, &TKORVADays::SetCaption, "")
      .Stored(false)
      .Color("Color", &TKORVADays::Color, &TKORVADays::SetColor, host::clWindow)
      .Stored([](const TKORVADays& g) { return !g.ParentColor(); })
      .Enum("BorderStyle", &TKORVADays::BorderStyle, &TKORVADays::SetBorderStyle,
            host::TBorderStyle::bsSingle)
      .Bool("AutoSizeCols", &TKORVADays::AutoSizeCols, &TKORVADays::SetAutoSizeCols, true)
      .Int("Granularity", &TKORVADays::Granularity, &TKORVADays::SetGranularity, 30)
      .Range(1, 60)
      .Int("ColHdrHeight", &TKORVADays::ColHdrHeight, &TKORVADays::SetColHdrHeight, 30)
      .Range(1, IntMax)
      .Collection("Cols", &TKORVADays::Cols)
      .Int("DefColWidth", &TKORVADays::DefColWidth, &TKORVADays::SetDefColWidth, 100)
      .Int("MinColWidth", &TKORVADays::MinColWidth, &TKORVADays::SetMinColWidth, 5)
      .Range(5, IntMax)
      .Int("MinRowHeight", &TKORVADays::MinRowHeight, &TKORVADays::SetMinRowHeight, 12)
      .Range(5, IntMax)
      .Set("Options", &TKORVADays::Options, &TKORVADays::SetOptions, DefaultDaysOptions)
      .Int("RowHdrWidth", &TKORVADays::RowHdrWidth, &TKORVADays::SetRowHdrWidth, 75)
      .Range(1, IntMax)
      .Int("RowHeight", &TKORVADays::RowHeight, &TKORVADays::SetRowHeight, 25)
      .Range(1, 32767)
      .Object("Template", &TKORVADays::Template)
      .Enum("Grouping", &TKORVADays::Grouping, &TKORVADays::SetGrouping, grNone)
      .Int("GroupHdrHeight", &TKORVADays::GroupHdrHeight, &TKORVADays::SetGroupHdrHeight, 25)
      .Range(0, IntMax)
      .Object("ApptAttr", &TKORVADays::ApptAttr)
      .Object("SelApptAttr", &TKORVADays::SelApptAttr)
      .Object("HdrAttr", &TKORVADays::HdrAttr)
      .Object("SelHdrAttr", &TKORVADays::SelHdrAttr)
      .Object("FancyRowHdrAttr", &TKORVADays::FancyRowHdrAttr)
      .Object("SelFancyRowHdrAttr", &TKORVADays::SelFancyRowHdrAttr)
      .Object("SelCellAttr", &TKORVADays::SelCellAttr)
      .Object("ApptBar", &TKORVADays::ApptBar)
      .Int("ApptBuffer", &TKORVADays::ApptBuffer, &TKORVADays::SetApptBuffer, 5)
      .Range(0, IntMax)
      .Enum("ColTitleStyle", &TKORVADays::ColTitleStyle, &TKORVADays::SetColTitleStyle,
            ctsSingleEllipsis)
      .Object("GrabHandles", &TKORVADays::GrabHandles)
      .Color("GridLineColor", &TKORVADays::GridLineColor, &TKORVADays::SetGridLineColor,
             host::clSilver)
      .Object("PrimeTime", &TKORVADays::PrimeTime)
      .Enum("RowHdrType", &TKORVADays::RowHdrType, &TKORVADays::SetRowHdrType, rhFancy)
      .Object("Thresholds", &TKORVADays::Thresholds)
      .Object("KORVAHintProps", &TKORVADays::KORVAHintProps)
      .Object("GroupHdrAttr", &TKORVADays::GroupHdrAttr)
      .Object("SelGroupHdrAttr", &TKORVADays::SelGroupHdrAttr)
      // Always written; without columns a left column kept from removed ones means
      // nothing and is written as -1, which a grid without columns accepts.
      .Int(
          "LeftCol", [](const TKORVADays& g) { return g.Cols()->Count() > 0 ? g.LeftCol() : -1; },
          &TKORVADays::SetLeftCol)
      .Range(-1, IntMax)
      .Int("TopRow", &TKORVADays::TopRow, &TKORVADays::SetTopRow, 0)
      .Range(0, IntMax)
      .String("DateFormat", &TKORVADays::DateFormat, &TKORVADays::SetDateFormat, "ddddd")
      .String("TimeFormat", &TKORVADays::TimeFormat, &TKORVADays::SetTimeFormat, "t")
      .Event("OnGranularityChanging", &TKORVADays::OnGranularityChanging)
      .Event("OnGranularityChanged", &TKORVADays::OnGranularityChanged)
      .Event("OnSelectingAppt", &TKORVADays::OnSelectingAppt)
      .Event("OnSelectAppt", &TKORVADays::OnSelectAppt)
      .Event("OnSelectedAppt", &TKORVADays::OnSelectedAppt)
      .Event("OnFocusedRowChanged", &TKORVADays::OnFocusedRowChanged)
      .Event("OnFocusedColChanged", &TKORVADays::OnFocusedColChanged)
      .Event("OnDateChanging", &TKORVADays::OnDateChanging)
      .Event("OnDateChanged", &TKORVADays::OnDateChanged)
      .Event("OnUpdateColTitles", &TKORVADays::OnUpdateColTitles)
      .Event("OnSizeCol", &TKORVADays::OnSizeCol)
      .Event("OnSizeRow", &TKORVADays::OnSizeRow)
      .Event("OnSizeColHdr", &TKORVADays::OnSizeColHdr)
      .Event("OnSizeRowHdr", &TKORVADays::OnSizeRowHdr)
      .Event("OnMoveCol", &TKORVADays::OnMoveCol)
      .Event("OnSizeAppt", &TKORVADays::OnSizeAppt)
      .Event("OnDropAppt", &TKORVADays::OnDropAppt)
      .Event("OnDrawAppt", &TKORVADays::OnDrawAppt)
      .Event("OnDrawApptBar", &TKORVADays::OnDrawApptBar)
      .Event("OnDrawGrabHandle", &TKORVADays::OnDrawGrabHandle)
      .Event("OnDrawColHdr", &TKORVADays::OnDrawColHdr)
      .Event("OnDrawRowHdr", &TKORVADays::OnDrawRowHdr)
      .Event("OnDrawMajorRowHdr", &TKORVADays::OnDrawMajorRowHdr)
      .Event("OnDrawMinorRowHdr", &TKORVADays::OnDrawMinorRowHdr)
      .Event("OnDrawGroupHdr", &TKORVADays::OnDrawGroupHdr)
      .Event("OnDrawCorner", &TKORVADays::OnDrawCorner)
      .Event("OnDrawDataCell", &TKORVADays::OnDrawDataCell)
      .Event("OnFailEditor", &TKORVADays::OnFailEditor)
      .Event("OnCreateQuickEntry", &TKORVADays::OnCreateQuickEntry)
      .Event("OnQuickEntry", &TKORVADays::OnQuickEntry)
      .Event("OnInsertAppt", &TKORVADays::OnInsertAppt)
      .Event("OnInsertSchedule", &TKORVADays::OnInsertSchedule)
      .Event("OnDeleteAppt", &TKORVADays::OnDeleteAppt)
      .Event("OnDeleteSchedule", &TKORVADays::OnDeleteSchedule)
      .Event("OnShowKORVAHint", &TKORVADays::OnShowKORVAHint, &TKORVADays::SetOnShowKORVAHint);
  // The result only gives Registered something to hold. In the grid's chain, Cols stands ahead of
  // LeftCol, so a file written in this order brings the columns before the index into them. Keep
  // new properties that depend on others behind them for the same reason. Events are bound through
  // one member each, except OnShowKORVAHint, which also has a setter and must be assigned through
  // it.
  return true;
}();

} // namespace

} // namespace korva
