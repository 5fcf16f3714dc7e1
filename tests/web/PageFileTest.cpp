// Tests of reading a page file as raw lines.
#include "web/PageFile.h"

#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

using testsupport::TempFolder;
using testsupport::WriteFileBytes;

namespace {

using Lines = std::vector<std::string>;

TEST(LoadLines, SplitsAtEveryKindOfLineEnd)
{
    const std::pair<std::string, Lines> cases[] = {
        {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
        {"a\n", {"a"}},
        {"a\r\n", {"a"}},
        {"a", {"a"}},
        {"", {}},
        {"\n", {""}},
        {"a\n\nb", {"a", "", "b"}},
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r", {"a", ""}},
        {std::string("x\0y\nz\0", 6), {std::string("x\0y", 3), std::string("z\0", 2)}},
        {"  <div class=\"a\">\xe4\xbe\xa1\xe6\xa0\xbc\r\n", {"  <div class=\"a\">\xe4\xbe\xa1\xe6\xa0\xbc"}},
    };
    TempFolder folder;
    const std::string path = folder.File("tmp.dat");
    for (const auto& [content, expected] : cases) {
        SCOPED_TRACE(testing::PrintToString(content));
        WriteFileBytes(path, content);
        EXPECT_EQ(web::LoadLines(path), expected);
    }
}

TEST(LoadLines, ReadsALargeFileWhole)
{
    TempFolder folder;
    const std::string path = folder.File("big.dat");
    std::string content;
    for (int i = 0; i < 100000; ++i)
        content += "line " + std::to_string(i) + (i % 2 ? "\r\n" : "\n");
    WriteFileBytes(path, content);
    const Lines lines = web::LoadLines(path);
    ASSERT_EQ(lines.size(), 100000u);
    EXPECT_EQ(lines.front(), "line 0");
    EXPECT_EQ(lines.back(), "line 99999");
}

TEST(LoadLines, LineEndsAcrossThePiecesReadAreSplitTheSame)
{
    // The file is read 64 KB at a time: a CR LF, a CR alone and a long line across that boundary.
    TempFolder folder;
    const std::string path = folder.File("tmp.dat");
    for (const std::string end : {"\r\n", "\r", "\n"}) {
        SCOPED_TRACE(testing::PrintToString(end));
        const std::string first(65535, 'a');
        const std::string second(70000, 'b');
        WriteFileBytes(path, first + end + second + end + "c");
        EXPECT_EQ(web::LoadLines(path), (Lines{first, second, "c"}));
    }
}

TEST(LoadLines, KeepsAtMostTheGivenNumberOfLines)
{
    TempFolder folder;
    const std::string path = folder.File("tmp.dat");
    WriteFileBytes(path, "a\nb\n\nd\ne\n");
    EXPECT_EQ(web::LoadLines(path, 3), (Lines{"a", "b", ""}));
    EXPECT_EQ(web::LoadLines(path, 5), (Lines{"a", "b", "", "d", "e"}));
    WriteFileBytes(path, std::string(web::kMaxPageLines + 10, '\n'));
    EXPECT_EQ(web::LoadLines(path).size(), web::kMaxPageLines);
}

TEST(LoadLines, MissingFileOrFolderGivesNoLines)
{
    TempFolder folder;
    EXPECT_TRUE(web::LoadLines(folder.File("missing.dat")).empty());
    EXPECT_TRUE(web::LoadLines(folder.Path()).empty());
}

TEST(PageFile, ExistsAndRemove)
{
    TempFolder folder;
    const std::string path = folder.File("tmp.dat");
    EXPECT_FALSE(web::FileExists(path));
    WriteFileBytes(path, "");
    EXPECT_TRUE(web::FileExists(path));
    EXPECT_FALSE(web::FileExists(folder.Path()));
    web::RemoveFile(path);
    EXPECT_FALSE(web::FileExists(path));
    EXPECT_NO_THROW(web::RemoveFile(path));
}

} // namespace
