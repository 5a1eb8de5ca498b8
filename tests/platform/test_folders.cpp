// The host's folder listing behind a plain call.

#include "platform/folders.h"
#include "tempuserdir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace test_folders {

namespace {

// Builds small folder trees in a temporary directory and lists them with txListFolders, which
// hands each name to collect. The context pointer carries a Listing through the call, so the names
// gathered and the limit that ends the walk live in one place.
struct Listing {
    std::vector<std::string> names;
    size_t stopAfter = 100;
};

bool collect(const char* name, void* context)
{
    Listing* listing = static_cast<Listing*>(context);
    listing->names.push_back(name);
    // The name is stored before the test, so the one that stops the walk is kept: with stopAfter
    // 2, the second name gives 2 < 2, false, and "two" is never visited.
    return listing->names.size() < listing->stopAfter;
}

}  // namespace

TEST(Folders, ListsOnlyVisibleFoldersInNameOrderIgnoringCase)
{
    TempUserDir dir;
    for (const char* folder : {"b/x", "A/x", "c/x", ".hidden/x"})
        dir.writeFile(std::string("list/") + folder, "");
    dir.writeFile("list/a-file", "");
    Listing listing;
    EXPECT_EQ(txListFolders("./list", collect, &listing), 3);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"A", "b", "c"}));
}

TEST(Folders, VisitorStopsTheListing)
{
    TempUserDir dir;
    for (const char* folder : {"one/x", "three/x", "two/x"})
        dir.writeFile(std::string("list/") + folder, "");
    Listing listing;
    listing.stopAfter = 2;
    EXPECT_EQ(txListFolders("./list", collect, &listing), 2);
    EXPECT_EQ(listing.names, (std::vector<std::string>{"one", "three"}));
}

TEST(Folders, MissingFolderOrArgumentsListNothing)
{
    TempUserDir dir;
    Listing listing;
    EXPECT_EQ(txListFolders("./missing", collect, &listing), 0);
    EXPECT_EQ(txListFolders(nullptr, collect, &listing), 0);
    EXPECT_EQ(txListFolders(".", nullptr, &listing), 0);
    EXPECT_TRUE(listing.names.empty());
}

}  // namespace test_folders
