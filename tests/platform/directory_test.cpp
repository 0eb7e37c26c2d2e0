/*
 * Checks the lookup of names without regard to case, and the listing, clearing, creation and
 * removal of directories, each in a temporary directory. In a lookup the exact name wins, then a
 * single spelling in another case. With no match or several, findExisting gives nothing and
 * resolveExisting gives the path under the name asked for. The tests need a file system that tells
 * upper from lower case, since they keep such names side by side.
 */
#include "platform/directory.h"
#include "support/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace {

// Stand-in for the mask matcher: suffix match without regard to ASCII case.
NamePredicate endsWithNoCase(std::string suffix) {
    // The suffix is captured by value because the predicate outlives this call.
    return [suffix](std::string_view name) {
        if (name.size() < suffix.size()) return false;
        auto tail = name.substr(name.size() - suffix.size());
        // Setting bit 0x20 turns an upper case ASCII letter into the lower case one: 'P' is 0x50
        // and becomes 0x70, 'p'. The dot, 0x2E, has the bit already.
        return std::equal(tail.begin(), tail.end(), suffix.begin(),
                          [](char a, char b) { return (a | 0x20) == (b | 0x20); });
    };
}

// Directories are listed in no fixed order, so results are sorted before they are compared.
std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

}  // namespace

TEST(ResolveExisting, FindsUpperCaseFileForLowerCaseName) {
    TempDir tmp;
    tmp.write("FIDO.JHR", "hdr");
    EXPECT_EQ(resolveExisting(tmp.path(), "fido.jhr"), tmp.file("FIDO.JHR"));
    EXPECT_EQ(findExisting(tmp.path(), "Fido.Jhr"), tmp.file("FIDO.JHR"));
}

TEST(ResolveExisting, PrefersTheExactName) {
    TempDir tmp;
    tmp.write("FIDO.JHR", "upper");
    tmp.write("fido.jhr", "lower");
    EXPECT_EQ(resolveExisting(tmp.path(), "fido.jhr"), tmp.file("fido.jhr"));
    EXPECT_EQ(resolveExisting(tmp.path(), "FIDO.JHR"), tmp.file("FIDO.JHR"));
}

TEST(ResolveExisting, AmbiguousOrMissingGivesTheNameToCreate) {
    TempDir tmp;
    tmp.write("FIDO.JHR", "");
    tmp.write("Fido.jhr", "");
    // Two spellings match and neither is the exact one, so no choice is made between them.
    EXPECT_FALSE(findExisting(tmp.path(), "fido.jhr"));
    EXPECT_EQ(resolveExisting(tmp.path(), "fido.jhr"), tmp.file("fido.jhr"));
    EXPECT_FALSE(findExisting(tmp.path(), "echomail.jam"));
    // The slash at the end of the directory must not appear twice in the result.
    EXPECT_EQ(resolveExisting(tmp.path() + "/", "echomail.jam"), tmp.file("echomail.jam"));
    EXPECT_FALSE(findExisting(tmp.file("nodir"), "echomail.jam"));
}

TEST(DirectoryListing, PredicateSelectsNamesInAnyCase) {
    TempDir tmp;
    tmp.write("A.PKT", "");
    tmp.write("b.pkt", "");
    tmp.write("c.msg", "");
    ASSERT_EQ(mkdir(tmp.file("sub").c_str(), 0777), 0);
    EXPECT_EQ(sorted(listDirectory(tmp.path(), endsWithNoCase(".pkt"))), (std::vector<std::string>{"A.PKT", "b.pkt"}));
    EXPECT_EQ(listDirectory(tmp.path()).size(), 4u);  // no "." or ".."

    auto items = listDirectoryWithStatus(tmp.path());
    ASSERT_EQ(items.size(), 4u);
    for (const DirectoryItem& item : items) {
        ASSERT_TRUE(item.statusOk) << item.name;
        // The directory bit must be set for "sub" and clear for the three files.
        EXPECT_EQ(S_ISDIR(item.status.st_mode), item.name == "sub") << item.name;
    }

    int error = 0;
    // A missing directory gives the same empty list as an empty one; only the error code tells
    // them apart.
    EXPECT_TRUE(listDirectory(tmp.file("none"), {}, &error).empty());
    EXPECT_EQ(error, ENOENT);
}

TEST(DirectoryListing, EmptyExistsMatchAndDelete) {
    TempDir tmp;
    EXPECT_TRUE(directoryExists(tmp.path()));
    EXPECT_FALSE(directoryExists(tmp.file("none")));
    EXPECT_TRUE(directoryEmpty(tmp.path()));
    // A missing directory does not count as empty.
    EXPECT_FALSE(directoryEmpty(tmp.file("none")));

    tmp.write("1.PKT", "");
    tmp.write("2.pkt", "");
    tmp.write("keep.msg", "");
    EXPECT_FALSE(directoryEmpty(tmp.path()));
    EXPECT_TRUE(anyFileMatching(tmp.path(), endsWithNoCase(".pkt")));
    EXPECT_FALSE(anyFileMatching(tmp.path(), endsWithNoCase(".bcl")));
    // The result is the number of files deleted, and keep.msg has to survive.
    EXPECT_EQ(deleteMatching(tmp.path(), endsWithNoCase(".pkt")), 2);
    EXPECT_EQ(listDirectory(tmp.path()), std::vector<std::string>{"keep.msg"});
}

TEST(DirectoryCreation, TreeAndRemoval) {
    TempDir tmp;
    // Two levels are missing here, and the path ends in a slash; both have to be accepted.
    std::string deep = tmp.path() + "/out/zone.002/";
    EXPECT_TRUE(makeDirectoryTree(deep));
    EXPECT_TRUE(directoryExists(deep));
    EXPECT_TRUE(makeDirectory(tmp.file("out")));  // existing is fine
    tmp.write("plain", "");
    // A plain file of that name is not taken for an existing directory.
    EXPECT_FALSE(makeDirectory(tmp.file("plain")));
    EXPECT_FALSE(removeDirectory(tmp.file("out")));  // not empty
    EXPECT_TRUE(removeDirectory(deep));
    EXPECT_FALSE(directoryExists(deep));
}

// One call for several names gives what one call per name gives, whatever mix of spellings.
TEST(ResolveExisting, SeveralNamesAtOnceResolveLikeOneByOne) {
    TempDir tmp;
    tmp.write("fido.jhr", "exact");
    tmp.write("FIDO.JDT", "other case");
    tmp.write("FIDO.JDX", "");
    tmp.write("Fido.jdx", "");
    // In order: an exact match, a single other spelling, two other spellings, no file at all, and
    // a second request that leads to the same file as fido.jdt.
    const std::string names[] = {"fido.jhr", "fido.jdt", "fido.jdx", "fido.jlr", "FIDO.JDT"};
    const std::vector<std::string> all = resolveExistingAll(tmp.path(), names);
    ASSERT_EQ(all.size(), std::size(names));
    // Results stand in the order of the names, so they can be matched by index.
    for (size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i], resolveExisting(tmp.path(), names[i])) << names[i];
    EXPECT_EQ(all[1], tmp.file("FIDO.JDT"));
    EXPECT_EQ(all[2], tmp.file("fido.jdx")) << "two spellings: the name to create";
    EXPECT_EQ(resolveExistingAll(tmp.file("nodir"), names).front(), tmp.file("nodir") + "/fido.jhr");
}
