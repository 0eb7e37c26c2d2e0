/*
 * Checks how product codes become names: first the parsing of a list in ftscprod format, then the
 * choice between the built-in list and a user's file. A readable user file replaces the built-in
 * list as a whole, and an unreadable one leaves it in use.
 */
#include <gtest/gtest.h>

#include "common/run/logging.h"
#include "support/temp_dir.h"
#include "transport/packets/product_names.h"

// Nine lines go in and four entries come out. Dropped are the lines without a comma, name or code,
// the code above 16 bits, and the one with text after its hex digits. A lone CR ends a line, and
// the last line needs no line end.
TEST(Ftscprod, LineRules) {
    const auto entries = parseFtscprod(
        "0000,Fido\r\n"
        "001A,D'Bridge,1.58,extra\r\n"  // version and more after a second comma
        "no comma here\r\n"
        "1FFFF,Too big\n"
        "0020,\n"  // empty name
        ",Nameless code\n"
        "00ff Space,Name\n"
        "beef,lower case hex\r"
        "FFFF,Last");
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].code, 0x0000);
    EXPECT_EQ(entries[0].name, "Fido");
    EXPECT_EQ(entries[1].code, 0x001A);
    EXPECT_EQ(entries[1].name, "D'Bridge");
    EXPECT_EQ(entries[2].code, 0xBEEF);
    EXPECT_EQ(entries[2].name, "lower case hex");
    EXPECT_EQ(entries[3].code, 0xFFFF);
    EXPECT_EQ(entries[3].name, "Last");

    std::string many;
    // The codes 1000 to 1699 are all valid hex and all different, so only the entry limit can
    // shorten the result.
    for (int i = 0; i < 700; ++i) many += std::to_string(1000 + i) + ",N\n";
    EXPECT_EQ(parseFtscprod(many).size(), kMaxFtscprodEntries);
}

TEST(ProductListTest, BuiltInListWithTheOwnEntry) {
    ProductList products({}, {});
    EXPECT_EQ(products.name(0x000C), "FrontDoor");
    EXPECT_EQ(products.name(kOwnProductCode), "Tolvo - Hey that's me! ;)");
    EXPECT_EQ(products.name(0x1EFF), "Program id 1EFF") << "codes without a name";
    EXPECT_EQ(products.name(0xABCD), "Program id ABCD");
    const auto builtIn = builtInProducts();
    EXPECT_GT(builtIn.size(), 290u);
    EXPECT_TRUE(std::is_sorted(builtIn.begin(), builtIn.end(),
                               [](const ProductEntry& a, const ProductEntry& b) { return a.code < b.code; }));
}

TEST(ProductListTest, UserFileReplacesTheBuiltInList) {
    TempDir dir;
    dir.write("FTSCPROD.TXT", "000C,My FrontDoor,2.0\r\n00FE,Someone else\r\n");
    configureLog({});
    // Capturing has to start before the constructor runs, because loading the list prints the
    // message checked below.
    testing::internal::CaptureStdout();
    ProductList products(dir.path() + "/", "ftscprod.txt");  // bare name: system directory, any case
    EXPECT_EQ(products.name(0x000C), "My FrontDoor");
    // The user's entry for 00FE supplies the name of our own code; the built-in own name is not
    // put on top of it.
    EXPECT_EQ(products.name(kOwnProductCode), "Someone else");
    EXPECT_EQ(products.name(0x001A), "Program id 001A");  // not in the user's list
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_NE(screen.find("Using ftscprod file: " + dir.path() + "/FTSCPROD.TXT"), std::string::npos) << screen;
}

TEST(ProductListTest, MissingUserFileFallsBackToTheBuiltInList) {
    TempDir dir;
    configureLog({});
    testing::internal::CaptureStdout();
    ProductList products(dir.path() + "/", dir.file("none.txt"));
    EXPECT_EQ(products.name(0x000C), "FrontDoor");
    const std::string screen = testing::internal::GetCapturedStdout();
    EXPECT_NE(screen.find("Problem opening ftscprod file: " + dir.file("none.txt") + " ["), std::string::npos)
        << screen;
}
