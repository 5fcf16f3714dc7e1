// The INI reader and writer: file layout kept, CR LF written, values and numbers read like the
// Windows private-profile functions read them.
#include "settings/IniFile.h"

#include <climits>

#include <gtest/gtest.h>

#include <ostream>

#include "tests/support/TempFolder.h"

using testsupport::ReadFileBytes;
using testsupport::TempFolder;
using testsupport::WriteFileBytes;

namespace {

TEST(IniFile, ExistingKeyReplacedInPlaceAndEverythingElseKept)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The [Other] section holds a Word that must not match. The lower-case [config] header and the
    // spaced "word = old" line still match Config and Word.
    WriteFileBytes(path, "[Other]\r\n"
                         "Word=not this one\r\n"
                         "\r\n"
                         "[config]\r\n"
                         "Unknown=keep me\r\n"
                         "word = old\r\n"
                         "; a comment\r\n"
                         "\r\n"
                         "[Tail]\r\n"
                         "B=2\r\n");
    IniFile file;
    ASSERT_EQ(file.Load(path), IniFile::LoadResult::Loaded);
    file.WriteString("Config", "Word", "new");
    file.WriteInteger("Config", "Buy", 2);
    file.WriteString("Fresh", "Key", "v");
    ASSERT_TRUE(file.Save(path));

    // The matched line is rewritten in place as "Word=new", with the name as the writer gives it
    // and no spaces. The new key Buy goes after the section's last non-blank line, the comment
    // here, and before the blank separator line. The new section is appended at the end of the
    // file with its header. Every other line, header case included, is left as it was.
    EXPECT_EQ(ReadFileBytes(path), "[Other]\r\n"
                                   "Word=not this one\r\n"
                                   "\r\n"
                                   "[config]\r\n"
                                   "Unknown=keep me\r\n"
                                   "Word=new\r\n"
                                   "; a comment\r\n"
                                   "Buy=2\r\n"
                                   "\r\n"
                                   "[Tail]\r\n"
                                   "B=2\r\n"
                                   "[Fresh]\r\n"
                                   "Key=v\r\n");
}

TEST(IniFile, LfOnlyFileIsReadAndWrittenBackWithCrLf)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // The Buy line starts with a tab, and the Word value has a space on each side.
    WriteFileBytes(path, "[Config]\nWord = abc \n\tBuy=3\nTreeList=101"); // no final line end
    IniFile file;
    ASSERT_EQ(file.Load(path), IniFile::LoadResult::Loaded);
    // The value is read with the spaces around it trimmed.
    EXPECT_EQ(file.ReadString("Config", "Word", "x"), "abc");
    EXPECT_EQ(file.ReadInteger("Config", "Buy", 0), 3);
    EXPECT_EQ(file.ReadString("Config", "TreeList", ""), "101");

    file.WriteString("Config", "Buy", "4");
    ASSERT_TRUE(file.Save(path));
    // Every line now ends in CR LF, including the last. Untouched lines keep their spacing, while
    // the rewritten Buy line loses its leading tab.
    EXPECT_EQ(ReadFileBytes(path), "[Config]\r\nWord = abc \r\nBuy=4\r\nTreeList=101\r\n");
}

TEST(IniFile, NamesCompareFoldingAsciiOnly)
{
    IniFile file;
    file.WriteString("CONFIG", "SellerID", "a");
    // Section and key names match regardless of ASCII letter case.
    EXPECT_EQ(file.ReadString("config", "sellerid", ""), "a");

    // "ア" (83 41) and "ヂ" (83 61) differ only in a second byte that looks like "A"/"a".
    file.WriteString("Config", "\x83\x41", "katakana a");
    file.WriteString("Config", "\x83\x61", "katakana di");
    // Case folding does not apply to the second byte of a double-byte character, so these two keys
    // stay separate.
    EXPECT_EQ(file.ReadString("Config", "\x83\x41", ""), "katakana a");
    EXPECT_EQ(file.ReadString("Config", "\x83\x61", ""), "katakana di");

    // "ゾ" (83 5D) ends in the byte of "]": the header is still read as one name.
    file.WriteString("\x83\x5D", "K", "zo");
    EXPECT_EQ(file.ReadString("\x83\x5D", "K", ""), "zo");
    // Text() returns the whole file as held in memory. Sections and keys appear in the order they
    // were written, and a header keeps the case of its first write.
    EXPECT_EQ(file.Text(), "[CONFIG]\r\nSellerID=a\r\n\x83\x41=katakana a\r\n\x83\x61=katakana di\r\n"
                           "[\x83\x5D]\r\nK=zo\r\n");
}

