// The field readers of sequential files on a table of inputs, with the values
// that their errors leave, and the bytes that print_to_file writes.
#include "tests/runtime/runtime_fixture.h"

#include <cfloat>
#include <cmath>

#include "platform/machine/files_fields.h"

namespace {

using namespace runtime_test;

// The longest text of the old machine, and so the most that one field read takes.
constexpr std::size_t longest = 32767;

// One read of a case: a text field or a number field, with what it must give.
struct Read {
    enum Kind { text_read, number_read } kind;
    Text text;
    float value = 0;
    int error = 0;
};

Read text_field(Text expected, int error = 0)
{
    return {Read::text_read, std::move(expected), 0, error};
}

Read number_field(float expected, int error = 0)
{
    return {Read::number_read, {}, expected, error};
}

struct Case {
    const char* name;
    std::string bytes;
    std::vector<Read> reads;
};

const std::vector<Case>& cases()
{
    // clang-format off
    static const std::vector<Case> table = {
        {"fields end at commas", "abc,def\r\n", {text_field("abc"), text_field("def"), text_field("", 62)}},
        {"a quoted field keeps commas and line ends", "\"a,b\r\nc\"  x,next\r\n",
         {text_field("a,b\r\nc"), text_field("next")}},
        {"after the closing quote up to the line end is skipped", "\"ab\"cd\r\nef",
         {text_field("ab"), text_field("ef")}},
        {"a quote runs to the end of the file", "\"abc", {text_field("abc"), text_field("", 62)}},
        {"CR LF", "a\r\nb\r\n", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"LF CR", "a\n\rb\n\r", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"lone CR", "a\rb\r", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"lone LF", "a\nb", {text_field("a"), text_field("b"), text_field("", 62)}},
        {"CR LF then a lone CR is an empty line", "a\r\n\rb", {text_field("a"), text_field(""), text_field("b")}},
        {"an empty line is an empty field", "\r\nx", {text_field(""), text_field("x")}},
        {"byte 26 is the end of the file", "a\r\n\x1a" "b\r\n", {text_field("a"), text_field("", 62)}},
        {"byte 26 ends a quoted field", "\"ab\x1a" "cd\"", {text_field("ab"), text_field("", 62)}},
        {"a first byte 26 reads as empty", "\x1a" "abc", {text_field("", 62), number_field(0, 62)}},
        {"blanks and tabs around a field", "  \tname \t \r\n", {text_field("name")}},
        {"blanks inside a field stay", " a b  ,c", {text_field("a b"), text_field("c")}},
        {"blanks alone before the end", "   ", {text_field("", 62)}},
        {"an empty file", "", {text_field("", 62), number_field(0, 62)}},
        {"code page 437 bytes pass unchanged", "\x8e\x84\x99\r\n", {text_field("\x8e\x84\x99")}},

        {"score lines", " 57 \r\n-3 \r\n 0 \r\n", {number_field(57), number_field(-3), number_field(0)}},
        {"seven digits in E-notation", " 1.234568E+07 \r\n", {number_field(12345680)}},
        {"D and E exponents", "2.5D2,1e-2,3E+1,4d-0\r\n",
         {number_field(250), number_field(0.01F), number_field(30), number_field(4)}},
        {"an exponent without digits", "1E,2", {number_field(1), number_field(2)}},
        {"a point first, a plus sign", ".5,+7", {number_field(0.5F), number_field(7)}},
        {"&H and &O numbers", "&H1F,&hff,&O17,&o7,&H\r\n",
         {number_field(31), number_field(255), number_field(15), number_field(7), number_field(0)}},
        {"octal stops at 8", "&O78,1", {number_field(7), number_field(1)}},
        {"a blank before another byte ends the field", "12 34\r\n", {number_field(12), number_field(34)}},
        {"the rest of the field is skipped", "12abc 34,5", {number_field(12), number_field(34), number_field(5)}},
        {"blanks before a comma stay in the field", "12  ,34", {number_field(12), number_field(34)}},
        {"a field without digits is 0", "abc,7", {number_field(0), number_field(7)}},
        {"only blanks are skipped, not tabs", "\t5\r\n6", {number_field(0), number_field(6)}},
        {"an empty line reads as 0", "\r\n5\r\n", {number_field(0), number_field(5), number_field(0, 62)}},
        {"blanks alone before the end of the file", "   ", {number_field(0, 62)}},
        {"numbers past single precision overflow", "1E39,5", {number_field(0, 6), number_field(5)}},
        {"257 significant digits overflow", "0." + std::string(257, '1') + ",5", {number_field(0, 6), number_field(5)}},
        {"256 significant digits do not", "0." + std::string(256, '1') + ",5",
         {number_field(static_cast<float>(1.0 / 9)), number_field(5)}},
        {"leading zeros are not significant", std::string(300, '0') + "42", {number_field(42)}},

        // The largest single, 340282346638528859811704183484516925440, is compared
        // exactly: what lies above it overflows even where it would round down to it.
        {"the largest single reads as itself", "340282346638528859811704183484516925440,5",
         {number_field(FLT_MAX), number_field(5)}},
        {"one above the largest single", "340282346638528859811704183484516925441,5",
         {number_field(0, 6), number_field(5)}},
        {"above the largest single, though it rounds to it", "340282350000000000000000000000000000000,5",
         {number_field(0, 6), number_field(5)}},
        {"a fraction above the largest single", "340282346638528859811704183484516925440.5,5",
         {number_field(0, 6), number_field(5)}},
        {"just below the largest single, in E-notation", "3.4028234E+38,-3.4028234E38",
         {number_field(FLT_MAX), number_field(-FLT_MAX)}},
        {"just above it, in E-notation, either sign", "3.4028235E38,-3.4028235D+38,5",
         {number_field(0, 6), number_field(0, 6), number_field(5)}},
        {"its digits with the point moved by the exponent",
         "34028234663852885981170418348451692544D1,.00340282346638528859811704183484516925440001E41,5",
         {number_field(FLT_MAX), number_field(0, 6), number_field(5)}},
        {"an exponent too large to count", "1E99999999999999999999,0E99999999999999999999,5",
         {number_field(0, 6), number_field(0), number_field(5)}},
        // &H and &O numbers are rounded once, from their exact value: 2^54 + 2^30 + 1
        // lies just above the half-way point between two singles and rounds up to
        // 2^54 + 2^31; summed in double first, it becomes that half-way point and
        // then goes to the even single, 2^54.
        {"&H rounds once", "&H40000040000001,&H40000040000000,&H40000000000001",
         {number_field(0x1.000002p54f), number_field(0x1p54f), number_field(0x1p54f)}},
        {"&O rounds once", "&O1000000010000000001,&O001", {number_field(0x1.000002p54f), number_field(1)}},
        {"&H and &O up to the largest single",
         "&HFFFFFF" + std::string(26, '0') + ",&O377777774" + std::string(34, '0'),
         {number_field(FLT_MAX), number_field(FLT_MAX)}},
        {"&H and &O above the largest single",
         "&HFFFFFF" + std::string(25, '0') + "1,&HFFFFFF8" + std::string(25, '0') + ",&O4" +
             std::string(42, '0') + ",&H1" + std::string(300, '0') + ",5",
         {number_field(0, 6), number_field(0, 6), number_field(0, 6), number_field(0, 6), number_field(5)}},
        {"a name and its score", "NAME\r\n 57 \r\n\r\n 0 \r\n",
         {text_field("NAME"), number_field(57), text_field(""), number_field(0), text_field("", 62)}},

        // A read takes at most 32,767 bytes, blanks and skipped bytes counted, and
        // stops there without taking the comma or line end that follows.
        {"a field of the longest length", std::string(longest, 'a') + ",b",
         {text_field(std::string(longest, 'a')), text_field(""), text_field("b")}},
        {"a field one byte longer", std::string(longest + 1, 'a') + "\r\nb",
         {text_field(std::string(longest, 'a')), text_field("a"), text_field("b")}},
        {"the blanks before a field count", std::string(longest - 1, ' ') + "ab,c",
         {text_field("a"), text_field("b"), text_field("c")}},
        {"trailing blanks are cut from a field cut short", "ab" + std::string(longest, ' ') + "cd",
         {text_field("ab"), text_field("cd")}},
        {"a quoted field with both quotes in the longest length", '"' + std::string(longest - 2, 'q') + "\",b",
         {text_field(std::string(longest - 2, 'q')), text_field(""), text_field("b")}},
        {"a quoted field cut before its closing quote", '"' + std::string(longest - 1, 'q') + "\"x\",b",
         {text_field(std::string(longest - 1, 'q')), text_field("x"), text_field("b")}},
        {"the rest skipped after a closing quote counts", "\"ab\"" + std::string(longest, 'z') + ",c",
         {text_field("ab"), text_field("zzzz"), text_field("c")}},
        {"a number after the blanks of the longest field but one", std::string(longest - 1, ' ') + "57,8",
         {number_field(5), number_field(7), number_field(8)}},
        {"the rest skipped after a number counts", "12" + std::string(longest, 'x') + "3,4",
         {number_field(12), number_field(0), number_field(4)}},
        {"the longest run of zeros is 0", std::string(longest, '0') + "5\r\n6",
         {number_field(0), number_field(5), number_field(6)}},
        {"more than 256 digits in a cut field still overflow", std::string(longest + 1, '1'),
         {number_field(0, 6), number_field(1), number_field(0, 62)}},
    };
    // clang-format on
    return table;
}

TEST(FieldReaders, TableOfInputs)
{
    for (const Case& c : cases()) {
        Session session;
        write_file(session.program_folder() / "CASE.DAT", c.bytes);
        platform::open_file("CASE.DAT", platform::FileMode::input, 1);
        ASSERT_EQ(take_error(session), 0) << c.name;
        int index = 0;
        for (const Read& read : c.reads) {
            ++index;
            if (read.kind == Read::text_read) {
                Text field = "old";
                platform::input_text_field(1, field);
                EXPECT_EQ(hex(field), hex(read.text)) << c.name << ", read " << index;
            } else {
                const float value = platform::input_number_field(1);
                EXPECT_EQ(value, read.value) << c.name << ", read " << index;
            }
            EXPECT_EQ(take_error(session), read.error) << c.name << ", read " << index;
        }
        platform::close_files();
    }
}

// A source without end, as a device such as /dev/zero is: its first bytes, then
// one byte for ever. It counts the bytes that the readers take from it.
class EndlessSource final : public platform::fields::ByteSource {
public:
    EndlessSource(std::string first_bytes, char repeated) : first_(std::move(first_bytes)), repeated_(repeated) {}
    int peek() override { return static_cast<unsigned char>(taken_ < first_.size() ? first_[taken_] : repeated_); }
    void advance() override { ++taken_; }
    std::size_t taken() const { return taken_; }

private:
    std::string first_;
    char repeated_;
    std::size_t taken_ = 0;
};

int error_of(platform::fields::Outcome outcome)
{
    switch (outcome) {
    case platform::fields::Outcome::ok: return 0;
    case platform::fields::Outcome::past_end: return 62;
    case platform::fields::Outcome::overflow: return 6;
    case platform::fields::Outcome::read_failed: return 75;
    }
    return -1;
}

TEST(FieldReaders, EachReadOfASourceWithoutEndTakesTheLongestFieldAndEnds)
{
    const struct {
        const char* name;
        std::string first_bytes;
        char repeated;
        std::vector<Read> reads;
    } cases[] = {
        {"bytes 0",
         "",
         '\0',
         {text_field(std::string(longest, '\0')), number_field(0), text_field(std::string(longest, '\0'))}},
        {"blanks", "", ' ', {text_field(""), number_field(0), text_field("")}},
        {"tabs", "", '\t', {text_field(""), number_field(0)}},
        {"digits", "", '7', {number_field(0, 6), text_field(std::string(longest, '7')), number_field(0, 6)}},
        {"zeros", "", '0', {number_field(0), number_field(0)}},
        {"a quote, then letters",
         "\"",
         'A',
         {text_field(std::string(longest - 1, 'A')), text_field(std::string(longest, 'A'))}},
        {"a quoted name, then letters", "\"NAME\"", 'A', {text_field("NAME"), number_field(0)}},
        {"a name, then blanks", "NAME", ' ', {text_field("NAME"), text_field("")}},
        {"a score, then blanks", " 57", ' ', {number_field(57), number_field(0)}},
        {"&H, then digits", "&H", 'F', {number_field(0, 6), number_field(0)}},
    };
    for (const auto& c : cases) {
        EndlessSource source(c.first_bytes, c.repeated);
        int index = 0;
        for (const Read& read : c.reads) {
            ++index;
            const std::size_t before = source.taken();
            std::string field = "old";
            float value = -1;
            const platform::fields::Outcome outcome = read.kind == Read::text_read
                                                          ? platform::fields::read_text_field(source, field)
                                                          : platform::fields::read_number_field(source, value);
            EXPECT_EQ(source.taken() - before, longest) << c.name << ", read " << index;
            EXPECT_EQ(error_of(outcome), read.error) << c.name << ", read " << index;
            if (read.kind == Read::text_read) {
                EXPECT_EQ(field.size(), read.text.size()) << c.name << ", read " << index;
                EXPECT_TRUE(field == read.text) << c.name << ", read " << index;
            } else {
                EXPECT_EQ(value, read.value) << c.name << ", read " << index;
            }
        }
    }
}

TEST(FieldReaders, AtEndOfFile)
{
    Session session;
    const std::pair<std::string, bool> at_once[] = {
        {"", true},
        {"\x1a", true},
        {"\x1a"
         "abc",
         true},
        {"a", false},
        {"\r\n", false},
        {" ", false},
    };
    for (const auto& [bytes, expected] : at_once) {
        write_file(session.program_folder() / "E.DAT", bytes);
        platform::open_file("E.DAT", platform::FileMode::input, 1);
        EXPECT_EQ(platform::at_end_of_file(1), expected) << hex(bytes);
        platform::close_files();
    }

    write_file(session.program_folder() / "E.DAT", "a\r\nb\r\n\x1a");
    platform::open_file("E.DAT", platform::FileMode::input, 1);
    Text field;
    platform::input_text_field(1, field);
    EXPECT_FALSE(platform::at_end_of_file(1));
    platform::input_text_field(1, field);
    EXPECT_TRUE(platform::at_end_of_file(1));
    EXPECT_EQ(take_error(session), 0);

    EXPECT_FALSE(platform::at_end_of_file(2));
    EXPECT_EQ(take_error(session), 52);
}

TEST(FieldReaders, AFileNotOpenOrOpenForOutput)
{
    Session session;
    Text field = "kept";
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 52);
    EXPECT_EQ(field, "kept");
    EXPECT_EQ(platform::input_number_field(1), 0);
    EXPECT_EQ(take_error(session), 52);

