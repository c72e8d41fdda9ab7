// The in-memory file system the unit tests run on: its rename keeps the contract of the real
// ones (in place, never over an existing name, Windows' name rule), so that what the operations
// are tested against cannot drift from what they meet.
#include <gtest/gtest.h>

#include <vector>

#include "base/Failure.h"
#include "platform/model/Files.h"

namespace tarvane {
namespace {

TEST(ModelFiles, RenameRefusesAMoveAndAMissingSourceAndChangesNothing) {
    model::FailureSwitch failures;
    model::Files files{failures};
    files.addFolder(u"C:\\A\\", {{u"x"}, {u"sub", attributes::kDirectory}});
    files.addFolder(u"C:\\B\\", {});
    const struct {
        const char16_t* from;
        const char16_t* to;
        const char16_t* description;
    } cases[] = {
        {u"C:\\A\\x", u"C:\\B\\x", kBadFileName},
        {u"C:\\A\\x", u"C:\\A\\..\\x", kBadFileName},
        {u"C:\\A\\missing", u"C:\\A\\y", model::kFileNotFound},
        {u"C:\\Nowhere\\x", u"C:\\Nowhere\\y", model::kFileNotFound},
        {u"C:\\A\\sub", u"C:\\A\\sub2", model::kFileNotFound},
        {u"C:\\A\\x", u"C:\\A\\sub", model::kFileExists},
        // The model keeps Windows' name rule: a device name or a name Windows would strip.
        {u"C:\\A\\x", u"C:\\A\\CON.txt", kBadFileName},
        {u"C:\\A\\x", u"C:\\A\\x.", kBadFileName},
    };
    for (const auto& c : cases) {
        try {
            files.rename(c.from, c.to);
            ADD_FAILURE() << "renamed";
        } catch (const Failure& failure) {
            EXPECT_EQ(failure.description(), c.description);
        }
        EXPECT_EQ(files.names(u"C:\\A\\"), (std::vector<Text>{u"x", u"sub"}));
        EXPECT_TRUE(files.names(u"C:\\B\\").empty());
    }
    files.rename(u"C:\\A\\x", u"C:\\A\\y");
    EXPECT_EQ(files.startListing(u"C:\\A\\", 7), u"y");
}

}  // namespace
}  // namespace tarvane