TEST(IniFile, ValueIsReadUpTo2047Bytes)
{
    IniFile file;
    file.WriteString("Config", "Word", std::string(3000, 'a'));
    // 3000 bytes are stored, but a read returns at most 2047 of them.
    EXPECT_EQ(file.ReadString("Config", "Word", ""), std::string(2047, 'a'));

    // A double-byte character across the limit is left out whole, not cut in half.
    const std::string dbcs = std::string(2046, 'a') + "\x95\x5C" + "tail";
    file.WriteString("Config", "Word", dbcs);
    // The double-byte pair would take bytes 2047 and 2048, so only its first byte fits and the
    // whole pair is dropped, leaving 2046 bytes.
    EXPECT_EQ(file.ReadString("Config", "Word", ""), std::string(2046, 'a'));

    const std::string exact = std::string(2045, 'a') + "\x95\x5C";
    file.WriteString("Config", "Word", exact + "more");
    // Here the pair ends exactly at byte 2047, so it is kept.
    EXPECT_EQ(file.ReadString("Config", "Word", ""), exact);
}

TEST(IniFile, LineBreaksInsideAValueCannotAddKeys)
{
    IniFile file;
    file.WriteString("Config", "Word", "a\r\nBuy=9\nb");
    // Each CR and each LF becomes one space, so "\r\n" gives two spaces. The value stays on one
    // line, and Buy never becomes a key of its own.
    EXPECT_EQ(file.ReadString("Config", "Word", ""), "a  Buy=9 b");
    EXPECT_EQ(file.ReadInteger("Config", "Buy", -1), -1);
}

struct IntegerCase
{
    const char* text;
    int expected;
};

void PrintTo(const IntegerCase& c, std::ostream* os)
{
    *os << '"' << c.text << '"';
}

class IniInteger : public testing::TestWithParam<IntegerCase>
{
};

TEST_P(IniInteger, ParsesLikeTheProfileFunctions)
{
    // The second argument is the fallback, returned for any text that cannot be parsed. The value
    // -7 differs from every successful result in the table.
    EXPECT_EQ(ParseIniInteger(GetParam().text, -7), GetParam().expected);
}

// Spaces around the number and a leading sign are accepted, and a 0x or 0X prefix selects
// hexadecimal, with the sign placed before the prefix. Results must fit in int, so 2147483648 and
// 0x80000000 give the fallback. Trailing junk, decimal points, doubled signs and a sign after 0x
// are rejected.
INSTANTIATE_TEST_SUITE_P(Cases, IniInteger,
                         testing::Values(IntegerCase{"12", 12}, IntegerCase{"0", 0}, IntegerCase{"-3", -3},
                                         IntegerCase{"+5", 5}, IntegerCase{" 8 ", 8}, IntegerCase{"0x1F", 31},
                                         IntegerCase{"0X1f", 31}, IntegerCase{"-0x10", -16},
                                         IntegerCase{"2147483647", INT_MAX}, IntegerCase{"-2147483648", INT_MIN},
                                         IntegerCase{"2147483648", -7}, IntegerCase{"0x80000000", -7},
                                         IntegerCase{"", -7}, IntegerCase{"abc", -7}, IntegerCase{"12abc", -7},
                                         IntegerCase{"1.5", -7}, IntegerCase{"0x", -7}, IntegerCase{"0xG", -7},
                                         IntegerCase{"--5", -7}, IntegerCase{"0x-1", -7}, IntegerCase{"-", -7},
                                         IntegerCase{"99999999999999999999999", -7}));

TEST(IniFile, NumbersAndBooleansFromTheFile)
{
    IniFile file;
    file.WriteString("Config", "Hex", "0x2");
    file.WriteString("Config", "Junk", "two");
    file.WriteString("Config", "Empty", "");
    EXPECT_EQ(file.ReadInteger("Config", "Hex", 0), 2);
    // Non-numeric text and empty values give the default, just as a missing key or section does.
    EXPECT_EQ(file.ReadInteger("Config", "Junk", 5), 5);
    EXPECT_EQ(file.ReadInteger("Config", "Empty", 5), 5);
    EXPECT_EQ(file.ReadInteger("Config", "Absent", 5), 5);
    EXPECT_EQ(file.ReadInteger("Other", "Hex", 5), 5);

    // Any integer other than zero reads as true, and 0 or 0x0 reads as false. Text that is not a
    // number, such as "yes" or the empty string, gives the default, which is true here.
    const std::pair<const char*, bool> booleans[] = {{"1", true},    {"0", false},  {"2", true}, {"-1", true},
                                                     {"0x0", false}, {"yes", true}, {"", true}};
    for (const auto& [text, expected] : booleans) {
        SCOPED_TRACE(text);
        file.WriteString("Config", "Flag", text);
        EXPECT_EQ(file.ReadBool("Config", "Flag", true), expected);
    }
    // WriteBool stores the flag as "0" or "1".
    file.WriteBool("Config", "Flag", false);
    EXPECT_EQ(file.ReadString("Config", "Flag", ""), "0");
    file.WriteBool("Config", "Flag", true);
    EXPECT_EQ(file.ReadString("Config", "Flag", ""), "1");
}