    platform::open_file("OUT.DAT", platform::FileMode::output, 1);
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 54);
    EXPECT_EQ(field, "kept");
    platform::input_number_field(1);
    EXPECT_EQ(take_error(session), 54);
    EXPECT_FALSE(platform::at_end_of_file(1));
    EXPECT_EQ(take_error(session), 0);
}

TEST(PrintToFile, TheBytesOfTheTopTenLines)
{
    Session session;
    platform::open_file("SCORES.DAT", platform::FileMode::output, 1);
    platform::print_to_file(1, "JARP", false, true);
    platform::print_to_file(1, platform::number_to_text(57), true, true);
    platform::print_to_file(1, "", false, true);
    platform::print_to_file(1, platform::number_to_text(0), true, true);
    platform::print_to_file(1, platform::number_to_text(-3), true, true);
    platform::print_to_file(1, platform::number_to_text(12345678), true, true);
    platform::print_to_file(1, "AB", false, false);
    platform::print_to_file(1, "C", true, false);
    platform::close_files();
    EXPECT_EQ(take_error(session), 0);
    EXPECT_EQ(hex(read_file(session.program_folder() / "SCORES.DAT")),
              "4A 41 52 50 0D 0A "
              "20 35 37 20 0D 0A "
              "0D 0A "
              "20 30 20 0D 0A "
              "2D 33 20 0D 0A "
              "20 31 2E 32 33 34 35 36 38 45 2B 30 37 20 0D 0A "
              "41 42 43 20");
}

