// The folder opener that the songs list's button goes through: a folder it can't have is
// refused with a reason, and the file manager is handed a file address it can read.
#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common/LogCapture.h"
#include "common/TestFolder.h"
#include "platform/device/FolderOpener.h"

namespace {

using platform::FolderOpener;

// Drives the desktop folder opener into two refusals, swaps the installed opener and back, and
// checks how a path becomes a file address. The installed opener is shared by the whole process,
// so the test that replaces it must restore the default before its own local object dies.
TEST(FolderOpener, AFolderThatCantBeMadeIsRefusedWithTheReasonAndNothingIsStarted) {
    TestFolder folder;
    std::ofstream(folder / "taken") << "a file where the folder would go";
    platform::DesktopFolderOpener desktop;
    LogCapture::Take();
    EXPECT_FALSE(desktop.Open((folder / "taken" / "MySongs").string()));
    EXPECT_FALSE(desktop.Open(""));
    // ElementsAre fixes the number and order of the failures as well: one for each refused call.
    EXPECT_THAT(LogCapture::TakeFailures(),
                ::testing::ElementsAre(::testing::HasSubstr("Can't open the folder '" + (folder / "taken" / "MySongs").string() + "': "),
                                       ::testing::HasSubstr("Can't open the folder: no folder was named")));
}

TEST(FolderOpener, TheNullOneServesUntilAnotherIsInstalledAndRemembersWhatItWasAsked) {
    platform::NullFolderOpener mine;
    FolderOpener::Install(&mine);
    EXPECT_EQ(&FolderOpener::Current(), &mine);
    EXPECT_TRUE(FolderOpener::Current().Open("/songs"));
    EXPECT_EQ(mine.LastOpened(), "/songs");
    // A null pointer brings the Null opener back, so no pointer to the local object stays behind.
    FolderOpener::Install(nullptr);
    EXPECT_EQ(&FolderOpener::Current(), &FolderOpener::Null());
}

TEST(FolderOpener, TheFileAddressEscapesWhatAnAddressCantHoldAndIsAbsolute) {
    struct Case {
        const char* folder;
        const char* address;
    };
    // Slashes stay as they are, and bytes outside ASCII are escaped one by one: the two UTF-8
    // bytes c3 ba become %C3%BA.
    for (const Case c : {Case{"/home/ann/My Songs", "file:///home/ann/My%20Songs"},
                         Case{"/data/./plexa/../MySongs", "file:///data/MySongs"},
                         Case{"/tmp/#1 & 100%", "file:///tmp/%231%20%26%20100%25"},
                         Case{"/m\xc3\xbasica", "file:///m%C3%BAsica"}})
        EXPECT_EQ(FolderOpener::FileAddress(c.folder), c.address) << c.folder;
    // The full result depends on the working directory, so the prefix alone is compared.
    EXPECT_EQ(FolderOpener::FileAddress("relative").rfind("file:///", 0), 0u);
}

} // namespace
