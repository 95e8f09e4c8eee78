// The player's context menu as a part of its own: its items greyed as the menu bar's for the facts
// given, the player's rate and font size checked, and modeless.
#include "app/window/ContextMenu.h"

#include <gtest/gtest.h>

#include "app/resources/resource.h"
#include "app/window/AppCommandTables.h"

using namespace KYV::shell;

namespace {

// MF_BYCOMMAND finds the id in submenus too. For an id the menu lacks, GetMenuState returns -1,
// every bit set, so it reads as greyed and as checked.
bool Greyed(HMENU menu, unsigned int id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) != 0; }
bool Checked(HMENU menu, unsigned int id) { return (GetMenuState(menu, id, MF_BYCOMMAND) & MF_CHECKED) != 0; }

// Only open is set; the other facts keep their defaults, so Video() differs from this in multi and
// paused alone.
CommandFacts Still() {
    CommandFacts facts;
    facts.open = true;
    return facts;
}

CommandFacts Video() {
    CommandFacts facts = Still();
    facts.multi = true;
    facts.paused = true;
    return facts;
}

}  // namespace

TEST(ContextMenuTest, ItsItemsAreGreyedAsTheMenuBarsForTheFactsGiven) {
    for (const CommandFacts& facts : {Still(), Video()}) {
        SCOPED_TRACE(facts.multi ? "video" : "still");
        HMENU menu = ContextMenu::Make(ContextMenu::Player{25.0, false, 16.0}, facts);
        ASSERT_NE(menu, nullptr);
        // The expected state comes from CommandEnabled with the same facts, so these loops prove
        // agreement with that rule, not which items are grey.
        for (unsigned int id : {unsigned(ID_VIEW_GO_TO_FRAME), unsigned(ID_FILE_PROPERTIES), unsigned(ID_VIEW_STATISTICS)})
            EXPECT_EQ(Greyed(menu, id), !CommandEnabled(id, facts)) << id;
        for (const FrameRateCommand& row : g_frameRateCmds)
            EXPECT_EQ(Greyed(menu, unsigned(row.id)), !CommandEnabled(unsigned(row.id), facts)) << row.id;
        // No window owns this menu, so the test must destroy it itself.
        DestroyMenu(menu);
    }
    // A still has no frame to go to.
    HMENU still = ContextMenu::Make(ContextMenu::Player{25.0, false, 16.0}, Still());
    // Fixed expectations, independent of CommandEnabled: a wrong rule shared by both sides would
    // fail here.
    EXPECT_TRUE(Greyed(still, ID_VIEW_GO_TO_FRAME));
    EXPECT_FALSE(Greyed(still, ID_FILE_PROPERTIES));
    DestroyMenu(still);
}

TEST(ContextMenuTest, ThePlayersRateStatisticsAndFontSizeAreChecked) {
    HMENU menu = ContextMenu::Make(ContextMenu::Player{25.0, true, 48.0}, Video());
    ASSERT_NE(menu, nullptr);
    EXPECT_TRUE(Checked(menu, ID_VIEW_STATISTICS));
    // Every row is compared, so a tick left on a rate other than 25.0 fails too.
    for (const FrameRateCommand& row : g_frameRateCmds)
        EXPECT_EQ(Checked(menu, unsigned(row.id)), row.framesPerSecond == 25.0) << row.id;
    for (const StatsFontSizeCommand& row : g_statsFontSizes)
        EXPECT_EQ(Checked(menu, unsigned(row.id)), row.points == 48.0) << row.id;
    MENUINFO info{};
    info.cbSize = sizeof(info);
    // GetMenuInfo fills only the members fMask names; without MIM_STYLE, dwStyle would stay zero.
    info.fMask = MIM_STYLE;
    GetMenuInfo(menu, &info);
    EXPECT_TRUE(info.dwStyle & MNS_MODELESS);
    DestroyMenu(menu);

    // The facts are unchanged, so the missing tick comes from the player's false alone.
    HMENU hidden = ContextMenu::Make(ContextMenu::Player{30.0, false, 48.0}, Video());
    EXPECT_FALSE(Checked(hidden, ID_VIEW_STATISTICS));
    DestroyMenu(hidden);
}