TEST(PrintToFile, OutputCutsAnExistingFile)
{
    Session session;
    write_file(session.program_folder() / "OLD.DAT", "a long old content\r\n");
    platform::open_file("OLD.DAT", platform::FileMode::output, 1);
    platform::print_to_file(1, "new", false, true);
    platform::close_files();
    EXPECT_EQ(read_file(session.program_folder() / "OLD.DAT"), "new\r\n");
}

TEST(PrintToFile, Failures)
{
    Session session;
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 52);
    write_file(session.program_folder() / "IN.DAT", "x");
    platform::open_file("IN.DAT", platform::FileMode::input, 1);
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 54);
    platform::close_files();
}

TEST(PrintToFile, AFailedWriteIsAnAccessError)
{
    Options options;
    options.drive_root = "/dev";
    Session session(options);
    platform::open_file("C:\\full", platform::FileMode::output, 1);  // a disk that is always full
    ASSERT_EQ(take_error(session), 0);
    platform::print_to_file(1, "x", false, true);
    EXPECT_EQ(take_error(session), 75);
}

TEST(FieldReaders, AFailedReadIsAnAccessError)
{
    Options options;
    options.drive_root = "/proc/self";
    Session session(options);
    // The process's own memory cannot be read at address 0.
    platform::open_file("C:\\mem", platform::FileMode::input, 1);
    ASSERT_EQ(take_error(session), 0);
    Text field;
    platform::input_text_field(1, field);
    EXPECT_EQ(take_error(session), 75);
}

}  // namespace
