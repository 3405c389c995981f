#include "storage/text_record.h"

#include <gtest/gtest.h>

#include <cstdio>

#include "files_fixture.h"
#include "model/errors.h"

namespace quentaro {
namespace {

using testing::errorOf;

// Reads the fields named by ops ('T' text, 'N' number) and shows each as text; a failure ends
// the list with "E" and its number.
std::vector<std::string> readFields(const std::string& bytes, const std::string& ops) {
    TextRecordReader reader;
    reader.openBytes(bytes);
    std::vector<std::string> out;
    try {
        for (char op : ops) {
            if (op == 'T') {
                out.push_back(reader.readText());
            } else {
                char text[40];
                std::snprintf(text, sizeof text, "%.17g", reader.readNumber());
                out.push_back(text);
            }
        }
    } catch (const RunError& error) {
        out.push_back("E" + std::to_string(error.number));
    }
    return out;
}

TEST(TextRecordWriter, WritesFieldsCommasAndLineEnds) {
    TextRecordWriter writer;
    writer.writeText("a, b ");
    writer.writeNumber(36.0);
    writer.writeNumber(-36.0);
    writer.writeNumber(0.5);
    writer.writeNumber(0.05);
    writer.writeText("");
    writer.endRecord();
    writer.writeNumber(0.1f);
    writer.writeNumber(0.1);
    writer.writeNumber(std::int16_t(-7));
    writer.writeNumber(2);
    writer.writeNumber(-0.0);
    writer.endRecord();
    EXPECT_EQ(writer.bytes(),
              "\"a, b \",36,-36,.5,5E-002,\"\"\r\n"
              ".1000000014901161,.1,-7,2,0\r\n");
}

TEST(TextRecordWriter, KeepsQuotesAndCode26OutOfTexts) {
    TextRecordWriter writer;
    writer.writeText("say \"hi\"\x1a!");
    writer.endRecord();
    EXPECT_EQ(writer.bytes(), "\"say 'hi' !\"\r\n");
    EXPECT_EQ(readFields(writer.bytes(), "T"), std::vector<std::string>{"say 'hi' !"});
}

TEST(TextRecordReader, FollowsTheReadingRules) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string ops;
        std::vector<std::string> expected;
    };
    const std::string longText(300, 'x');
    const Case cases[] = {
        {"written form", "\"a\",\"\",36,-.5\r\n", "TTNN", {"a", "", "36", "-0.5"}},
        {"comma and blanks kept inside quotes", "\"  a, b  \"\r\n", "T", {"  a, b  "}},
        {"no line end after a number", "1,2", "NN", {"1", "2"}},
        {"no line end after a quoted text", "\"x\"", "T", {"x"}},
        {"unquoted text at the end fails", "abc", "T", {"E62"}},
        {"empty line as text", "\r\n\"b\"", "TT", {"", "b"}},
        {"empty line as number", "\r\n7", "NN", {"0", "7"}},
        {"number forms",
         "5E-002,1E+016,+7,.5,-.5,3D2\r\n",
         "NNNNNN",
         {"0.050000000000000003", "10000000000000000", "7", "0.5", "-0.5", "300"}},
        {"text in number fields", "12abc,abc\r\n", "NN", {"12", "0"}},
        {"19 digits", "1234567890123456789\r\n", "N", {"0"}},
        {"one field too many", "1\r\n", "NN", {"1", "E62"}},
        {"blanks before fields", "   \"a\",   5,  b\r\n", "TNT", {"a", "5", "b"}},
        {"blanks before separators", "\"a\"  ,5  ,\"c\" \t \r\n", "TNT", {"a", "5", "c"}},
        {"blanks end an unquoted text only at the comma", "abc  ,d\r\n", "TT", {"abc  ", "d"}},
        // A hand-made "1 500" is two fields, 1 and 500, and every later field moves on by one.
        {"a blank inside a number ends it", "1 500,7\r\n", "NNN", {"1", "500", "7"}},
        {"a tab inside a number does not", "1\t500,7\r\n", "NN", {"1", "7"}},
        {"line feeds alone", "\"a\",1\n\"b\",2\n", "TNTN", {"a", "1", "b", "2"}},
        {"line feed then carriage return", "1\n\r\n\n2", "NN", {"1", "2"}},
        {"carriage return and several line feeds", "1\r\n\n\n2", "NN", {"1", "2"}},
        {"two line ends make an empty field", "1\r\n\r\n2", "NNN", {"1", "0", "2"}},
        {"quoted line ends", "\"a\r\nb\"\r\n", "T", {"a\r\nb"}},
        {"unclosed quote", "\"abc", "T", {"E62"}},
        {"code 26 in the middle", "1\r\n\x1a\"a\"\r\n", "NT", {"1", "E62"}},
        {"code 26 inside a quoted text", "\"ab\x1a\"\r\n", "T", {"E62"}},
        {"code 26 ends a number", "12\x1a", "NN", {"12", "E62"}},
        {"code 26 after the last line", "\"a\",1\r\n\x1a", "TN", {"a", "1"}},
        {"empty file", "", "T", {"E62"}},
        {"blanks only", "   ", "N", {"E62"}},
        {"quote after a number begins no field", "5\"x\"", "NT", {"5", "E62"}},
        {"255 bytes end an unquoted text",
         longText + "\r\n",
         "TT",
         {std::string(255, 'x'), std::string(45, 'x')}},
        {"255 bytes end a quoted text",
         "\"" + longText + "\"\r\n",
         "TT",
         {std::string(255, 'x'), std::string(45, 'x') + "\""}},
        {"255 bytes end a number", std::string(255, '1') + "2,3", "NN", {"0", "2"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readFields(c.bytes, c.ops), c.expected) << c.what;
    }
}

TEST(TextRecordReader, ExactlyTwoHundredFiftyFiveBytesLeaveTheClosingQuote) {
    // The field ends after its 255th byte; the closing quote then opens the next field.
    const std::string text(255, 'y');
    EXPECT_EQ(readFields("\"" + text + "\",\"z\"\r\n", "TT"), (std::vector<std::string>{
                                                                  text,
                                                                  ",",
                                                              }));
}

TEST(TextRecordFiles, OpenAndCreateFailWithTheirNumbers) {
    TempDir dir;
    std::filesystem::create_directory(dir / "SUB");
    testing::writeBytes(dir / "PLAIN", "1\r\n");
    struct Case {
        const char* name;
        int open;
        int create;
    };
    const Case cases[] = {
        {"", kErrorBadFileName, kErrorBadFileName},
        {"MISSING", kErrorFileNotFound, 0},
        {"NOFOLDER/X", kErrorPathNotFound, kErrorPathNotFound},
        {"PLAIN/X", kErrorPathNotFound, kErrorPathNotFound},
        {"SUB", kErrorPathFileAccess, kErrorPathFileAccess},
        {"sub\\", kErrorPathFileAccess, kErrorPathFileAccess},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(errorOf([&] { TextRecordReader().open(dir.path(), c.name); }), c.open) << c.name;
        EXPECT_EQ(errorOf([&] {
                      TextRecordWriter writer;
                      writer.create(dir.path(), c.name);
                      writer.close();
                  }),
                  c.create)
            << c.name;
    }
    const std::string longName(300, 'A');
    EXPECT_EQ(errorOf([&] { TextRecordReader().open(dir.path(), longName); }), kErrorBadFileName);
    EXPECT_EQ(errorOf([&] { TextRecordReader().open(dir.path(), std::string("A\0B", 3)); }),
              kErrorBadFileName);
}

TEST(TextRecordFiles, ReadsAFileLargerThanOneBuffer) {
    TempDir dir;
    std::string bytes;
    for (int i = 0; i < 2000; ++i) {
        bytes += "\"line " + std::to_string(i) + "\"," + std::to_string(i) + "\r\n";
    }
    testing::writeBytes(dir / "BIG", bytes);
    TextRecordReader reader;
    reader.open(dir.path(), "big");
    for (int i = 0; i < 2000; ++i) {
        ASSERT_EQ(reader.readText(), "line " + std::to_string(i));
        ASSERT_EQ(reader.readNumber(), i);
    }
    EXPECT_EQ(errorOf([&] { reader.readText(); }), kErrorInputPastEnd);
}

TEST(TextRecordFiles, CloseReplacesTheFileAndLeavesNoTemporaryFile) {
    TempDir dir;
    testing::writeBytes(dir / "OUT.TXT", "old");
    std::filesystem::permissions(dir / "OUT.TXT", std::filesystem::perms(0640));
    TextRecordWriter writer;
    writer.create(dir.path(), "out.txt");
    writer.writeText("new");
    writer.endRecord();
    EXPECT_EQ(testing::readBytes(dir / "OUT.TXT"), "old");  // nothing changes before close
    writer.close();
    EXPECT_EQ(testing::readBytes(dir / "OUT.TXT"), "\"new\"\r\n");
    EXPECT_EQ(std::filesystem::status(dir / "OUT.TXT").permissions(), std::filesystem::perms(0640));
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"OUT.TXT"});
}

TEST(TextRecordFiles, AWriterLeftUnclosedChangesNothing) {
    TempDir dir;
    testing::writeBytes(dir / "KEEP", "old");
    {
        TextRecordWriter writer;
        writer.create(dir.path(), "KEEP");
        writer.writeText("new");
    }
    EXPECT_EQ(testing::readBytes(dir / "KEEP"), "old");
    EXPECT_EQ(testing::entryNames(dir.path()), std::vector<std::string>{"KEEP"});
}

TEST(TextRecordFiles, WritesThroughALinkToTheFileItNames) {
    TempDir dir;
    std::filesystem::create_directory(dir / "REAL");
    testing::writeBytes(dir / "REAL" / "DATA", "old");
    std::filesystem::create_symlink(dir / "REAL" / "DATA", dir / "LINK");
    TextRecordWriter writer;
    writer.create(dir.path(), "LINK");
    writer.writeNumber(1);
    writer.endRecord();
    writer.close();
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "LINK"));
    EXPECT_EQ(testing::readBytes(dir / "REAL" / "DATA"), "1\r\n");
}

}  // namespace
}  // namespace quentaro
