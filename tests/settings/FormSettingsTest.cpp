// The window's settings table: every key written in order and read back, defaults for absent keys,
// nothing written without the db folder, and the restore plan of the tree's check marks.
#include "settings/FormSettings.h"

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/TempFolder.h"

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

namespace {

// Every field gets a value other than its default, so a field that is written or read under the
// wrong key, or skipped, makes the comparisons below fail. The two path-like strings carry
// non-ASCII bytes, so byte-for-byte storage of such text is checked as well.
FormSettings Filled()
{
    FormSettings s;
    s.word = "\x83\x5C\x83\x74\x83\x67 \x95\x5C"; // "ソフト 表": second bytes 0x5C
    s.priceMin = "1000";
    s.priceMax = "25000";
    s.sellerId = "seller_01";
    s.imageDir = "/home/user/\x89\xe6\x91\x9c/"; // "画像"
    s.buy = 1;
    s.price = 2;
    s.status = 3;
    s.seller = 2;
    s.order = 7;
    s.category = 12;
    // Six entries, one for each of the keys Condition1 to Condition6 in kFilledFile, in the same
    // order.
    s.conditions = {true, false, true, false, false, true};
    s.checkSeller = true;
    s.checkDetail = false;
    s.checkImage = true;
    s.treeList = "0110";
    s.maxItems = 1000;
    s.treeCodes = "2084039759,2084292086,";
    s.lastFolder = "/home/user/csv/";
    s.checkClosed = true;
    return s;
}

// These are the exact bytes Filled() must produce in a new file. There is one [Config] section,
// the keys come in a fixed order and every line ends in CR LF. Booleans are written as 1 or 0,
// conditions are numbered from 1, and strings go in raw, without quotes or escaping.
const char* const kFilledFile = "[Config]\r\n"
                                "Word=\x83\x5C\x83\x74\x83\x67 \x95\x5C\r\n"
                                "PriceMin=1000\r\n"
                                "PriceMax=25000\r\n"
                                "SellerID=seller_01\r\n"
                                "ImageDir=/home/user/\x89\xe6\x91\x9c/\r\n"
                                "Buy=1\r\n"
                                "Price=2\r\n"
                                "Status=3\r\n"
                                "Seller=2\r\n"
                                "Order=7\r\n"
                                "Category=12\r\n"
                                "Condition1=1\r\n"
                                "Condition2=0\r\n"
                                "Condition3=1\r\n"
                                "Condition4=0\r\n"
                                "Condition5=0\r\n"
                                "Condition6=1\r\n"
                                "CheckSeller=1\r\n"
                                "CheckDetail=0\r\n"
                                "CheckImage=1\r\n"
                                "TreeList=0110\r\n"
                                "MaxItems=1000\r\n"
                                "TreeCodes=2084039759,2084292086,\r\n"
                                "LastFolder=/home/user/csv/\r\n"
                                "CheckClosed=1\r\n";

TEST(FormSettings, NewFileHoldsEveryKeyInOrderByteExact)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The file does not exist yet, so nothing already in it can influence the key order or the
    // line ends.
    ASSERT_TRUE(WriteFormSettings(path, Filled()));
    EXPECT_EQ(ReadFileBytes(path), kFilledFile);
}

TEST(FormSettings, EveryKeyRoundTrips)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // A default-constructed FormSettings is written as well, so that empty strings and zeros are
    // shown to come back as they are, rather than as the values `read` held before.
    for (const FormSettings& written : {Filled(), FormSettings{}}) {
        ASSERT_TRUE(WriteFormSettings(path, written));
        // `read` starts out filled and with a stale word, so every field has to be overwritten
        // from the file. A field the reader skipped would keep its old value and break the
        // equality.
        FormSettings read = Filled();
        read.word = "stale";
        ASSERT_TRUE(ReadFormSettings(path, read));
        EXPECT_EQ(read, written);
    }
}

