// The main window's control table: every control with its caption, place and size in twips, tab
// index, colours and font, as the window is designed. Toolkit-neutral data only.
#pragma once

#include <array>

#include "base/Texts.h"
#include "platform/Toolkit.h"

namespace tarvane {

// Control identifiers, the index of each control in the table.
enum Ctl : ControlId {
    // Numbering starts at 0 and follows the row order of kControls, so a new control needs an
    // enumerator here and a row at the same position there. The tab index is a separate number:
    // Btn_Open has id 4 but tab index 11.
    lbl_Date_Time,
    Label3,
    Label1,
    Txt_Path,
    Btn_Open,
    Lst_Result,
    Txt_Ext,
    Txt_Replace1,
    Txt_Replace2,
    Opt_AddExt,
    Opt_ReplaceStr,
    lbl_State,
    Btn_Search,
    Btn_Start,
    Btn_About,
    Btn_SoftCustom,
    Btn_Exit,
    // Line1 and the timer after it carry tab index -1, outside the run 0 to 16 that the other
    // controls share. Line1 has height 0 and takes its weight from the thickness of 10.
    Line1,
    Tmr_ShowTime,
    // Has no row of its own: it sizes kControls and bounds the check loop, so it must stay last.
    // With Tmr_ShowTime at 18 it is 19.
    kControlCount
};

inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kGreen{0, 128, 0};

inline constexpr WindowSpec kMainWindow{
    texts::kAppTitle, 10050, 7020, {u"微软雅黑", 15.75f, 134, 400}};
// The row of Lst_Result stores the address of this object, which a constexpr table may do because
// the object has static storage.
inline constexpr FontSpec kListFont{u"微软雅黑", 14.25f, 134, 400};

// clang-format off
inline constexpr std::array<ControlSpec, kControlCount> kControls = [] {
    using K = ControlKind;
    return std::array<ControlSpec, kControlCount>{{
    // id             name              kind               caption                     Left  Top   Width Height Tab autoSize transparent colour font interval thickness labelledBy description accessibleName
    {lbl_Date_Time,  "lbl_Date_Time",  K::Label,         texts::kDateTimeCaption,     120,  240, 2595, 420, 10, true,  false, kBlue},
    {Label3,         "Label3",         K::Label,         texts::kByLineCaption,      7920,  240, 1920, 420,  9, true,  false, kGreen},
    {Label1,         "Label1",         K::Label,         texts::kPathCaption,         240,  840, 1260, 420,  0, true},
    {Txt_Path,       "Txt_Path",       K::TextBox,       u"",                        1560,  795, 7095, 510,  1, false, false, std::nullopt, nullptr, 0, 0, Label1},
    {Btn_Open,       "Btn_Open",       K::CommandButton, texts::kOpenCaption,        8760,  840, 1095, 495, 11},
    {Lst_Result,     "Lst_Result",     K::ListBox,       u"",                         240, 1440, 9615, 3780,  2, false, false, std::nullopt, &kListFont, 0, 0, -1, nullptr, texts::kResultListName},
    {Txt_Ext,        "Txt_Ext",        K::TextBox,       u"",                        2040, 5280, 1695, 510,  4, false, false, std::nullopt, nullptr, 0, 0, Opt_AddExt},
    {Txt_Replace1,   "Txt_Replace1",   K::TextBox,       u"",                        5520, 5280, 1695, 510, 15, false, false, std::nullopt, nullptr, 0, 0, Opt_ReplaceStr, texts::kFindDescription},
    {Txt_Replace2,   "Txt_Replace2",   K::TextBox,       u"",                        8160, 5280, 1695, 510, 16, false, false, std::nullopt, nullptr, 0, 0, Opt_ReplaceStr, texts::kReplacementDescription},
    {Opt_AddExt,     "Opt_AddExt",     K::OptionButton,  texts::kAddExtCaption,       300, 5340, 1815, 420, 13},
    {Opt_ReplaceStr, "Opt_ReplaceStr", K::OptionButton,  texts::kReplaceStrCaption,  3900, 5340, 1815, 420, 14},
    {lbl_State,      "lbl_State",      K::Label,         texts::kReady,              8640, 5880, 1260, 420,  8, true,  true,  kBlue},
    {Btn_Search,     "Btn_Search",     K::CommandButton, texts::kSearchCaption,       300, 6360, 1455, 495,  3},
    {Btn_Start,      "Btn_Start",      K::CommandButton, texts::kStartCaption,       1740, 6360, 1455, 495,  5},
    {Btn_About,      "Btn_About",      K::CommandButton, texts::kAboutCaption,       3180, 6360, 1455, 495,  6},
    {Btn_SoftCustom, "Btn_SoftCustom", K::CommandButton, texts::kSoftCustomCaption,  4620, 6360, 1455, 495, 12},
    {Btn_Exit,       "Btn_Exit",       K::CommandButton, texts::kExitCaption,        8460, 6360, 1455, 495,  7},
    {Line1,          "Line1",          K::Line,          u"",                        7320, 5520,  720,   0, -1, false, false, std::nullopt, nullptr, 0, 10},
    {Tmr_ShowTime,   "Tmr_ShowTime",   K::Timer,         u"",                           0,    0,    0,   0, -1, false, false, std::nullopt, nullptr, 10},
    }};
}();
// clang-format on

static_assert(
    [] {
        for (ControlId i = 0; i < kControlCount; ++i) {
            // Swapping the rows of Txt_Path and Btn_Open would put id 4 at position 3; the lambda
            // then returns false at i = 3 and the build stops, instead of a lookup by id reading
            // another control's row.
            if (kControls[i].id != i) {
                return false;
            }
        }
        return true;
    }(),
    "the table is indexed by control id");

}  // namespace tarvane