TEST(IniFile, SingleKeyCallsCreateAndUpdateTheFile)
{
    TempFolder folder;
    const std::string path = folder.File("lt.ini");
    // Each of these calls loads the file, changes one key and saves the file again. A missing file
    // gives the default on a read and is created by a write.
    EXPECT_EQ(ReadIniString(path, "Config", "Word", "dflt"), "dflt");
    ASSERT_TRUE(WriteIniString(path, "Config", "Word", "\x83\x5C\x83\x74\x83\x67")); // "ソフト"
    ASSERT_TRUE(WriteIniInteger(path, "Config", "Buy", 0x10));
    ASSERT_TRUE(WriteIniBool(path, "Config", "CheckImage", true));
    ASSERT_TRUE(WriteIniString(path, "Config", "Word", "x"));
    // The second write of Word replaces the first in place, and 0x10 is stored in decimal as 16.
    EXPECT_EQ(ReadFileBytes(path), "[Config]\r\nWord=x\r\nBuy=16\r\nCheckImage=1\r\n");
    EXPECT_EQ(ReadIniInteger(path, "Config", "Buy", 0), 16);
    EXPECT_TRUE(ReadIniBool(path, "Config", "CheckImage", false));
}

TEST(IniFile, FailedWritesReturnFalseAndKeepTheOldFile)
{
    TempFolder folder;
    WriteFileBytes(folder.File("plain"), "a file, not a folder");
    IniFile file;
    file.WriteString("Config", "Word", "x");
    // The path's parent is a plain file, so the save fails.
    EXPECT_FALSE(file.Save(folder.File("plain/lt.ini")));
    EXPECT_FALSE(WriteIniString(folder.File("plain/lt.ini"), "Config", "Word", "x"));

    // A folder where the file should be: neither read nor replaced.
    std::filesystem::create_directory(folder.File("dir.ini"));
    // Loading a directory returns Failed rather than an empty file.
    EXPECT_EQ(file.Load(folder.File("dir.ini")), IniFile::LoadResult::Failed);
    EXPECT_FALSE(WriteIniString(folder.File("dir.ini"), "Config", "Word", "x"));
    // The failed write leaves the directory as it was.
    EXPECT_TRUE(std::filesystem::is_directory(folder.File("dir.ini")));

    // The new text goes into a new file of its own name: whatever stands at the name an earlier
    // version used ("lt.ini.new", a folder or a link) neither stops the save nor is written through.
    const std::string path = folder.File("lt.ini");
    WriteFileBytes(path, "[Config]\r\nWord=old\r\n");
    std::filesystem::create_directory(path + ".new");
    EXPECT_TRUE(WriteIniString(path, "Config", "Word", "new"));
    EXPECT_EQ(ReadFileBytes(path), "[Config]\r\nWord=new\r\n");
    WriteFileBytes(folder.File("victim"), "precious");
    std::filesystem::remove(path + ".new");
    std::filesystem::create_symlink(folder.File("victim"), path + ".new");
    EXPECT_TRUE(WriteIniString(path, "Config", "Word", "newer"));
    // The save neither wrote through the link nor failed because of it.
    EXPECT_EQ(ReadFileBytes(folder.File("victim")), "precious");
    EXPECT_EQ(ReadFileBytes(path), "[Config]\r\nWord=newer\r\n");
}

TEST(IniFile, SavingThroughALinkReplacesTheLinkedFile)
{
    TempFolder folder;
    const std::string real = folder.File("real.ini");
    const std::string link = folder.File("lt.ini");
    WriteFileBytes(real, "[Config]\r\nWord=old\r\n");
    std::filesystem::create_symlink(real, link);
    // Saving through a link replaces the contents of the file it points to. The link itself stays
    // a link.
    ASSERT_TRUE(WriteIniString(link, "Config", "Word", "new"));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(real), "[Config]\r\nWord=new\r\n");
}

} // namespace