TEST(FormSettings, RewritingKeepsForeignLinesAndKeyPositions)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The file already holds a foreign section and an unknown key, and its Config keys are not in
    // the order the writer uses.
    WriteFileBytes(path, "[Window]\r\nLeft=10\r\n[Config]\r\nTreeList=1\r\nExtra=x\r\nWord=old\r\n");
    ASSERT_TRUE(WriteFormSettings(path, FormSettings{}));
    const std::string text = ReadFileBytes(path);
    // rfind with position 0 is a starts-with test. Keys already in the file keep their places and
    // Extra stays between them. Keys not yet in the file, from PriceMin on, are appended after the
    // section's last line. A default TreeList is written as an empty value.
    EXPECT_EQ(text.rfind("[Window]\r\nLeft=10\r\n[Config]\r\nTreeList=\r\nExtra=x\r\nWord=\r\nPriceMin=\r\n", 0), 0u)
        << text;
    // Word is found only once, so the existing line was replaced, not duplicated.
    EXPECT_EQ(text.find("Word="), text.rfind("Word="));
}

// The proxy has no field in the form: it is read, and writing the form's settings keeps it.
TEST(FormSettings, ProxyIsReadAndWrittenBackUnchanged)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The proxy value has a space on each side.
    WriteFileBytes(path, "[Config]\r\nProxy= socks5://127.0.0.1:1080 \r\nWord=old\r\n");
    // ReadProxySetting trims the spaces around the value.
    EXPECT_EQ(ReadProxySetting(path), "socks5://127.0.0.1:1080");
    ASSERT_TRUE(WriteFormSettings(path, FormSettings{}));
    // WriteFormSettings never touches the Proxy line, so it survives byte for byte, spaces
    // included.
    EXPECT_NE(ReadFileBytes(path).find("Proxy= socks5://127.0.0.1:1080 \r\n"), std::string::npos);
    // A missing file gives an empty proxy rather than an error.
    EXPECT_EQ(ReadProxySetting(folder.File("missing.ini")), "");
}

TEST(FormSettings, CommandLineWinsOverTheVariableWhichWinsOverTheFile)
{
    // The first non-empty argument wins. The middle argument may be null, and null counts as
    // empty, as the next two calls show.
    EXPECT_EQ(ChooseProxy("http://a:1", "http://b:2", "http://c:3"), "http://a:1");
    EXPECT_EQ(ChooseProxy("", "http://b:2", "http://c:3"), "http://b:2");
    EXPECT_EQ(ChooseProxy("", "", "http://c:3"), "http://c:3");
    EXPECT_EQ(ChooseProxy("", nullptr, "http://c:3"), "http://c:3");
    EXPECT_EQ(ChooseProxy("", nullptr, ""), "");
}

TEST(FormSettings, AbsentAndUnreadableKeysTakeTheirDefaults)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The lines end in LF only. Buy is read as hexadecimal 3 and Condition2=5 counts as true.
    // Price=cheap and CheckImage=no cannot be read, so they take their defaults. Word belongs to
    // another section, so it stays absent.
    WriteFileBytes(path, "[Config]\nBuy=0x3\nPrice=cheap\nCondition2=5\nCheckImage=no\nTreeList=11\n"
                         "[Other]\nWord=elsewhere\n");
    // Starting from filled values shows that, when the file exists, keys absent from it are reset
    // to their defaults, not left as they were.
    FormSettings read = Filled();
    ASSERT_TRUE(ReadFormSettings(path, read));
    FormSettings expected;
    expected.buy = 3;
    expected.conditions[1] = true;
    expected.treeList = "11";
    EXPECT_EQ(read, expected);
    // The default imageDir is empty, not the folder that Filled() set.
    EXPECT_EQ(read.imageDir, "");
}

