// Whole-file reading and writing, as the asset tools (and the benchmarks) do it
// (tools/common/FileBytes.h): what was written reads back, and what cannot be read says so.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tools/common/FileBytes.h"

namespace {

namespace fs = std::filesystem;

class FileBytes : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path()
                 / ("quill-filebytes-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
                    + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    std::string Path(const char* name) const { return (folder / name).string(); }
    fs::path folder;
};

TEST_F(FileBytes, WhatIsWrittenReadsBack)
{
    std::vector<uint8_t> written(70000);
    for (size_t i = 0; i < written.size(); ++i)
        written[i] = static_cast<uint8_t>(i * 7 + (i >> 8));
    written[10] = 0;  // binary: no byte is special
    written[11] = '\n';
    ASSERT_TRUE(WriteFileBytes(Path("file.bin"), written, "test"));
    std::vector<uint8_t> read = {1, 2, 3};
    ASSERT_TRUE(ReadFileBytes(Path("file.bin"), read, "test"));
    EXPECT_EQ(read, written);
}

TEST_F(FileBytes, WhatCannotBeReadOrWrittenFailsWithAMessage)
{
    std::vector<uint8_t> bytes = {1, 2, 3};
    const struct {
        std::string path;
        const char* why;
    } unreadable[] = {
        {Path("missing.bin"), "no such file"},
        {folder.string(), "a folder"},
    };
    for (const auto& c : unreadable) {
        ::testing::internal::CaptureStderr();
        EXPECT_FALSE(ReadFileBytes(c.path, bytes, "test")) << c.why;
        EXPECT_NE(::testing::internal::GetCapturedStderr().find("test: cannot read"), std::string::npos) << c.why;
        EXPECT_TRUE(bytes.empty()) << c.why;
    }

    // An empty file reads as no bytes; writing nothing is a failure.
    ASSERT_FALSE(WriteFileBytes(Path("empty.bin"), {}, "test"));
    ASSERT_TRUE(fs::exists(Path("empty.bin")));
    bytes = {1};
    EXPECT_TRUE(ReadFileBytes(Path("empty.bin"), bytes, "test"));
    EXPECT_TRUE(bytes.empty());
    EXPECT_FALSE(WriteFileBytes(Path("no-folder/file.bin"), {1}, "test"));
}

}  // namespace
