// The in-memory file system the unit tests run on: its held folders keep the contract of the
// real ones (the listed folder or none, in place, never over an existing name, Windows' name
// rule), so that what the operations are tested against cannot drift from what they meet.
#include <gtest/gtest.h>

#include <vector>

#include "base/Failure.h"
#include "platform/model/Files.h"

namespace tarvane {
namespace {

TEST(ModelFiles, AHeldFolderRenamesInPlaceOnlyAndChangesNothingOnFailure) {
    model::FailureSwitch failures;
    model::Files files{failures};
    files.addFolder(u"C:\\A\\", {{u"x"}, {u"sub", attributes::kDirectory}});
    files.addFolder(u"C:\\B\\", {});
    files.startListing(u"C:\\A\\", 7);
    const auto held = files.holdFolder(u"C:\\A\\", files.listedFolder().value());
    const struct {
        const char16_t* name;
        const char16_t* newName;
        const char16_t* description;
    } cases[] = {
        {u"x", u"..\\B\\x", texts::kBadFileName},
        {u"x", u"sub\\x", texts::kBadFileName},
        {u"x", u"..", texts::kBadFileName},
        {u"..\\A\\x", u"y", texts::kBadFileName},
        {u"missing", u"y", model::kFileNotFound},
        {u"sub", u"sub2", model::kFileNotFound},
        {u"x", u"sub", model::kFileExists},
        // The model keeps Windows' name rule: a device name or a name Windows would strip.
        {u"x", u"CON.txt", texts::kBadFileName},
        {u"x", u"x.", texts::kBadFileName},
    };
    for (const auto& c : cases) {
        try {
            held->rename(c.name, c.newName);
            ADD_FAILURE() << "renamed";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), c.description);
        }
        EXPECT_EQ(files.names(u"C:\\A\\"), (std::vector<Text>{u"x", u"sub"}));
        EXPECT_TRUE(files.names(u"C:\\B\\").empty());
    }
    held->rename(u"x", u"y");
    EXPECT_EQ(files.startListing(u"C:\\A\\", 7), u"y");
}

TEST(ModelFiles, AFolderHeldByIdentityIsFollowedAndAnotherAtItsTextIsRefused) {
    model::FailureSwitch failures;
    model::Files files{failures, u'/'};
    files.addFolder(u"/d/", {{u"a"}});
    files.addFolder(u"/other/", {{u"a"}});
    files.startListing(u"/d/", 7);
    const FolderIdentity listed = files.listedFolder().value();

    // Exchanged after the listing: the text now names the other folder, which is refused.
    files.exchangeFolders(u"/d/", u"/other/");
    EXPECT_THROW(files.holdFolder(u"/d/", listed), Failure);
    files.exchangeFolders(u"/d/", u"/other/");

    // Exchanged while held: the renames follow the held folder to its new text.
    const auto held = files.holdFolder(u"/d/", listed);
    files.exchangeFolders(u"/d/", u"/other/");
    held->rename(u"a", u"a.bak");
    EXPECT_EQ(files.names(u"/other/"), std::vector<Text>{u"a.bak"});
    EXPECT_EQ(files.names(u"/d/"), std::vector<Text>{u"a"});

    // A listing of a missing folder opened none.
    files.startListing(u"/nowhere/", 7);
    EXPECT_FALSE(files.listedFolder().has_value());
}

}  // namespace
}  // namespace tarvane