// The spin box offers 20 to 5000 items a search: anything else in the file reads as 20.
TEST(FormSettings, MaxItemsOutsideTheSpinBoxRangeReadsAsTwenty)
{
    struct Case
    {
        const char* file;
        int expected;
    };
    // Both ends of the range, 20 and 5000, are accepted, while 19 and 5001 are not. A missing key,
    // a value that overflows int and a non-number all fall back to 20.
    const Case cases[] = {
        {"[Config]\r\nWord=x\r\n", 20},
        {"[Config]\r\nMaxItems=20\r\n", 20},
        {"[Config]\r\nMaxItems=5000\r\n", 5000},
        {"[Config]\r\nMaxItems=140\r\n", 140},
        {"[Config]\r\nMaxItems=30\r\n", 30},
        {"[Config]\r\nMaxItems=19\r\n", 20},
        {"[Config]\r\nMaxItems=1\r\n", 20},
        {"[Config]\r\nMaxItems=0\r\n", 20},
        {"[Config]\r\nMaxItems=-100\r\n", 20},
        {"[Config]\r\nMaxItems=5001\r\n", 20},
        {"[Config]\r\nMaxItems=99999999999\r\n", 20},
        {"[Config]\r\nMaxItems=many\r\n", 20},
    };
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        WriteFileBytes(path, c.file);
        // Filled() sets maxItems to 1000, so a rejected value must be replaced by 20 and not left
        // at the earlier value.
        FormSettings read = Filled();
        ASSERT_TRUE(ReadFormSettings(path, read));
        EXPECT_EQ(read.maxItems, c.expected);
    }
}

TEST(FormSettings, MissingFileLeavesTheSettingsAlone)
{
    TempFolder folder;
    FormSettings read = Filled();
    // Unlike the case where the file exists, a missing file makes the read return false and leaves
    // every field untouched.
    EXPECT_FALSE(ReadFormSettings(folder.File("lt.ini"), read));
    EXPECT_EQ(read, Filled());
}

TEST(FormSettings, NothingIsWrittenWithoutItsFolder)
{
    TempFolder folder;
    // The write does not create the missing db folder.
    EXPECT_FALSE(WriteFormSettings(folder.File("db/lt.ini"), Filled()));
    EXPECT_FALSE(std::filesystem::exists(folder.File("db")));

    // When a plain file stands where the folder should be, the write fails and that file keeps its
    // content.
    WriteFileBytes(folder.File("db"), "a file named like the folder");
    EXPECT_FALSE(WriteFormSettings(folder.File("db/lt.ini"), Filled()));
    EXPECT_EQ(ReadFileBytes(folder.File("db")), "a file named like the folder");
}

TEST(FormSettings, AFileThatCannotBeReplacedFailsQuietly)
{
    TempFolder folder;
    // A directory stands at the settings path.
    std::filesystem::create_directory(folder.File("lt.ini"));
    // Both the write and the read report failure by returning false, not by throwing.
    EXPECT_FALSE(WriteFormSettings(folder.File("lt.ini"), Filled()));
    FormSettings read;
    EXPECT_FALSE(ReadFormSettings(folder.File("lt.ini"), read));
}

// Each case holds the saved TreeList text and the node count, followed by the expected plan: the
// check marks, the partial and allChecked flags, and the node to select.
struct RestoreCase
{
    const char* treeList;
    int nodeCount;
    std::vector<bool> checked;
    bool partial;
    bool allChecked;
    int selectNode;
};

void PrintTo(const RestoreCase& c, std::ostream* os)
{
    *os << '"' << c.treeList << "\" over " << c.nodeCount << " nodes";
}

class TreeListRestoreTest : public testing::TestWithParam<RestoreCase>
{
};

TEST_P(TreeListRestoreTest, ChecksSelectsAndReportsPartial)
{
    const RestoreCase& c = GetParam();
    // Character i of the text decides node i: a '1' checks it and any other character leaves it
    // unchecked. Characters past the node count are ignored, and nodes past the end of the text
    // stay unchecked.
    const TreeListPlan plan = TreeListRestore(c.treeList, c.nodeCount);
    EXPECT_EQ(plan.checked, c.checked);
    EXPECT_EQ(plan.partial, c.partial);
    EXPECT_EQ(plan.allChecked, c.allChecked);
    EXPECT_EQ(plan.selectNode, c.selectNode);
}

// partial is true only when there are nodes, the text is non-empty and not every node ends up
// checked. selectNode is the first checked node, 0 when none is checked, and -1 when there are no
// nodes. For example, "0110" over 4 nodes gives checked {0,1,1,0}, partial true and selectNode 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, TreeListRestoreTest,
    testing::Values(RestoreCase{"101", 3, {true, false, true}, true, false, 0},
                    RestoreCase{"0110", 4, {false, true, true, false}, true, false, 1},
                    RestoreCase{"111", 3, {true, true, true}, false, true, 0},
                    RestoreCase{"11111", 3, {true, true, true}, false, true, 0}, // the rest is ignored
                    RestoreCase{"01", 3, {false, true, false}, true, false, 1},  // shorter than the tree
                    RestoreCase{"000", 3, {false, false, false}, true, false, 0},
                    RestoreCase{"1x1", 3, {true, false, true}, true, false, 0},
                    RestoreCase{"", 3, {false, false, false}, false, false, 0},
                    RestoreCase{"11", 0, {}, false, false, -1}, // a top category without rows
                    RestoreCase{"", 0, {}, false, false, -1}));

TEST(TreeListText, HasOneCharacterPerNodeAndRestoresTheSameMarks)
{
    const std::vector<bool> marks = {false, true, true, false, true};
    // TreeListText writes one '1' or '0' for each mark, so the text round-trips through
    // TreeListRestore.
    const std::string text = TreeListText(marks);
    EXPECT_EQ(text, "01101");
    EXPECT_EQ(TreeListRestore(text, 5).checked, marks);
    EXPECT_EQ(TreeListText({}), "");
}

// The tree of these tests: A (10) with children 11 and 12, B (20) without children, C (30) with
// child 31.
const std::vector<std::string> kCodes = {"10", "11", "12", "20", "30", "31"};
// Each entry is the index of that node's parent in kCodes, or -1 for a top node. For example, node
// 5 ("31") has node 4 ("30") as its parent.
const std::vector<int> kParents = {-1, 0, 0, -1, -1, 4};

TEST(TreeCodesRestore, CodesTheTreeHoldsDecideAndTheFamilyRulesHold)
{
    const struct
    {
        const char* treeCodes;
        std::vector<bool> checked;
        bool allChecked;
        int selectNode;
    } cases[] = {
        {"20,", {false, false, false, true, false, false}, false, 3},
        {"12,20,", {false, false, true, true, false, false}, false, 2},
        // a checked parent checks its children, also one it did not have when the codes were saved
        {"10,11,", {true, true, true, false, false, false}, false, 0},
        // all children checked: the parent too
        {"31,", {false, false, false, false, true, true}, false, 4},
        {"10,20,30,", {true, true, true, true, true, true}, true, 0},
        // codes the tree lacks, junk, blanks and empty pieces are passed over
        {" 99, 20 ,abc,,1x,-5,12345678901234567890123,", {false, false, false, true, false, false}, false, 3},
        // codes only the tree lacks: nothing checked, the positions do not come back
        {"99,98,", {false, false, false, false, false, false}, false, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.treeCodes);
        // A plan comes back whenever at least one piece reads as a code, even a code the tree
        // lacks. partial is the opposite of allChecked in every case here.
        const std::optional<TreeListPlan> plan = TreeCodesRestore(c.treeCodes, kCodes, kParents);
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->checked, c.checked);
        EXPECT_EQ(plan->allChecked, c.allChecked);
        EXPECT_EQ(plan->partial, !c.allChecked);
        EXPECT_EQ(plan->selectNode, c.selectNode);
    }
}

TEST(TreeCodesRestore, NoCodeAtAllLeavesItToThePositions)
{
    // When no piece is a usable code, the result is nullopt, which leaves the restore to the
    // TreeList positions.
    for (const char* treeCodes : {"", ",", "abc,x1,", "   "}) {
        SCOPED_TRACE(treeCodes);
        EXPECT_FALSE(TreeCodesRestore(treeCodes, kCodes, kParents).has_value());
    }
    // TreeCodesText puts a comma after each code, the last one included.
    EXPECT_EQ(TreeCodesText({"10", "2084039759"}), "10,2084039759,");
    EXPECT_EQ(TreeCodesText({}), "");
    // With an empty tree, a valid code still yields a plan. The plan has no marks, and its
    // selectNode is -1, as in TreeListRestore.
    const std::optional<TreeListPlan> empty = TreeCodesRestore("10,", {}, {});
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->checked.empty());
    EXPECT_EQ(empty->selectNode, -1);
}

} // namespace
